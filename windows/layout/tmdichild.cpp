#include "windows/layout/tmdichild.h"

#include <QAction>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "core/collision.h"
#include "core/exportname.h"
#include "core/paths.h"
#include "platform/bitmapfile.h"
#include "platform/boxes.h"
#include "platform/imagecontrol.h"
#include "resources/icons.h"
#include "windows/layoutfiles.h"
#include "windows/main/tprincipal.h"
#include "windows/program.h"
#include "windows/work/tmavform.h"

using namespace quadrivo;

namespace {

constexpr int kClientWidth = 512;
constexpr int kClientHeight = 536;
constexpr int kCodeTop = 386;
constexpr int kCodeHeight = 150;

} // namespace

TMDIChild::TMDIChild(Program &program, QWidget *parent)
    : QWidget(parent)
    , SaveDialog1(FileDialog::Save, layoutFileFilter(), layoutFileExtension())
    , OpenDialog1(FileDialog::Open, QString::fromUtf8("Definição de Colisão (*.Q8C)|*.Q8C"), QStringLiteral(".Q8C"))
    , mProgram(program)
    , mText(LayoutText::placeholder())
{
    setObjectName(QStringLiteral("MDIChild"));
    setFixedSize(kClientWidth, kClientHeight);

    for (int k = 1; k <= kCellCount; ++k) {
        const CellInfo cell = cellInfo(k);
        auto *image = new ImageControl(false, this);
        image->setPictureCache(&mProgram.pictures);
        image->setObjectName(QStringLiteral("RS%1").arg(k, 2, 10, QLatin1Char('0')));
        image->setGeometry(cell.x, cell.y, kCellSize, kCellSize);
        connect(image, &ImageControl::clicked, this, [this, k] { RSClick(k); });
        RS[k - 1] = image;
    }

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
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFixedPitch(true);
    mono.setPixelSize(13);
    Memo1->setFont(mono);
    auto *codeLayout = new QVBoxLayout(GroupBox1);
    codeLayout->setContentsMargins(2, 0, 2, 2);
    codeLayout->addWidget(Memo1);
    showText();

    createMenus();

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TMDIChild::Timer1Timer);

    FormCreate();
    Timer1.start();
}

