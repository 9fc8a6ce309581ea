#include "windows/main/tprincipal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "core/handedfiles.h"
#include "core/messages.h"
#include "core/palette.h"
#include "core/paths.h"
#include "core/reasons.h"
#include "platform/boxes.h"
#include "platform/imagecontrol.h"
#include "platform/placement.h"
#include "platform/scrollbar.h"
#include "resources/icons.h"
#include "windows/about/taboutbox.h"
#include "windows/layout/tmdichild.h"
#include "windows/layoutfiles.h"
#include "windows/program.h"
#include "windows/windowlook.h"

using namespace quadrivo;

namespace {

const QSize kOuterSize(720, 520);

const QString kTileSetFilter = QString::fromUtf8(
    "Sistema de Validação (*.QKS; *.Q8S; *.Q7S; *.Q6S; *.Q5S; *.Q4S; *.Q3S; *.Q2S; *.Q1S)"
    "|*.QKS; *.Q8S; *.Q7S; *.Q6S; *.Q5S; *.Q4S; *.Q3S; *.Q2S; *.Q1S");

QWidget *separator(int width, const QString &name)
{
    auto *gap = new QWidget;
    gap->setObjectName(name);
    gap->setFixedWidth(width);
    return gap;
}

// Lets the frame's menus highlight disabled entries, as the user can do with Novo before any
// tile set is loaded.
class DisabledEntriesActiveStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A top entry of the frame's menu. Qt puts the hint of a highlighted entry in the status bar
// only while the entry is enabled; this does it for the disabled ones too.
class FrameMenu : public QMenu
{
public:
    FrameMenu(const QString &title, QMainWindow *frame)
        : QMenu(title, frame)
        , mFrame(frame)
    {
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QMenu::mouseMoveEvent(event);
        hintDisabledEntry();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        QMenu::keyPressEvent(event);
        hintDisabledEntry();
    }

    void hideEvent(QHideEvent *event) override
    {
        mHinted = nullptr;
        QMenu::hideEvent(event);
    }

private:
    void hintDisabledEntry()
    {
        QAction *active = activeAction();
        if (active == mHinted)
            return;
        mHinted = active;
        if (active && !active->isEnabled())
            active->showStatusText(mFrame);
    }

    QMainWindow *mFrame;
    QPointer<QAction> mHinted;
};

// The entry is enabled while the action is, from now on.
void followEnabled(QAction *item, QAction *action)
{
    item->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
}

} // namespace

TPrincipal::TPrincipal(Program &program, QWidget *parent)
    : QMainWindow(parent)
    , OpenDialog(FileDialog::Open, layoutFileFilter(), layoutFileExtension())
    , OpenDialog1(FileDialog::Open, kTileSetFilter, QStringLiteral(".Q8S"))
    , mProgram(program)
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(applicationTitle());
    setWindowIcon(mProgram.icons.program());
    applyWindowLook(this, font().family());
    // 720 by 520 is the outer size; until the frame is known it goes to the client.
    resize(kOuterSize);
    setMinimumSize(kOuterSize);

    createControls();
    createActions();
    createMenus();
    // Layout files and set markers dropped anywhere on the frame, its palette and its layout
    // windows included (their controls take no drops of their own).
    setAcceptDrops(true);
    connect(ClientArea, &QMdiArea::subWindowActivated, this, &TPrincipal::updateMenus);
    updateMenus();

    FormCreate();
}

TPrincipal::~TPrincipal()
{
    // The client area announces activation changes while it is torn down.
    disconnect(ClientArea, nullptr, this, nullptr);
}

QString TPrincipal::notLoadedMarker()
{
    return QString::fromUtf8("<Não-Carregado>");
}

