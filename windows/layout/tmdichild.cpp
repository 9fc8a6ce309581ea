#include "windows/layout/tmdichild.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

#include "core/collision.h"
#include "core/exportname.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/reasons.h"
#include "pictures/bitmapfile.h"
#include "platform/boxes.h"
#include "platform/imagecontrol.h"
#include "windows/layoutfiles.h"
#include "windows/program.h"
#include "windows/windowlook.h"
#include "windows/work/tmavform.h"

using namespace quadrivo;

namespace {

constexpr int kClientWidth = 512;
constexpr int kClientHeight = 536;
constexpr int kCodeTop = 386;
constexpr int kCodeHeight = 150;
// A line of a layout file may be megabytes long: a cell's name and description keep the start
// of its lines, as long as a file name may be.
constexpr qsizetype kNameTextLimit = 255;

// Whether `line`, put into a text document, would end its block: the characters that the
// document's plain text import takes for a paragraph end, besides the '\n' between the lines.
bool endsBlock(const QString &line)
{
    for (const QChar c : line)
        if (c == QChar::ParagraphSeparator || c == QLatin1Char('\r') || c == QChar(0xfdd0) || c == QChar(0xfdd1))
            return true;
    return false;
}

// A place in a document as its line and column, which an edit of the line's text can keep.
struct LinePlace
{
    int line;
    int column;
};

LinePlace placeOf(const QTextDocument *document, int position)
{
    const QTextBlock block = document->findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

// The column is kept within the line as it is now.
int positionOf(const QTextDocument *document, LinePlace place)
{
    const QTextBlock block = document->findBlockByNumber(place.line);
    return block.position() + std::min(place.column, block.length() - 1);
}

} // namespace

TMDIChild::TMDIChild(Program &program, std::function<QString()> tileSetFolder, QWidget *parent)
    : QWidget(parent)
    , SaveDialog1(FileDialog::Save, layoutFileFilter(), layoutFileExtension())
    , OpenDialog1(FileDialog::Open, QString::fromUtf8("Definição de Colisão (*.Q8C)|*.Q8C"), QStringLiteral(".Q8C"))
    , mProgram(program)
    , mTileSetFolder(std::move(tileSetFolder))
    , mText(LayoutText::placeholder())
{
    setObjectName(QStringLiteral("MDIChild"));
    setFixedSize(kClientWidth, kClientHeight);
    // Filled with the window colour, as the sub-window under it would be: a repaint of a part of
    // the window then starts here, not with the sub-window's frame and title bar.
    setAutoFillBackground(true);

    GroupBox1 = new QGroupBox(QString::fromUtf8(" Código "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, kCodeTop, kClientWidth, kCodeHeight);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFocusPolicy(Qt::ClickFocus);   // skipped by Tab
    Memo1->setFont(codeViewFont());
    Memo1->setAcceptDrops(false);   // files dropped on it go to the frame
    // Read-only: its lines are replaced by showText() alone, and nothing undoes them.
    Memo1->setUndoRedoEnabled(false);
    auto *codeLayout = new QVBoxLayout(GroupBox1);
    codeLayout->setContentsMargins(2, 0, 2, 2);
    codeLayout->addWidget(Memo1);
    showText();

    // The cells are made after the code view, so that they follow it in the focus chain: the
    // view keeps the focus a new window gives, and Tab goes on from it to the cells, 1 to 12
    // (Tab itself never stops at the view).
    for (int k = 1; k <= kCellCount; ++k) {
        const CellInfo cell = cellInfo(k);
        auto *image = new ImageControl(false, this);
        image->setPictureCache(&mProgram.pictures);
        image->setObjectName(QStringLiteral("RS%1").arg(k, 2, 10, QLatin1Char('0')));
        image->setGeometry(cell.x, cell.y, kCellSize, kCellSize);
        // Reached with Tab only: a click places without moving the focus, as it always did.
        image->setFocusPolicy(Qt::TabFocus);
        connect(image, &ImageControl::clicked, this, [this, k] { RSClick(k); });
        connect(image, &ImageControl::arrowPressed, this, [this, k](int columns, int rows) { moveCellFocus(k, columns, rows); });
        RS[k - 1] = image;
    }

    nameCells();

    createMenus();

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TMDIChild::Timer1Timer);

    FormCreate();
    Timer1.start();
}

Qt::WindowFlags TMDIChild::subWindowFlags()
{
    // The fixed-size hint is what tells the sub-window that it cannot be resized: without it,
    // its own menu offers Size, which does nothing on a window of fixed size.
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void TMDIChild::fitSubWindow(QMdiSubWindow *sub)
{
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
}

void TMDIChild::createMenus()
{
    buildMainMenu(*this, {QStringLiteral("A&juda"), QStringLiteral("N1"), QStringLiteral("N2")}, mProgram.icons,
                  [this](const QString &caption) { return new QMenu(caption, this); });
    const std::pair<QAction *, void (TMDIChild::*)()> handlers[] = {
        {FileNewItem, &TMDIChild::FileNewItemClick},
        {FileOpenItem, &TMDIChild::FileOpenItemClick},
        {SalvarComo1, &TMDIChild::SalvarComo1Click},
        {FileCloseItem, &TMDIChild::FileCloseItemClick},
        {FileExitItem, &TMDIChild::FileExitItemClick},
        // The window entries do what the frame's entries of the same captions do.
        {WindowCascadeItem, &TMDIChild::WindowCascadeItemClick},
        {WindowMinimizeItem, &TMDIChild::WindowMinimizeItemClick},
        {Carregarde1, &TMDIChild::Carregarde1Click},
        {ExportarBitmap1, &TMDIChild::ExportarBitmap1Click},
        {DetectarColisoaPartirdePrDefinio1, &TMDIChild::DetectarColisoaPartirdePrDefinio1Click},
        {HelpAboutItem, &TMDIChild::HelpAboutItemClick},
    };
    for (const auto &[item, handler] : handlers)
        connect(item, &QAction::triggered, this, handler);
}

void TMDIChild::showText()
{
    // Keep the view where the user scrolled it; the text changes two lines at a time.
    const int vertical = Memo1->verticalScrollBar()->value();
    const int horizontal = Memo1->horizontalScrollBar()->value();
    const QString text = mText.toDisplayText();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!replaceChangedLines(lines)) {
        Memo1->setPlainText(text);
        mShownLines = std::move(lines);
    }
    Memo1->verticalScrollBar()->setValue(vertical);
    Memo1->horizontalScrollBar()->setValue(horizontal);
}

void TMDIChild::nameCell(int k)
{
    // By its number and the tile its text gives it, described by its picture's file name.
    const QByteArray number = mText.number(k).left(kNameTextLimit);
    const QByteArray address = mText.address(k);
    const QByteArray fileName = address.mid(address.lastIndexOf('/') + 1).left(kNameTextLimit);
    RS[k - 1]->setAccessibleName(controlName("Cell %1, tile %2").arg(k).arg(QString::fromLocal8Bit(number).trimmed()));
    RS[k - 1]->setAccessibleDescription(LayoutText::pathFromBytes(fileName));
}

void TMDIChild::nameCells()
{
    for (int k = 1; k <= kCellCount; ++k)
        nameCell(k);
}

void TMDIChild::moveCellFocus(int cell, int columns, int rows)
{
    const CellInfo from = cellInfo(cell);
    const int column = from.column + columns;
    const int row = from.row + rows;
    // At the edges of the grid the focus stays.
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows)
        return;
    RS[row * kGridColumns + column]->setFocus(Qt::OtherFocusReason);
}