Qt::WindowFlags TMDIChild::subWindowFlags()
{
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void TMDIChild::fitSubWindow(QMdiSubWindow *sub)
{
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
}

void TMDIChild::createMenus()
{
    auto topEntry = [this](const QString &caption, int group) {
        auto *menu = new QMenu(caption, this);
        menu->menuAction()->setProperty("groupIndex", group);
        MainMenu1.append(menu);
        return menu;
    };
    auto entry = [this](QMenu *menu, const char *name, const QString &caption, int icon,
                        void (TMDIChild::*handler)()) {
        QAction *item = menu->addAction(menuIcon(icon), caption);
        item->setObjectName(QString::fromUtf8(name));
        item->setProperty("imageIndex", icon);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };

    QMenu *arquivo = topEntry(QStringLiteral("&Arquivo"), 1);
    FileNewItem = entry(arquivo, "FileNewItem", QStringLiteral("&Novo"), 6, &TMDIChild::FileNewItemClick);
    FileOpenItem = entry(arquivo, "FileOpenItem", QStringLiteral("&Abrir"), 7, &TMDIChild::FileOpenItemClick);
    SalvarComo1 = entry(arquivo, "SalvarComo1", QStringLiteral("Salvar &Como..."), 11, &TMDIChild::SalvarComo1Click);
    arquivo->addSeparator()->setObjectName(QStringLiteral("N1"));
    FileCloseItem = entry(arquivo, "FileCloseItem", QStringLiteral("&Fechar"), 9, &TMDIChild::FileCloseItemClick);
    arquivo->addSeparator()->setObjectName(QStringLiteral("N2"));
    FileExitItem = entry(arquivo, "FileExitItem", QStringLiteral("Sai&r"), 5, &TMDIChild::FileExitItemClick);

    // The window entries do what the frame's entries of the same captions do.
    QMenu *janela = topEntry(QStringLiteral("&Janela"), 2);
    WindowCascadeItem = entry(janela, "WindowCascadeItem", QStringLiteral("&Cascata"), 3, &TMDIChild::WindowCascadeItemClick);
    WindowMinimizeItem = entry(janela, "WindowMinimizeItem", QStringLiteral("&Minimizar Todas"), 4,
                               &TMDIChild::WindowMinimizeItemClick);

    QMenu *tiles = topEntry(QStringLiteral("&Tiles"), 98);
    Carregarde1 = entry(tiles, "Carregarde1", QStringLiteral("&Carregar de..."), 12, &TMDIChild::Carregarde1Click);

    QMenu *imagem = topEntry(QStringLiteral("&Imagem"), 99);
    ExportarBitmap1 = entry(imagem, "ExportarBitmap1", QStringLiteral("&Exportar Bitmap"), 13, &TMDIChild::ExportarBitmap1Click);
    DetectarColisoaPartirdePrDefinio1 = entry(imagem, "DetectarColisoaPartirdePrDefinio1",
                                              QString::fromUtf8("&Detectar Colisão a Partir de Pré-Definição"), 14,
                                              &TMDIChild::DetectarColisoaPartirdePrDefinio1Click);

    QMenu *ajuda = topEntry(QStringLiteral("A&juda"), 99);
    HelpAboutItem = entry(ajuda, "HelpAboutItem", QStringLiteral("&Sobre..."), 10, &TMDIChild::HelpAboutItemClick);
}

void TMDIChild::showText()
{
    // Keep the view where the user scrolled it; the text changes two lines at a time.
    const int vertical = Memo1->verticalScrollBar()->value();
    const int horizontal = Memo1->horizontalScrollBar()->value();
    Memo1->setPlainText(mText.toDisplayText());
    Memo1->verticalScrollBar()->setValue(vertical);
    Memo1->horizontalScrollBar()->setValue(horizontal);
}

void TMDIChild::loadText(const QString &path)
{
    QString error;
    check(mText.load(path, &error), error);
    showText();
}

void TMDIChild::FormCreate()
{
    mProgram.state.CellsLoaded = 0;
}

void TMDIChild::Timer1Timer()
{
    // Stopped first: the fill may raise an error box, whose loop would otherwise tick again.
    Timer1.stop();
    if (mProgram.state.CellsLoaded != 0)
        return;
    runHandler(window(), [&] {
        if (mProgram.state.LayoutSource == Fresh) {
            const QString folder = mProgram.Principal->tileSetFolder();
            const QString picture = tilePicturePath(folder, 0);
            for (ImageControl *cell : RS)
                cell->loadFromFile(picture);
            mText.makeFresh(folder);
            showText();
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
        const QString folder = mProgram.Principal->tileSetFolder();
        RS[cell - 1]->loadFromFile(tilePicturePath(folder, tile));
        mText.assignTile(cell, folder, tile);
        showText();
    });
}

void TMDIChild::SalvarComo1Click()
{
    runHandler(window(), [&] {
        SaveDialog1.setInitialDir(mProgram.programFolder + QStringLiteral("Docs"));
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
        drawLayout(canvas, cellImages());
        const int number = ++mProgram.state.ExportCount;
        const QString path = exportFileName(exportBase(windowTitle(), work.RichEdit1), number);
        saveBitmap(canvas, path);
        InfoBox(window(), QStringLiteral("Arquivo salvo como: ") + path);
    });
}

void TMDIChild::DetectarColisoaPartirdePrDefinio1Click()
{
    runHandler(window(), [&] {
        TmAvForm &work = *mProgram.mAvForm;
        work.RichEdit1.clear();
        OpenDialog1.setInitialDir(mProgram.programFolder + QStringLiteral("Collide/"));
        if (!OpenDialog1.execute(window()))
            return;
        appendCollisionText(work.RichEdit1, mText, folderOf(OpenDialog1.fileName()));
        const QString derived = derivedLayoutPath(mProgram.programFolder);
        QString error;
        check(work.RichEdit1.save(derived, &error), error);
        mProgram.Principal->CreateMDIChild(derived);
        mProgram.state.LayoutSource = FromText;
    });
}

void TMDIChild::FileNewItemClick() { mProgram.Principal->FileNew1Execute(); }
void TMDIChild::FileOpenItemClick() { mProgram.Principal->FileOpen1Execute(); }
void TMDIChild::FileExitItemClick() { mProgram.Principal->FileExit1Execute(); }
void TMDIChild::HelpAboutItemClick() { mProgram.Principal->HelpAbout1Execute(); }
void TMDIChild::Carregarde1Click() { mProgram.Principal->Carregarde1Click(); }
void TMDIChild::WindowCascadeItemClick() { mProgram.Principal->cascadeLayoutWindows(); }
void TMDIChild::WindowMinimizeItemClick() { mProgram.Principal->minimizeAllLayoutWindows(); }