void TPrincipal::createControls()
{
    ClientArea = new QMdiArea(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // Layout windows are taller than the client area of a frame at its starting size.
    ClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(ClientArea);

    // Tool bars are named by their titles to assistive tools; these titles are shown nowhere else.
    ToolBar1 = addToolBar(controlName("Tile palette"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(93);
    ToolBar1->setContentsMargins(1, 1, 1, 1);
    ToolBar1->toggleViewAction()->setVisible(false);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedSize(681, 84);
    // Made before the slots, so that it comes before them in the focus chain: the bar stays the
    // first to take the focus when the frame is activated, and Tab goes on from it to the slots.
    SB1 = new ScrollBar(Qt::Horizontal, Panel1);
    SB1->setObjectName(QStringLiteral("SB1"));
    SB1->setGeometry(0, 67, 649, 16);
    SB1->setRange(0, kLastPage);
    SB1->setSingleStep(1);
    SB1->setPageStep(1);
    SB1->setValue(0);
    SB1->setFocusPolicy(Qt::StrongFocus);
    SB1->setAccessibleName(controlName("Palette page"));
    for (int i = 0; i < kSlotCount; ++i) {
        SL[i] = new ImageControl(true, Panel1);
        SL[i]->setPictureCache(&mProgram.pictures);
        SL[i]->setObjectName(QStringLiteral("SL%1").arg(i));
        SL[i]->setGeometry(65 * i, 1, 64, 64);
        // Reached with Tab only: a click selects without moving the focus, as it always did.
        SL[i]->setFocusPolicy(Qt::TabFocus);
        connect(SL[i], &ImageControl::clicked, this, [this, i] { SLClick(i); });
        connect(SL[i], &ImageControl::arrowPressed, this, [this, i](int columns, int) { moveSlotFocus(i, columns); });
    }
    connect(SB1, &QScrollBar::valueChanged, this, &TPrincipal::SB1Change);
    connect(SB1, &QScrollBar::valueChanged, this, &TPrincipal::nameSlots);
    nameSlots();
    ToolBar1->addWidget(Panel1);

    addToolBarBreak();
    ToolBar3 = addToolBar(controlName("Selected tile and active tile set"));
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setMovable(false);
    ToolBar3->setFloatable(false);
    ToolBar3->setFixedHeight(20);
    ToolBar3->toggleViewAction()->setVisible(false);
    ToolBar3->setFont(pixelFont(QStringLiteral("Verdana"), QFont::SansSerif, 11));
    applyBlackText(ToolBar3);

    Label1 = new QLabel(QStringLiteral("Tile Selecionado: "));
    Label1->setObjectName(QStringLiteral("Label1"));
    SLN = new QLabel(QStringLiteral("0"));
    SLN->setObjectName(QStringLiteral("SLN"));
    SLN->setFixedWidth(21);
    SLN->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = new QLabel(QStringLiteral("Conjunto Ativo: "));
    Label3->setObjectName(QStringLiteral("Label3"));
    CTPath = new ElidedLabel(QStringLiteral("%path%"));
    CTPath->setObjectName(QStringLiteral("CTPath"));
    for (QLabel *label : {Label1, SLN, Label3})
        label->setTextFormat(Qt::PlainText);

    ToolBar3->addWidget(separator(8, QStringLiteral("ToolButton2")));
    ToolBar3->addWidget(Label1);
    ToolBar3->addWidget(SLN);
    ToolBar3->addWidget(separator(8, QStringLiteral("ToolButton4")));
    ToolBar3->addWidget(Label3);
    ToolBar3->addWidget(CTPath);

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    applyBlackText(StatusBar);
}

void TPrincipal::createActions()
{
    struct Row
    {
        QAction **action;
        const char *name;
        const char *category;
        const char *caption;
        const char *hint;   // short part, then "|" and the long part when there is one
        QKeySequence shortcut;
        MenuIcon icon;
    };
    const Row rows[] = {
        {&FileNew1, "FileNew1", "File", "&New", "New|Create a new file", QKeySequence(Qt::CTRL | Qt::Key_N), MenuIcon::New},
        {&FileOpen1, "FileOpen1", "File", "&Open", "Open|Open a file", QKeySequence(Qt::CTRL | Qt::Key_O), MenuIcon::Open},
        {&FileClose1, "FileClose1", "File", "&Close", "Close|Close current file", {}, MenuIcon::None},
        {&FileSave1, "FileSave1", "File", "&Save", "Save|Save current file", QKeySequence(Qt::CTRL | Qt::Key_S), MenuIcon::Save},
        {&FileSaveAs1, "FileSaveAs1", "File", "Save &As...", "Save As|Save current file with different name", {}, MenuIcon::None},
        {&FileExit1, "FileExit1", "File", "E&xit", "Exit|Exit application", {}, MenuIcon::None},
        {&EditCut1, "EditCut1", "Edit", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", QKeySequence(Qt::CTRL | Qt::Key_X), MenuIcon::Cut},
        {&EditCopy1, "EditCopy1", "Edit", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C), MenuIcon::Copy},
        {&EditPaste1, "EditPaste1", "Edit", "&Paste", "Paste|Inserts Clipboard contents", QKeySequence(Qt::CTRL | Qt::Key_V), MenuIcon::Paste},
        {&WindowCascade1, "WindowCascade1", "Window", "&Cascade", "Cascade", {}, MenuIcon::CascadeStaircase},
        {&WindowTileHorizontal1, "WindowTileHorizontal1", "Window", "Tile &Horizontally", "Tile Horizontally", {}, MenuIcon::TileHorizontally},
        {&WindowTileVertical1, "WindowTileVertical1", "Window", "Tile &Vertically", "Tile Vertically", {}, MenuIcon::TileVertically},
        {&WindowMinimizeAll1, "WindowMinimizeAll1", "Window", "&Minimize All", "Minimize All", {}, MenuIcon::None},
        {&WindowArrangeAll1, "WindowArrangeAll1", "Window", "&Arrange All", "Arrange All", {}, MenuIcon::None},
        {&HelpAbout1, "HelpAbout1", "Help", "&About...", "About|Displays program information, version number, and copyright", {}, MenuIcon::None},
    };
    for (const Row &row : rows) {
        auto *action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromUtf8(row.name));
        const QString hint = QString::fromUtf8(row.hint);
        const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
        const QString longHint = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : shortHint;
        action->setProperty("category", QString::fromUtf8(row.category));
        action->setProperty("hint", hint);
        action->setToolTip(shortHint);
        action->setStatusTip(longHint);
        action->setShortcut(row.shortcut);
        action->setProperty("imageIndex", int(row.icon));
        if (row.icon != MenuIcon::None)
            action->setIcon(mProgram.icons.menu(row.icon));
        *row.action = action;
        ActionList1.append(action);
    }

    // Novo and Abrir wait for the first tile set; the actions linked to nothing are never available.
    FileNew1->setEnabled(false);
    FileOpen1->setEnabled(false);
    for (QAction *idle : {FileSave1, FileSaveAs1, WindowTileHorizontal1, WindowTileVertical1,
                          WindowArrangeAll1})
        idle->setEnabled(false);
    // The edit actions act on the focused code view, whose own keys do the work. Their rows above
    // name Ctrl+X/C/V, but the actions are never added to a widget, so those keys stay the code
    // view's. Adding them to the frame would take the keys away from it.
    for (QAction *edit : {EditCut1, EditCopy1, EditPaste1})
        edit->setEnabled(false);

    connect(FileNew1, &QAction::triggered, this, &TPrincipal::FileNew1Execute);
    connect(FileOpen1, &QAction::triggered, this, &TPrincipal::FileOpen1Execute);
    connect(FileClose1, &QAction::triggered, this, [this] { ClientArea->closeActiveSubWindow(); });
    connect(FileExit1, &QAction::triggered, this, &TPrincipal::FileExit1Execute);
    connect(WindowCascade1, &QAction::triggered, this, &TPrincipal::cascadeLayoutWindows);
    connect(WindowMinimizeAll1, &QAction::triggered, this, &TPrincipal::minimizeAllLayoutWindows);
    connect(HelpAbout1, &QAction::triggered, this, &TPrincipal::HelpAbout1Execute);

    // Live on the frame, so they work whichever menu the bar shows and wherever the focus is.
    addAction(FileNew1);
    addAction(FileOpen1);
    auto *closeLayout = new QAction(this);
    closeLayout->setObjectName(QStringLiteral("CloseLayoutShortcut"));
    closeLayout->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeLayout, &QAction::triggered, this, [this] { ClientArea->closeActiveSubWindow(); });
    addAction(closeLayout);
}

void TPrincipal::createMenus()
{
    auto *menuStyle = new DisabledEntriesActiveStyle;
    // "A&juda" would share its key with "&Janela" in this bar, so here it takes the next free
    // letter of its caption.
    buildMainMenu(*this, {QStringLiteral("Aj&uda"), QStringLiteral("N2"), QStringLiteral("N1")}, mProgram.icons,
                  [this, menuStyle](const QString &caption) {
                      QMenu *menu = new FrameMenu(caption, this);
                      menu->setStyle(menuStyle);
                      return menu;
                  });

    // An entry linked to an action takes its command, its long hint and its enabled state from
    // the action; the others are the frame's own or never available here.
    auto link = [](QAction *item, QAction *linked) {
        item->setStatusTip(linked->statusTip());
        connect(item, &QAction::triggered, linked, &QAction::trigger);
        followEnabled(item, linked);
    };
    // While Arquivo is open its Novo and Abrir carry their keys as shortcuts: the menu shows
    // them after the captions, and assistive tools read them as the entries' keys. Only then,
    // because the frame's actions carry the keys, and a second live binding of one key (the
    // entry's, through a focused menu bar) would leave both ambiguous; while a menu is open the
    // frame's actions are not live.
    QMenu *arquivo = MainMenu1.first();
    connect(arquivo, &QMenu::aboutToShow, this, [this] {
        FileNewItem->setShortcut(FileNew1->shortcut());
        FileOpenItem->setShortcut(FileOpen1->shortcut());
    });
    connect(arquivo, &QMenu::aboutToHide, this, [this] {
        FileNewItem->setShortcut({});
        FileOpenItem->setShortcut({});
    });
    for (QAction *item : {FileNewItem, FileOpenItem})
        item->setShortcutContext(Qt::WidgetShortcut);
    link(FileNewItem, FileNew1);
    link(FileOpenItem, FileOpen1);
    link(FileCloseItem, FileClose1);
    link(FileExitItem, FileExit1);
    link(WindowCascadeItem, WindowCascade1);
    link(WindowMinimizeItem, WindowMinimizeAll1);
    link(HelpAboutItem, HelpAbout1);
    connect(Carregarde1, &QAction::triggered, this, &TPrincipal::Carregarde1Click);
    for (QAction *idle : {SalvarComo1, ExportarBitmap1, DetectarColisoaPartirdePrDefinio1})
        idle->setEnabled(false);

    // Adopted after the menus, so that it is destroyed after them.
    menuStyle->setParent(this);
}

void TPrincipal::updateMenus()
{
    // The current window, not the signal's argument: the area reports no active window while a
    // dialog has the focus, and the layout menu must stay while its own command runs.
    TMDIChild *child = activeLayoutWindow();
    const QList<QMenu *> &menus = child ? child->MainMenu1 : MainMenu1;

    QMenuBar *bar = menuBar();
    const QList<QAction *> shown = bar->actions();
    bool same = shown.size() == menus.size();
    for (int i = 0; same && i < menus.size(); ++i)
        same = shown[i] == menus[i]->menuAction();
    if (!same) {
        bar->clear();
        for (QMenu *menu : menus)
            bar->addMenu(menu);
    }

    FileClose1->setEnabled(child != nullptr);
    const bool anyWindow = !ClientArea->subWindowList().isEmpty();
    WindowCascade1->setEnabled(anyWindow);
    WindowMinimizeAll1->setEnabled(anyWindow);
}

TMDIChild *TPrincipal::activeLayoutWindow() const
{
    QMdiSubWindow *sub = ClientArea->currentSubWindow();
    return sub ? qobject_cast<TMDIChild *>(sub->widget()) : nullptr;
}

QList<TMDIChild *> TPrincipal::layoutWindows() const
{
    QList<TMDIChild *> windows;
    for (QMdiSubWindow *sub : ClientArea->subWindowList())
        if (auto *child = qobject_cast<TMDIChild *>(sub->widget()))
            windows.append(child);
    return windows;
}

QString TPrincipal::tileSetFolder() const
{
    return CTPath->text();
}

bool TPrincipal::tileSetLoaded() const
{
    return CTPath->text() != notLoadedMarker();
}

void TPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (mPlaced)
        return;
    mPlaced = true;
    centreOnScreen(this);
}