bool TMDIChild::replaceChangedLines(const QStringList &lines)
{
    // Only the blocks of the lines that changed are edited, so only they are laid out and
    // painted again; the document ends up as setPlainText() would make it. That holds while each
    // line is one block: the same number of lines, and no line that a document would split.
    QTextDocument *document = Memo1->document();
    if (lines.size() != mShownLines.size() || document->blockCount() != lines.size())
        return false;
    QList<int> changed;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == mShownLines[i])
            continue;
        if (endsBlock(lines[i]))
            return false;
        changed.append(i);
    }
    if (changed.isEmpty())
        return true;
    // The view's cursor and selection stay at their lines and columns: an edit would move a
    // cursor inside the edited line to the end of its new text.
    const QTextCursor shown = Memo1->textCursor();
    const LinePlace anchor = placeOf(document, shown.anchor());
    const LinePlace position = placeOf(document, shown.position());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const int i : changed) {
        const QTextBlock block = document->findBlockByNumber(i);
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(lines[i]);
        mShownLines[i] = lines[i];
    }
    cursor.endEditBlock();
    QTextCursor kept(document);
    kept.setPosition(positionOf(document, anchor));
    kept.setPosition(positionOf(document, position), QTextCursor::KeepAnchor);
    const QTextCursor moved = Memo1->textCursor();
    if (kept.anchor() != moved.anchor() || kept.position() != moved.position())
        Memo1->setTextCursor(kept);
    return true;
}

void TMDIChild::loadText(const QString &path)
{
    QString error;
    check(mText.load(path, &error), error);
    showText();
    nameCells();
}

void TMDIChild::FormCreate()
{
    // CellsLoaded is the program's, shared by every layout window (see Timer1Timer).
    mProgram.state.CellsLoaded = 0;
}

void TMDIChild::Timer1Timer()
{
    // Stopped first: the fill may raise an error box, whose loop would otherwise tick again.
    Timer1.stop();
    // Both values read here are the program's, not this window's. LayoutSource is set by the
    // frame's command after it made this window; this first tick is the earliest that sees it.
    // CellsLoaded goes to 0 whenever a layout window is made and to 1 at the first fill, so of
    // windows made before any of them ticks, only the first to tick fills its cells.
    if (mProgram.state.CellsLoaded != 0)
        return;
    runHandler(window(), [&] {
        if (mProgram.state.LayoutSource == Fresh) {
            const QString folder = mTileSetFolder();
            if (folder.isEmpty())
                return;   // no tile set loaded yet: nothing to fill with
            const QString picture = tilePicturePath(folder, 0);
            for (ImageControl *cell : RS)
                cell->loadFromFile(picture);
            mText.makeFresh(folder);
            showText();
            nameCells();
        } else {
            for (int k = 1; k <= kCellCount; ++k)
                RS[k - 1]->loadFromFile(mText.address(k));   // the line's own bytes
        }
        mProgram.state.CellsLoaded = 1;
    });
}

void TMDIChild::RSClick(int cell)
{
    runHandler(window(), [&] {
        const int tile = mProgram.state.SelectedTile;
        const QString folder = mTileSetFolder();
        if (folder.isEmpty())
            return;   // no tile set loaded yet: nothing to place
        RS[cell - 1]->loadFromFile(tilePicturePath(folder, tile));
        mText.assignTile(cell, folder, tile);
        showText();
        nameCell(cell);
    });
}

void TMDIChild::SalvarComo1Click()
{
    runHandler(window(), [&] {
        SaveDialog1.setInitialDir(workFolderPath(mProgram.programFolder, WorkFolder::Docs));
        if (!SaveDialog1.execute(window()))
            return;
        QString error;
        check(mText.save(SaveDialog1.fileName(), &error), error);
    });
}

void TMDIChild::FileCloseItemClick()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

QList<QImage> TMDIChild::cellImages() const
{
    QList<QImage> images;
    for (const ImageControl *cell : RS)
        images.append(cell->picture().image);
    return images;
}

void TMDIChild::ExportarBitmap1Click()
{
    runHandler(window(), [&] {
        TmAvForm &work = *mProgram.mAvForm;
        work.RichEdit1.clear();
        QImage &canvas = work.canvas();
        const QByteArray bitmap = drawLayoutAsBmp(canvas, cellImages());
        const int number = ++mProgram.state.ExportCount;
        const QString path = exportFileName(exportBase(windowTitle(), work.RichEdit1), number);
        // The sets the cells are drawn from, the loaded one and the collision set chosen here keep
        // their pictures: a layout named by digits in a set's folder is not exported over them.
        QStringList sets = pictureFolders(mText);
        sets << mTileSetFolder() << folderOf(OpenDialog1.fileName());
        if (replacesSetPicture(path, sets))
            quadrivo::raise(cannotCreateFileMessage(QFileInfo(path).absoluteFilePath(), setPictureReason()));
        saveBitmapBytes(bitmap, path);
        InfoBox(window(), QStringLiteral("Arquivo salvo como: ") + path);
    });
}

void TMDIChild::DetectarColisoaPartirdePrDefinio1Click()
{
    runHandler(window(), [&] {
        TmAvForm &work = *mProgram.mAvForm;
        work.RichEdit1.clear();
        OpenDialog1.setInitialDir(workFolderPath(mProgram.programFolder, WorkFolder::Collide));
        if (!OpenDialog1.execute(window()))
            return;
        const QString collisionFolder = folderOf(OpenDialog1.fileName());
        // Each address of the derived layout is a line: a line break in the folder would split
        // it and shift every line after it, so such a set derives nothing.
        if (holdsLineBreak(collisionFolder))
            quadrivo::raise(lineBreakInFolderMessage(collisionFolder));
        appendCollisionText(work.RichEdit1, mText, collisionFolder);
        const QString derived = derivedLayoutPath(mProgram.programFolder);
        QString error;
        check(work.RichEdit1.save(derived, &error), error);
        emit derivedLayoutRequested(derived);
    });
}

void TMDIChild::FileNewItemClick() { emit newLayoutRequested(); }
void TMDIChild::FileOpenItemClick() { emit openLayoutRequested(); }
void TMDIChild::FileExitItemClick() { emit exitRequested(); }
void TMDIChild::HelpAboutItemClick() { emit aboutRequested(); }
void TMDIChild::Carregarde1Click() { emit loadTileSetRequested(); }
void TMDIChild::WindowCascadeItemClick() { emit cascadeRequested(); }
void TMDIChild::WindowMinimizeItemClick() { emit minimizeAllRequested(); }