bool TPrincipal::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The window manager's frame is known only some time after the window is shown (never, with
    // no window manager): once it is, the frame rather than the client gets the starting size.
    if (mPlaced && !mFrameFitted && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                                       || event->type() == QEvent::WindowActivate)) {
        const QSize frame = frameGeometry().size() - size();
        if (!frame.isNull()) {
            mFrameFitted = true;
            setMinimumSize(kOuterSize - frame);
            resize(kOuterSize - frame);
            centreOnScreen(this);
        }
    }
    return handled;
}

void TPrincipal::FormCreate()
{
    runHandler(this, [&] {
        const QString placeholder = mProgram.systemFolder + QStringLiteral("0.bmp");
        for (ImageControl *slot : SL)
            slot->loadFromFile(placeholder);
        CTPath->setText(notLoadedMarker());
        nameLabels();
        mProgram.state.ExportCount = 0;
        OpenDialog1.setInitialDir(workFolderPath(mProgram.programFolder, WorkFolder::Tiles));
        createWorkFolders(mProgram.programFolder);
    });
}

void TPrincipal::Carregarde1Click()
{
    loadTileSet();
}

void TPrincipal::loadTileSet(const QString &marker)
{
    runHandler(this, [&] {
        const QString previousChoice = OpenDialog1.fileName();
        const QString previousCurrent = QDir::currentPath();
        if (!marker.isEmpty())
            OpenDialog1.choose(marker);
        else if (!OpenDialog1.execute(this))
            return;
        const QString folder = folderOf(OpenDialog1.fileName());
        // Cell clicks write this folder into a line of the layout text; a line break in it
        // would split that line and shift every line after it. Such a set is not taken at all.
        if (holdsLineBreak(folder)) {
            OpenDialog1.setFileName(previousChoice);
            QDir::setCurrent(previousCurrent);
            quadrivo::raise(lineBreakInFolderMessage(folder));
        }
        for (int i = 0; i < kSlotCount; ++i)
            SL[i]->loadFromFile(tilePicturePath(folder, i));
        CTPath->setText(folder);
        nameLabels();
        FileNew1->setEnabled(true);
        FileOpen1->setEnabled(true);
    });
}

void TPrincipal::SB1Change()
{
    runHandler(this, [&] {
        if (!tileSetLoaded())
            return;
        // The dialog's path, not CTPath: after a partial load the slots already show the new folder.
        const QString folder = folderOf(OpenDialog1.fileName());
        const int page = SB1->value();
        int slot = 0;
        try {
            for (; slot < kSlotCount; ++slot)
                SL[slot]->loadFromFile(tilePicturePath(folder, slotPictureNumber(page, slot)));
        } catch (const PlatformError &) {
            // The load ends at the first picture that fails, with its one error box. The slots
            // from there on are emptied: what they showed belongs to the page before, not to the
            // tiles they select now.
            for (; slot < kSlotCount; ++slot)
                SL[slot]->setPicture(Picture());
            SB1->cancelPress();
            throw;
        }
    });
}

void TPrincipal::SLClick(int slot)
{
    const SlotSelection selection = selectSlot(SB1->value(), slot);
    mProgram.state.SelectedSlot = selection.slot;
    mProgram.state.SelectedTile = selection.tile;
    SLN->setText(QString::number(mProgram.state.SelectedTile));
    nameLabels();
}

void TPrincipal::nameSlots()
{
    // A slot is named by the tile a press on it selects on the page shown.
    for (int i = 0; i < kSlotCount; ++i)
        SL[i]->setAccessibleName(controlName("Tile %1").arg(selectSlot(SB1->value(), i).tile));
}

void TPrincipal::nameLabels()
{
    // The number and the folder alone do not say what they are; their names do, with the whole
    // folder however CTPath shortens it.
    SLN->setAccessibleName(controlName("Selected tile: %1").arg(SLN->text()));
    CTPath->setAccessibleName(controlName("Active tile set: %1").arg(CTPath->text()));
}

void TPrincipal::moveSlotFocus(int slot, int columns)
{
    if (columns == 0)
        return;
    const int target = slot + columns;
    if (target >= 0 && target < kSlotCount) {
        SL[target]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Past the first or last slot the palette turns a page, as the scroll bar's arrows do, and
    // the focus goes to the slot on the other side; at the first and last page it stays.
    const int page = SB1->value();
    SB1->triggerAction(target < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    if (SB1->value() != page)
        SL[target < 0 ? kSlotCount - 1 : 0]->setFocus(Qt::OtherFocusReason);
}

TMDIChild *TPrincipal::CreateMDIChild(const QString &name)
{
    // Before the first tile set (a layout handed to the editor) the window is given no folder:
    // its cells then place nothing.
    auto *child = new TMDIChild(mProgram, [this] { return tileSetLoaded() ? tileSetFolder() : QString(); });
    // Its Novo and Abrir wait for the first tile set as the frame's do.
    followEnabled(child->FileNewItem, FileNew1);
    followEnabled(child->FileOpenItem, FileOpen1);
    connect(child, &TMDIChild::newLayoutRequested, this, &TPrincipal::FileNew1Execute);
    connect(child, &TMDIChild::openLayoutRequested, this, &TPrincipal::FileOpen1Execute);
    connect(child, &TMDIChild::exitRequested, this, &TPrincipal::FileExit1Execute);
    connect(child, &TMDIChild::aboutRequested, this, &TPrincipal::HelpAbout1Execute);
    connect(child, &TMDIChild::loadTileSetRequested, this, &TPrincipal::Carregarde1Click);
    connect(child, &TMDIChild::cascadeRequested, this, &TPrincipal::cascadeLayoutWindows);
    connect(child, &TMDIChild::minimizeAllRequested, this, &TPrincipal::minimizeAllLayoutWindows);
    connect(child, &TMDIChild::derivedLayoutRequested, this, &TPrincipal::openDerivedLayout);
    QMdiSubWindow *sub = ClientArea->addSubWindow(child, child->subWindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The sub-window's own menu binds its Close to the platform's close keys (Ctrl+W on X11,
    // Ctrl+F4 elsewhere), live while the focus is inside it. The layout window closes with
    // Ctrl+F4 only, through the frame's binding (two live bindings of one key would fire
    // neither), so no entry of that menu keeps a key.
    if (QMenu *systemMenu = sub->systemMenu())
        for (QAction *action : systemMenu->actions())
            action->setShortcuts({});
    child->setWindowTitle(name);
    sub->setWindowIcon(mProgram.icons.program());
    child->fitSubWindow(sub);
    sub->show();
    // Anything of that name but a folder is read: a pipe or a device is refused by the reader
    // with its reason instead of passing for a missing file.
    const QFileInfo existing(name);
    if (existing.exists() && !existing.isDir())
        child->loadText(name);
    return child;
}

void TPrincipal::FileNew1Execute()
{
    runHandler(this, [&] {
        const QString name = QStringLiteral("NONAME") + QString::number(ClientArea->subWindowList().size() + 1);
        CreateMDIChild(name);
        // Set after the window is made, and in time: the window reads LayoutSource only at its
        // first timer tick (TMDIChild::Timer1Timer), after this handler has returned.
        mProgram.state.LayoutSource = Fresh;
    });
}

void TPrincipal::FileOpen1Execute()
{
    openLayout();
}

void TPrincipal::openLayout(const QString &file)
{
    runHandler(this, [&] {
        OpenDialog.setInitialDir(workFolderPath(mProgram.programFolder, WorkFolder::Docs));
        if (!file.isEmpty())
            OpenDialog.choose(file);
        if (!file.isEmpty() || OpenDialog.execute(this))
            CreateMDIChild(OpenDialog.fileName());
        // After the window is made (see FileNew1Execute), and after a cancelled dialog too. The
        // order matters: a file that cannot be read throws out of CreateMDIChild before this
        // line, and its window then fills by the value the command before left.
        mProgram.state.LayoutSource = FromText;
    });
}

void TPrincipal::openHandedFiles(const QStringList &paths)
{
    mHandedFiles += markersFirst(paths);
    if (!mTakingHandedFiles && !mHandedFiles.isEmpty()) {
        mTakingHandedFiles = true;
        QTimer::singleShot(0, this, &TPrincipal::takeNextHandedFile);
    }
}

void TPrincipal::takeNextHandedFile()
{
    // Windows made before any of them ticks would not all fill (see TMDIChild::Timer1Timer), and
    // the user's own box or dialog comes first: wait for either to end.
    const bool filling = mFillAwaited && mFillAwaited->Timer1.isActive();
    if (filling || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(filling ? 20 : 100, this, &TPrincipal::takeNextHandedFile);
        return;
    }
    if (mHandedFiles.isEmpty()) {
        mTakingHandedFiles = false;
        return;
    }
    const QString path = mHandedFiles.takeFirst();
    if (handedFileKind(path) == HandedFileKind::SetMarker) {
        loadTileSet(path);
    } else {
        const qsizetype before = ClientArea->subWindowList().size();
        openLayout(path);
        // A window whose file cannot be read is made all the same, and fills too.
        const QList<TMDIChild *> windows = layoutWindows();
        if (windows.size() > before)
            mFillAwaited = windows.last();
    }
    QTimer::singleShot(0, this, &TPrincipal::takeNextHandedFile);
}

void TPrincipal::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

QStringList TPrincipal::droppableFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile() || handedFileKind(url.toLocalFile()) == HandedFileKind::Other)
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}

void TPrincipal::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TPrincipal::dragMoveEvent(QDragMoveEvent *event)
{
    // A refused drag is not accepted, so the pointer shows that it cannot be dropped here.
    if (droppableFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TPrincipal::dropEvent(QDropEvent *event)
{
    const QStringList files = droppableFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so the other program is not kept waiting for its answer.
    openHandedFiles(files);
}

void TPrincipal::openDerivedLayout(const QString &path)
{
    runHandler(this, [&] {
        CreateMDIChild(path);
        // After the window is made: its first tick reads it (see FileNew1Execute).
        mProgram.state.LayoutSource = FromText;
    });
}

void TPrincipal::FileExit1Execute()
{
    close();
}

void TPrincipal::HelpAbout1Execute()
{
    mProgram.AboutBox->exec();
}

void TPrincipal::cascadeLayoutWindows()
{
    ClientArea->cascadeSubWindows();
}

void TPrincipal::minimizeAllLayoutWindows()
{
    for (QMdiSubWindow *sub : ClientArea->subWindowList())
        sub->showMinimized();
}
