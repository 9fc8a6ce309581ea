/*
 * Runs the whole program in-process and checks its main window from start to exit: the folders and
 * state the start leaves, the window's geometry, the tool bars, the menus, the keys and the
 * language of its boxes. A test builds a program fixture over a folder of its own, prepares files
 * there, calls start() and then drives the frame through real events or its own handlers. A modal
 * watcher stands beside the fixture, answers dialogs and records the boxes, so a test can count
 * them. Fixture and watcher are torn down after each test, and the current folder and the set of
 * top-level windows are put back and checked there. Tests with a _data partner run once for each
 * of its rows.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>

#include <sys/stat.h>

#include "core/programstate.h"
#include "platform/filedialog.h"
#include "resources/icons.h"
#include "framedriver.h"
#include "support/appfolder.h"
#include "support/bmpfixtures.h"
#include "support/toplevelwindows.h"
#include "windows/layout/tmdichild.h"
#include "windows/main/programstart.h"
#include "windows/work/tmavform.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

// The folders the start is expected to make beside System. They are not in alphabetical order
// here, so a comparison with a folder's listing has to go through sorted() first.
const QStringList workFolders = {
    QStringLiteral("Export"), QStringLiteral("Docs"), QStringLiteral("Temp"),
    QStringLiteral("Tiles"), QStringLiteral("Collide"),
};

// Names of what a folder holds, hidden entries included, so that a stray dot file also counts as a
// difference. The final sort replaces QDir's own order with the plain string order that sorted()
// gives, which makes the two lists comparable item by item.
QStringList folderEntries(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    return entries;
}

// Takes its list by value, so constants such as workFolders can be passed and stay as they are.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Key shortcuts and menus need the frame to be the active window.
bool activate(QWidget &window)
{
    window.activateWindow();
    // Activation is granted by the window system some time after the request, so the result is
    // waited for; false means the wait timed out, and the callers turn that into a failure.
    return QTest::qWaitForWindowActive(&window);
}

// Replaces the file if it exists. False means it could not be opened or took fewer bytes than
// given; an empty array succeeds and leaves an empty file. The parent folder must exist already.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a delegate writes into a cell of a view, as it paints it.
QString shownText(const QAbstractItemView &view, const QModelIndex &index)
{
    // initStyleOption() is protected in QStyledItemDelegate. The using declaration makes the name
    // public here, yet the member pointer taken through it still has the base class's type, so it
    // can be applied to a delegate that is no Delegate at all. The call stays virtual and reaches
    // the override of the view's own delegate.
    struct Delegate : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    };
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view.itemDelegateForIndex(index));
    // A delegate of another kind gives an empty text, which the caller polling the file dialog
    // takes as "not shown yet".
    if (!delegate)
        return QString();
    QStyleOptionViewItem option;
    (delegate->*&Delegate::initStyleOption)(&option, index);
    return option.text;
}

} // namespace

// The tests share no program: init() makes a fresh watcher and each test its own fixture, because
// many checks depend on how the fixture's folder looks before start() is called. What lasts over
// the whole run is the start folder and the record of windows.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Program start.
    void workFoldersAtStart_data();
    void workFoldersAtStart();
    void startRestsThePalette();
    void brokenPlaceholderStopsTheCreateHandler_data();
    void brokenPlaceholderStopsTheCreateHandler();

    // The window and its controls.
    void windowAndMinimumSize();
    void paletteControls();
    void lowerToolBar();
    void setFolderShortenedInTheToolBar();

    // Menus and actions.
    void menuBarTopEntries();
    void menuEntries_data();
    void menuEntries();
    void actionList_data();
    void actionList();
    void highlightedEntryShowsItsLongHint_data();
    void highlightedEntryShowsItsLongHint();
    void keyboardWalksTheDisabledEntriesWithTheirHints();
    void shortcutsWaitForTheFirstTileSet();
    void exitEndsTheProgramWithLayoutWindowsOpen();

    // The program's language.
    void boxesSpeakOneLanguage_data();
    void boxesSpeakOneLanguage();
    void fileDialogsShowPortugueseTypesAndDates();

private:
    void startShown();
    // Usable once mFixture is set, whether by startShown() or by the test itself; before that
    // there is no program to ask.
    TPrincipal &frame() { return mFixture->principal(); }
    QString loadSet();   // a complete tile set through Carregar de; returns its folder

    // The current folder as the run began. One test moves to a temporary folder, and cleanup()
    // comes back here.
    QString mStartFolder;
    // Declared before mFixture, so that it is also destroyed after it if the object goes away with
    // both still set, the same order cleanup() keeps.
    std::unique_ptr<ModalWatcher> mWatcher;
    std::unique_ptr<ProgramFixture> mFixture;
    testsupport::TopLevelWindows mWindows;
};

void TestMainWindow::initTestCase()
{
    // Has to come before the first fixture: the windows present now are the baseline against which
    // cleanup() looks for leaks.
    mWindows.remember();
    mStartFolder = QDir::currentPath();
    // Without the placeholder picture in the built program's folder the start tests would fail one
    // by one with misleading messages, so its absence is reported once, here.
    QVERIFY(QFile::exists(testsupport::builtAppFolder() + QStringLiteral("/System/0.bmp")));
}

void TestMainWindow::init()
{
    mWatcher = std::make_unique<ModalWatcher>();
}

void TestMainWindow::cleanup()
{
    // A menu left open by a failed check would keep the pointer's events from the next test.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // The program goes first, while the watcher is still there for a box raised during the
    // teardown. Either pointer may be null already, as after the file dialog test, which makes no
    // fixture and drops the watcher itself.
    mFixture.reset();
    mWatcher.reset();
    // A test's QTemporaryDir is removed when the test function returns, which can leave the
    // process in a folder that no longer exists; this brings it back to a real one before the next
    // test.
    QDir::setCurrent(mStartFolder);
    // Everything the test made is gone with it: no window of its own outlives it.
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

// Start for the tests that need nothing prepared in the folder. start() leaves the frame hidden,
// so it is shown here, and the wait for exposure makes sure that sizes and visibility are final
// enough to be checked.
void TestMainWindow::startShown()
{
    mFixture = std::make_unique<ProgramFixture>();
    QVERIFY(mFixture->isValid());
    mFixture->start();
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
}

// The accent and the space in the folder's name make each test that loads a set also cover such
// paths. The load goes through one file dialog that the watcher answers, so mWatcher must be
// alive, and counts of file dialogs made afterwards begin at 1.
QString TestMainWindow::loadSet()
{
    const QString folder = mFixture->folder() + QString::fromUtf8("Tiles/conjunto é/");
    loadTileSet(frame(), *mWatcher, makeTileSet(folder));
    return folder;
}

void TestMainWindow::workFoldersAtStart_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::newRow("none present") << QStringList();
    QTest::newRow("some present") << QStringList{QStringLiteral("Docs"), QStringLiteral("Collide")};
    // The one row whose list equals workFolders, which switches on the last check of the test.
    QTest::newRow("all present") << workFolders;
}

void TestMainWindow::workFoldersAtStart()
{
    QFETCH(QStringList, present);

    // startShown() would be too early here: the folders of the row have to exist between the
    // making of the fixture and start().
    mFixture = std::make_unique<ProgramFixture>();
    QVERIFY(mFixture->isValid());
    const QString folder = mFixture->folder();
    for (const QString &name : present) {
        QVERIFY(QDir().mkpath(folder + name));
        // A file inside an existing folder tells "left alone" from "removed and made again", which
        // the folder's name could not show.
        QVERIFY(writeFile(folder + name + QStringLiteral("/kept.txt"), "kept"));
    }
    const QStringList before = folderEntries(folder);

    mFixture->start();

    QVERIFY(mWatcher->boxes().isEmpty());
    // The fixture brings System along, so six names are due whatever the row: Collide, Docs,
    // Export, System, Temp, Tiles.
    QCOMPARE(folderEntries(folder), sorted(workFolders + QStringList{QStringLiteral("System")}));
    for (const QString &name : workFolders) {
        QVERIFY2(QFileInfo(folder + name).isDir(), qPrintable(name));
        // Folders that were there keep exactly their one file, and those the start made are empty.
        const QStringList expected = present.contains(name) ? QStringList{QStringLiteral("kept.txt")}
                                                            : QStringList();
        QCOMPARE(folderEntries(folder + name), expected);
    }
    // With the five folders there beforehand the start had nothing to make, so the listing must
    // equal the one taken before it.
    if (present == workFolders)
        QCOMPARE(folderEntries(folder), before);
}

void TestMainWindow::startRestsThePalette()
{
    mFixture = std::make_unique<ProgramFixture>();
    QVERIFY(mFixture->isValid());
    // Whatever the values held, the start leaves the export count at 0.
    mFixture->program().state.ExportCount = 7;
    mFixture->start();

    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(mFixture->program().state.ExportCount, 0);
    QCOMPARE(mFixture->program().state.SelectedSlot, 0);
    QCOMPARE(mFixture->program().state.SelectedTile, 0);
    QVERIFY(mFixture->program().Principal);
    QVERIFY(mFixture->program().AboutBox);
    QVERIFY(mFixture->program().mAvForm);
    // The start makes the windows but does not show them; that is why startShown() calls show()
    // itself.
    QVERIFY(!frame().isVisible());
    QVERIFY(!mFixture->program().mAvForm->isVisible());

    const QImage placeholder(mFixture->folder() + QStringLiteral("System/0.bmp"));
    // Two null images compare equal, so an unreadable picture here would let empty slots pass the
    // loop below.
    QVERIFY(!placeholder.isNull());
    for (const ImageControl *slot : frame().SL)
        QCOMPARE(slot->picture().image, placeholder);
    QCOMPARE(frame().CTPath->text(), QString::fromUtf8("<Não-Carregado>"));
    QCOMPARE(frame().SLN->text(), QStringLiteral("0"));
    // Set by the same create handler that fills the slots. When the placeholder is broken this
    // stays empty, as the next test checks, so the value here also shows that the handler ran past
    // the pictures.
    QCOMPARE(frame().OpenDialog1.initialDir(), mFixture->folder() + QStringLiteral("Tiles"));
}

void TestMainWindow::brokenPlaceholderStopsTheCreateHandler_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file at all
    QTest::addColumn<QString>("message");       // %1: the placeholder's path

    QTest::newRow("missing") << QByteArray()
                             << "Cannot open file \"%1\". No such file or directory.";
    // A file that opens but does not begin like a bitmap fails at the decoding step instead of the
    // opening step. Its message carries no path, so it has no %1.
    QTest::newRow("not a bitmap") << QByteArray("GIF89a, not a bitmap")
                                  << "Bitmap image is not valid.";
}

// Follows a create handler that stops at its first picture: one box, then a frame that exists but
// holds the values it had before the handler. The second half shows that such a frame still works,
// loading pictures from the current folder once they are there.
void TestMainWindow::brokenPlaceholderStopsTheCreateHandler()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    mFixture = std::make_unique<ProgramFixture>(ProgramFixture::WithoutPlaceholder);
    QVERIFY(mFixture->isValid());
    const QString placeholder = mFixture->folder() + QStringLiteral("System/0.bmp");
    if (!content.isEmpty())
        QVERIFY(writeFile(placeholder, content));
    // Bare picture names are looked up in the current folder.
    QTemporaryDir current(QDir::tempPath() + QString::fromUtf8("/pasta atual ü-XXXXXX"));
    // A folder apart from the fixture's, made current before the start, so that a picture found by
    // its bare name can only come from here and not from the program's own folder.
    QVERIFY(current.isValid());
    QVERIFY(QDir::setCurrent(current.path()));

    mFixture->start();

    // The box comes while the frame is made, before anything is on the screen.
    QCOMPARE(mWatcher->boxes().size(), 1);
    const SeenBox &box = mWatcher->boxes().first();
    QCOMPARE(box.title, QStringLiteral("Quadrivo 1.1 KT"));
    // replace() leaves a text without %1 as it is, whereas arg() would print a warning for the row
    // whose message has no path.
    QCOMPARE(box.text, message.replace(QStringLiteral("%1"), placeholder));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons.size(), 1);
    QVERIFY(!frame().isVisible());

    for (const ImageControl *slot : frame().SL)
        QVERIFY(slot->picture().isEmpty());
    // The label still has its initial text, not the marker for "no set loaded" that a complete
    // start writes. The empty initial folder and the missing work folders below show the same
    // early stop.
    QCOMPARE(frame().CTPath->text(), QStringLiteral("%path%"));
    QCOMPARE(frame().OpenDialog1.initialDir(), QString());
    QCOMPARE(folderEntries(mFixture->folder()), QStringList{QStringLiteral("System")});
    QCOMPARE(mFixture->program().state.ExportCount, 0);

    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    // Showing the frame does not try the placeholder again, so the count stays at one.
    QCOMPARE(mWatcher->boxes().size(), 1);

    // Not the marker, so a page change loads bare names from the current folder.
    frame().SB1->setValue(1);
    // Value 1 is the page of tiles 10 to 19, and none of them exists. One more box and not ten:
    // the load gives up at 10.bmp, the first missing picture.
    QCOMPARE(mWatcher->boxes().size(), 2);
    QCOMPARE(mWatcher->boxes().at(1).text, cannotOpenMissing(QStringLiteral("10.bmp")));
    for (const ImageControl *slot : frame().SL)
        QVERIFY(slot->picture().isEmpty());

    // Just the tiles 20 to 29 are made, the page that value 2 selects (2 × 10 = 20). A load that
    // asked for another page would miss its files and raise a third box.
    makeTileSet(current.path() + u'/', 20, 29, 3);
    frame().SB1->setValue(2);
    QCOMPARE(mWatcher->boxes().size(), 2);
    QCOMPARE(slotColours(frame()), tileColours(20, 3));
}

void TestMainWindow::windowAndMinimumSize()
{
    startShown();
    QCOMPARE(frame().windowTitle(), QStringLiteral("Quadrivo 1.1 KT"));
    // 720 by 520 is the outer size, the window frame included, once the frame is known.
    QTRY_COMPARE(frame().frameGeometry().size(), QSize(720, 520));
    QVERIFY(qobject_cast<QMdiArea *>(frame().centralWidget()) == frame().ClientArea);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = frame().frameGeometry().center() - screen.center();
    // The two centres are rounded to whole pixels, so an exactly centred window can be off by a
    // pixel in each direction, a sum of 2.
    QVERIFY2(offset.manhattanLength() <= 2, "centred on the screen at start");

    // What the window frame adds to the client area. resize() takes the inner size while the
    // minimum holds for the outer one, so the expectations below need the difference; it may be
    // zero where windows are undecorated.
    const QSize margins = frame().frameGeometry().size() - frame().size();
    frame().resize(500, 300);
    QCOMPARE(frame().frameGeometry().size(), QSize(720, 520));
    // Width and height are limited separately. With margins of 8 by 30, for example, the least
    // inner width is 712, so 700 becomes 712 and the outer width 720, while the height passes
    // unchanged and gives 930.
    frame().resize(700, 900);
    QCOMPARE(frame().frameGeometry().size(), QSize(720, 900 + margins.height()));
    // Above both limits, so nothing is clamped and the margins are simply added: 908 by 670 in the
    // same example.
    frame().resize(900, 640);
    QCOMPARE(frame().frameGeometry().size(), QSize(900, 640) + margins);
}

void TestMainWindow::paletteControls()
{
    startShown();
    QCOMPARE(frame().ToolBar1->height(), 93);
    QCOMPARE(frame().Panel1->size(), QSize(681, 84));
    // Slots of 64 pixels start every 65, which leaves a gap of one. The last begins at 585 and
    // ends before 649, which is also the scroll bar's width, so the bar spans the row exactly.
    for (int i = 0; i < 10; ++i) {
        const ImageControl *slot = frame().SL[i];
        QCOMPARE(slot->objectName(), QStringLiteral("SL%1").arg(i));
        QCOMPARE(slot->parentWidget(), frame().Panel1);
        QCOMPARE(slot->geometry(), QRect(65 * i, 1, 64, 64));
        QVERIFY(slot->hasScaledContents());
    }
    const QScrollBar *bar = frame().SB1;
    QCOMPARE(bar->parentWidget(), frame().Panel1);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(bar->geometry(), QRect(0, 67, 649, 16));
    QCOMPARE(bar->minimum(), 0);
    // The value is a page of ten tiles, 0 to 25. The last page begins at tile 250, and tile 255 is
    // its slot 5. With both steps at 1, an arrow click and a click in the trough each move by one
    // page.
    QCOMPARE(bar->maximum(), 25);
    QCOMPARE(bar->pageStep(), 1);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->value(), 0);
}

void TestMainWindow::lowerToolBar()
{
    startShown();
    QToolBar *bar = frame().ToolBar3;
    QCOMPARE(bar->height(), 20);
    QVERIFY(frame().toolBarArea(bar) == Qt::TopToolBarArea);
    QVERIFY(frame().ToolBar1->geometry().bottom() < bar->geometry().top());
    QCOMPARE(bar->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(bar->font().pixelSize(), 11);

    // In a row, from the left.
    const QStringList order = {QStringLiteral("ToolButton2"), QStringLiteral("Label1"), QStringLiteral("SLN"),
                               QStringLiteral("ToolButton4"), QStringLiteral("Label3"), QStringLiteral("CTPath")};
    // Starting at -1 lets the first widget lie at the very left edge. After that each left edge
    // must be beyond the right edge before it, which rules out overlaps as well as a wrong order.
    int right = -1;
    for (const QString &name : order) {
        auto *widget = bar->findChild<QWidget *>(name);
        // The pointer is tested first, so a name that is not in the bar fails with that name
        // instead of a crash.
        QVERIFY2(widget && widget->isVisible(), qPrintable(name));
        QVERIFY2(widget->geometry().left() > right, qPrintable(name));
        right = widget->geometry().right();
        QCOMPARE(widget->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(widget->font().pixelSize(), 11);
    }
    QCOMPARE(bar->findChild<QWidget *>(QStringLiteral("ToolButton2"))->width(), 8);
    QCOMPARE(bar->findChild<QWidget *>(QStringLiteral("ToolButton4"))->width(), 8);
    QCOMPARE(frame().Label1->text(), QStringLiteral("Tile Selecionado: "));
    QCOMPARE(frame().Label3->text(), QStringLiteral("Conjunto Ativo: "));
    QCOMPARE(frame().SLN->text(), QStringLiteral("0"));
    QCOMPARE(frame().SLN->width(), 21);
    QCOMPARE(frame().SLN->minimumWidth(), 21);
    QCOMPARE(frame().SLN->maximumWidth(), 21);
    QVERIFY(frame().SLN->alignment() & Qt::AlignRight);
    QCOMPARE(frame().SLN->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A three-digit number keeps the fixed width.
    frame().SB1->setValue(25);
    // The selected number is the page times ten plus the slot: 25 × 10 + 5 = 255, the widest
    // number the label is checked with.
    frame().SLClick(5);
    QCOMPARE(frame().SLN->text(), QStringLiteral("255"));
    QCOMPARE(frame().SLN->width(), 21);
    QCOMPARE(bar->height(), 20);

    // statusBar() makes a new bar when the window has none, so comparing the pointers shows that
    // the member is the bar the window really uses.
    QCOMPARE(frame().StatusBar, frame().statusBar());
    QVERIFY(frame().StatusBar->isVisible());
    QCOMPARE(frame().StatusBar->currentMessage(), QString());
}

// A set folder wider than the room left in the lower tool bar is shortened in the middle, the
// whole folder in its tool tip; the bar never moves "Conjunto Ativo" and the folder behind its
// extension button. A folder that fits, later or at a larger width, shows whole.
void TestMainWindow::setFolderShortenedInTheToolBar()
{
    startShown();
    QString longFolder = mFixture->folder() + QStringLiteral("Tiles/");
    // Six nested folders make a path too wide for the bar at 720 pixels but short enough to fit at
    // 1800, the two widths the steps switch between.
    for (int i = 1; i <= 6; ++i)
        longFolder += QString::fromUtf8("pasta de tiles número %1/").arg(i);
    // Tiles 0 to 9 are enough, since the palette stands at page 0 throughout. Both sets are
    // written beforehand, so the steps do nothing but load and resize.
    const QString longMarker = makeTileSet(longFolder, 0, 9);
    const QString shortFolder = mFixture->folder() + QStringLiteral("Tiles/curto/");
    const QString shortMarker = makeTileSet(shortFolder, 0, 9);
    QToolBar *bar = frame().ToolBar3;
    ElidedLabel *path = frame().CTPath;

    // What a tool tip request over the label shows (the tip of the step before fades first).
    auto toolTipShown = [&] {
        QToolTip::hideText();
        // The text returned on a timeout equals neither an empty string nor a folder, so the
        // comparison that follows fails and prints the reason.
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(the tool tip before stays)");
        // The help event is sent straight to the label, which avoids hovering with the pointer and
        // waiting for the tool tip delay. An empty answer means that the label offers no tip.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), path->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(path, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    auto expectPath = [&](const QString &folder, bool whole) {
        QCOMPARE(frame().tileSetFolder(), folder);
        // The tool bar lays itself out again once the label has asked for it, and the frame
        // lays out the tool bar.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(path->isVisible());
        // Works in both directions: a folder that fits must appear unshortened, and one that does
        // not fit must differ from its full text.
        QCOMPARE(path->shownText() == folder, whole);
        QVERIFY(frame().Label3->isVisible());
        QVERIFY(frame().Label3->geometry().right() < path->geometry().left());
        QVERIFY(path->geometry().right() < bar->width());
        // The name Qt itself gives to a tool bar's extension button. The button may exist without
        // being shown, so both a missing and a hidden one are accepted.
        const auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!extension || !extension->isVisible());
        if (whole) {
            QCOMPARE(toolTipShown(), QString());
            return;
        }
        const QString shown = path->shownText();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        // Twelve characters kept at either end, with the ellipsis found above, place the cut in
        // the middle and not at one end.
        QVERIFY(shown.startsWith(folder.left(12)));
        QVERIFY(shown.endsWith(folder.right(12)));
        // The shortened text has to fit the label's width, or it would be cut off a second time
        // when drawn.
        QVERIFY(path->fontMetrics().horizontalAdvance(shown) <= path->width());
        QCOMPARE(toolTipShown(), folder);
    };

    // One action and what the label must show after it. The functions capture the test's local
    // variables by reference, so steps cannot outlive the call.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QString folder;
        bool whole;
    };
    // The order matters, as each step begins with what the one before left. Widening after a
    // shortened display shows that the full folder was kept and not just its elided text, and
    // going back to the long folder shows that a short one leaves no stale width behind.
    const Step steps[] = {
        {"a long folder", [&] { loadTileSet(frame(), *mWatcher, longMarker); }, longFolder, false},
        {"the frame widened", [&] { frame().resize(1800, 520); }, longFolder, true},
        {"the frame narrowed again", [&] { frame().resize(720, 520); }, longFolder, false},
        {"a short folder after the long one", [&] { loadTileSet(frame(), *mWatcher, shortMarker); }, shortFolder, true},
        {"the long folder again", [&] { loadTileSet(frame(), *mWatcher, longMarker); }, longFolder, false},
    };
    for (const Step &step : steps) {
        step.act();
        expectPath(step.folder, step.whole);
        // A failed check inside expectPath returns from the lambda alone, so the loop has to ask
        // for the failure itself. It then names the step and stops, because later steps build on
        // this one.
        if (QTest::currentTestFailed()) {
            qWarning("at the step: %s", step.what);
            return;
        }
    }
    QVERIFY(mWatcher->boxes().isEmpty());
}

void TestMainWindow::menuBarTopEntries()
{
    startShown();
    const QList<QAction *> top = frame().menuBar()->actions();
    const QStringList captions = {QStringLiteral("&Arquivo"), QStringLiteral("&Janela"), QStringLiteral("&Tiles"),
                                  QStringLiteral("&Imagem"), QStringLiteral("Aj&uda")};
    const QList<int> groups = {1, 2, 98, 99, 99};
    const QList<QStringList> entries = {
        {QStringLiteral("FileNewItem"), QStringLiteral("FileOpenItem"), QStringLiteral("SalvarComo1"),
         QStringLiteral("N2"), QStringLiteral("FileCloseItem"), QStringLiteral("N1"), QStringLiteral("FileExitItem")},
        {QStringLiteral("WindowCascadeItem"), QStringLiteral("WindowMinimizeItem")},
        {QStringLiteral("Carregarde1")},
        {QStringLiteral("ExportarBitmap1"), QStringLiteral("DetectarColisoaPartirdePrDefinio1")},
        {QStringLiteral("HelpAboutItem")},
    };
    QCOMPARE(top.size(), captions.size());
    for (int i = 0; i < top.size(); ++i) {
        QCOMPARE(top[i]->text(), captions[i]);
        QCOMPARE(top[i]->property("groupIndex").toInt(), groups[i]);
        QVERIFY(top[i]->menu());
        // The list holds the same menu objects in the bar's order. Other tests rely on this when
        // they pick a menu by number, such as 2 for Tiles and 4 for Ajuda.
        QCOMPARE(top[i]->menu(), frame().MainMenu1.at(i));
        QStringList names;
        for (const QAction *entry : top[i]->menu()->actions()) {
            names.append(entry->objectName());
            // Of the names expected here, N1 and N2 alone begin with a capital N, and these are
            // the separators.
            QCOMPARE(entry->isSeparator(), entry->objectName().startsWith(u'N'));
        }
        QCOMPARE(names, entries[i]);
    }
}

void TestMainWindow::menuEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");        // the caption, then a tab and the shortcut shown
    QTest::addColumn<MenuIcon>("icon");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<bool>("enabledAtStart");
    // State with a tile set loaded but no layout window open. Novo and Abrir are the two entries
    // that change from disabled to enabled; those that stay disabled here are not released by a
    // tile set alone.
    QTest::addColumn<bool>("enabledAfterLoad");

    QTest::newRow("Novo") << "FileNewItem" << "&Novo\tCtrl+N" << MenuIcon::New << "Create a new file" << false
                          << true;
    QTest::newRow("Abrir") << "FileOpenItem" << "&Abrir\tCtrl+O" << MenuIcon::Open << "Open a file" << false
                           << true;
    QTest::newRow("Salvar Como") << "SalvarComo1" << "Salvar &Como..." << MenuIcon::SaveAs << "" << false << false;
    QTest::newRow("Fechar") << "FileCloseItem" << "&Fechar" << MenuIcon::Close << "Close current file" << false
                            << false;
    QTest::newRow("Sair") << "FileExitItem" << "Sai&r" << MenuIcon::Exit << "Exit application" << true << true;
    QTest::newRow("Cascata") << "WindowCascadeItem" << "&Cascata" << MenuIcon::Cascade << "Cascade" << false
                             << false;
    QTest::newRow("Minimizar Todas") << "WindowMinimizeItem" << "&Minimizar Todas" << MenuIcon::MinimizeAll
                                     << "Minimize All" << false << false;
    QTest::newRow("Carregar de") << "Carregarde1" << "&Carregar de..." << MenuIcon::LoadTileSet << "" << true
                                 << true;
    QTest::newRow("Exportar Bitmap") << "ExportarBitmap1" << "&Exportar Bitmap" << MenuIcon::ExportBitmap << ""
                                     << false << false;
    QTest::newRow("Detectar Colisão") << "DetectarColisoaPartirdePrDefinio1"
                                      << QString::fromUtf8("&Detectar Colisão a Partir de Pré-Definição")
                                      << MenuIcon::DetectCollision << "" << false << false;
    QTest::newRow("Sobre") << "HelpAboutItem" << "&Sobre..." << MenuIcon::About
                           << "Displays program information, version number, and copyright" << true << true;
}

void TestMainWindow::menuEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(MenuIcon, icon);
    QFETCH(QString, statusTip);
    QFETCH(bool, enabledAtStart);
    QFETCH(bool, enabledAfterLoad);

    startShown();
    QAction *entry = nullptr;
    // The entry is looked up by object name over the five menus, since the row does not say which
    // menu holds it; an unknown name leaves the pointer null and fails below.
    for (const QMenu *menu : frame().MainMenu1)
        for (QAction *action : menu->actions())
            if (action->objectName() == name)
                entry = action;
    QVERIFY(entry);
    // The caption alone is the entry's name to assistive tools. While its menu is open, the menu
    // shows the shortcut after a tab, as it would a caption written with one.
    QVERIFY(!entry->text().contains(u'\t'));
    auto *menu = qobject_cast<QMenu *>(entry->parent());
    QVERIFY(menu);
    menu->popup(frame().mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(menu->isVisible());
    // Has to be read while the menu is open, because the entry carries its shortcut just for that
    // time. For Novo the text becomes "&Novo", a tab and "Ctrl+N"; an entry without a key, such as
    // Sair, gets no tab.
    QString shown = entry->text();
    if (!entry->shortcut().isEmpty())
        shown += u'\t' + entry->shortcut().toString(QKeySequence::NativeText);
    menu->hide();
    QCOMPARE(shown, text);
    // Only the frame's actions carry the keys while no menu is open, so they work whichever menu
    // the bar shows, and a focused menu bar makes no second binding of them.
    QVERIFY(entry->shortcut().isEmpty());
    QCOMPARE(entry->property("imageIndex").toInt(), int(icon));
    QVERIFY(!entry->icon().isNull());
    QCOMPARE(entry->statusTip(), statusTip);
    QCOMPARE(entry->isEnabled(), enabledAtStart);

    // The same entry is asked again after the load, so the row covers both the initial state and
    // the change.
    loadSet();
    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(entry->isEnabled(), enabledAfterLoad);
}

void TestMainWindow::actionList_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortHint");
    QTest::addColumn<QString>("longHint");   // empty: the action has none
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<MenuIcon>("icon");

    // The action list in its order: the place in the list is the row's place here.
    struct Action
    {
        const char *name;
        const char *category;
        const char *caption;
        const char *shortHint;
        const char *longHint;
        QKeySequence shortcut;
        MenuIcon icon;
    };
    // An empty key sequence, equal to what shortcut() returns for an action without a key.
    const QKeySequence none;
    const Action actions[] = {
        {"FileNew1", "File", "&New", "New", "Create a new file", QKeySequence(Qt::CTRL | Qt::Key_N), MenuIcon::New},
        {"FileOpen1", "File", "&Open", "Open", "Open a file", QKeySequence(Qt::CTRL | Qt::Key_O), MenuIcon::Open},
        {"FileClose1", "File", "&Close", "Close", "Close current file", none, MenuIcon::None},
        {"FileSave1", "File", "&Save", "Save", "Save current file", QKeySequence(Qt::CTRL | Qt::Key_S),
         MenuIcon::Save},
        {"FileSaveAs1", "File", "Save &As...", "Save As", "Save current file with different name", none,
         MenuIcon::None},
        {"FileExit1", "File", "E&xit", "Exit", "Exit application", none, MenuIcon::None},
        {"EditCut1", "Edit", "Cu&t", "Cut", "Cuts the selection and puts it on the Clipboard",
         QKeySequence(Qt::CTRL | Qt::Key_X), MenuIcon::Cut},
        {"EditCopy1", "Edit", "&Copy", "Copy", "Copies the selection and puts it on the Clipboard",
         QKeySequence(Qt::CTRL | Qt::Key_C), MenuIcon::Copy},
        {"EditPaste1", "Edit", "&Paste", "Paste", "Inserts Clipboard contents", QKeySequence(Qt::CTRL | Qt::Key_V),
         MenuIcon::Paste},
        {"WindowCascade1", "Window", "&Cascade", "Cascade", "", none, MenuIcon::CascadeStaircase},
        {"WindowTileHorizontal1", "Window", "Tile &Horizontally", "Tile Horizontally", "", none,
         MenuIcon::TileHorizontally},
        {"WindowTileVertical1", "Window", "Tile &Vertically", "Tile Vertically", "", none, MenuIcon::TileVertically},
        {"WindowMinimizeAll1", "Window", "&Minimize All", "Minimize All", "", none, MenuIcon::None},
        {"WindowArrangeAll1", "Window", "&Arrange All", "Arrange All", "", none, MenuIcon::None},
        {"HelpAbout1", "Help", "&About...", "About", "Displays program information, version number, and copyright",
         none, MenuIcon::None},
    };
    int index = 0;
    for (const Action &a : actions)
        QTest::newRow(a.name) << index++ << QString::fromUtf8(a.name) << QString::fromUtf8(a.category)
                              << QString::fromUtf8(a.caption) << QString::fromUtf8(a.shortHint)
                              << QString::fromUtf8(a.longHint) << a.shortcut << a.icon;
}

void TestMainWindow::actionList()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(QString, shortHint);
    QFETCH(QString, longHint);
    QFETCH(QKeySequence, shortcut);
    QFETCH(MenuIcon, icon);

    startShown();
    // Guards the access by index and catches an action added at the end, which no row would look
    // at.
    QCOMPARE(frame().ActionList1.size(), 15);
    const QAction *action = frame().ActionList1.at(index);
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->property("category").toString(), category);
    QCOMPARE(action->text(), caption);
    // The stored hint joins both parts with a bar: "New|Create a new file" for FileNew1, but plain
    // "Cascade" for WindowCascade1, which has no long part.
    QCOMPARE(action->property("hint").toString(),
             longHint.isEmpty() ? shortHint : shortHint + u'|' + longHint);
    QCOMPARE(action->toolTip(), shortHint);
    // Without a long hint the status bar falls back to the short one, so WindowCascade1 shows
    // "Cascade" there and not an empty line.
    QCOMPARE(action->statusTip(), longHint.isEmpty() ? shortHint : longHint);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->property("imageIndex").toInt(), int(icon));
    QCOMPARE(action->icon().isNull(), icon == MenuIcon::None);
}

void TestMainWindow::highlightedEntryShowsItsLongHint_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("Novo, disabled") << 0 << "FileNewItem" << "Create a new file" << false;
    QTest::newRow("Novo") << 0 << "FileNewItem" << "Create a new file" << true;
    QTest::newRow("Sair") << 0 << "FileExitItem" << "Exit application" << true;
    QTest::newRow("Fechar, disabled") << 0 << "FileCloseItem" << "Close current file" << true;
    // Here the highlight must clear the status bar, which is a visible change because the test
    // puts a message there first.
    QTest::newRow("Carregar de, no hint") << 2 << "Carregarde1" << "" << true;
    QTest::newRow("Sobre") << 4 << "HelpAboutItem"
                           << "Displays program information, version number, and copyright" << true;
}

void TestMainWindow::highlightedEntryShowsItsLongHint()
{
    QFETCH(int, menu);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(bool, loaded);

    startShown();
    if (loaded)
        loadSet();
    QVERIFY(activate(frame()));
    // A message known to be there before makes an expected empty text meaningful: it can then come
    // only from the highlight, not from a bar that was empty all along.
    frame().StatusBar->showMessage(QStringLiteral("before"));

    // Opened from the bar, the way the user opens it, and hovered. A menu takes no notice of
    // the pointer until it has moved away from where it was when the menu opened.
    QTest::mouseMove(&frame(), frame().rect().center());
    QMenu *popup = frame().MainMenu1.at(menu);
    // Setting the bar's active action opens its menu, so the highlight and the closing run through
    // the menu bar as in normal use and not through a free-standing popup.
    frame().menuBar()->setActiveAction(popup->menuAction());
    QTRY_VERIFY(popup->isVisible());
    auto *action = popup->findChild<QAction *>(entry);
    QVERIFY(action);
    QTest::mouseMove(popup, popup->actionGeometry(action).center());
    // The status text is compared only after the hover has taken effect, since the pointer event
    // may be handled later than the call that sends it.
    QTRY_COMPARE(popup->activeAction(), action);
    QCOMPARE(frame().StatusBar->currentMessage(), message);

    // Once the menu is gone the status bar is empty again.
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(frame().StatusBar->currentMessage(), QString());
}

void TestMainWindow::keyboardWalksTheDisabledEntriesWithTheirHints()
{
    startShown();
    QVERIFY(activate(frame()));
    QMenu *arquivo = frame().MainMenu1.first();
    frame().menuBar()->setActiveAction(arquivo->menuAction());
    QTRY_VERIFY(arquivo->isVisible());

    // The entries in the order the Down key should visit them. The separators N2 and N1 are left
    // out because the keys pass over them, while disabled entries are visited and still give their
    // hints.
    const QList<QPair<QAction *, QString>> walk = {
        {frame().FileNewItem, QStringLiteral("Create a new file")},
        {frame().FileOpenItem, QStringLiteral("Open a file")},
        {frame().SalvarComo1, QString()},
        {frame().FileCloseItem, QStringLiteral("Close current file")},
        {frame().FileExitItem, QStringLiteral("Exit application")},
    };
    // Whether a menu opens with its first entry highlighted can vary, so Down is pressed only if
    // it is not; the first round of the loop then confirms the starting point.
    if (arquivo->activeAction() != walk.first().first)
        QTest::keyClick(arquivo, Qt::Key_Down);
    for (const auto &[entry, hint] : walk) {
        QCOMPARE(arquivo->activeAction(), entry);
        QCOMPARE(frame().StatusBar->currentMessage(), hint);
        QTest::keyClick(arquivo, Qt::Key_Down);
    }

    // Enter on a highlighted disabled entry runs nothing.
    arquivo->setActiveAction(frame().FileNewItem);
    QTest::keyClick(arquivo, Qt::Key_Return);
    QVERIFY(frame().ClientArea->subWindowList().isEmpty());
    QVERIFY(mWatcher->boxes().isEmpty());
    arquivo->close();
}

void TestMainWindow::shortcutsWaitForTheFirstTileSet()
{
    startShown();
    QVERIFY(activate(frame()));

    QTest::keyClick(&frame(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&frame(), Qt::Key_O, Qt::ControlModifier);
    // Gives anything the two keys might have queued a chance to happen, so that the checks for "no
    // window, no dialog, no box" are not made too early.
    QCoreApplication::processEvents();
    QVERIFY(frame().ClientArea->subWindowList().isEmpty());
    QVERIFY(mWatcher->fileDialogs().isEmpty());
    QVERIFY(mWatcher->boxes().isEmpty());

    loadSet();
    // The one dialog is that of loadSet() itself. The Ctrl+O pressed before the load has added
    // none.
    QCOMPARE(mWatcher->fileDialogs().size(), 1);
    // The load dialog took the activation away, and the shortcuts need the frame to be the active
    // window again.
    QVERIFY(activate(frame()));

    QTest::keyClick(&frame(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(frame().ClientArea->subWindowList().size(), 1);
    TMDIChild *child = frame().activeLayoutWindow();
    QVERIFY(child);
    QCOMPARE(child->windowTitle(), QStringLiteral("NONAME1"));
    // Tells which command ran: Ctrl+N leaves Fresh here and Ctrl+O, further down, FromText. The
    // cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(mFixture->program().state.LayoutSource, qint32(Fresh));
    // The cells are loaded after the window has appeared, so the flag is waited for before the
    // next key is sent.
    QTRY_COMPARE(mFixture->program().state.CellsLoaded, 1);

    // Still the frame's keys while the layout window and its menu are active.
    QCOMPARE(frame().menuBar()->actions().first(), child->MainMenu1.first()->menuAction());
    // The answer has to be planned before the key, because the file dialog is modal and runs
    // inside the keyClick() call.
    mWatcher->planCancel();
    // The key goes to the widget with the focus, as typed keys do, so this also shows that the
    // layout window does not swallow it. The frame stands in when no widget has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &frame(), Qt::Key_O,
                    Qt::ControlModifier);
    QCOMPARE(mWatcher->fileDialogs().size(), 2);
    QCOMPARE(mWatcher->fileDialogs().at(1).directory, mFixture->folder() + QStringLiteral("Docs"));
    // The source is set before the dialog is answered: it has changed although the dialog was
    // cancelled, while the number of layout windows has not.
    QCOMPARE(mFixture->program().state.LayoutSource, qint32(FromText));
    QCOMPARE(frame().ClientArea->subWindowList().size(), 1);
    QVERIFY(mWatcher->boxes().isEmpty());
}

void TestMainWindow::exitEndsTheProgramWithLayoutWindowsOpen()
{
    startShown();
    loadSet();
    for (int i = 0; i < 3; ++i)
        frame().FileNew1Execute();
    QCOMPARE(frame().layoutWindows().size(), 3);
    QTRY_COMPARE(mFixture->program().state.CellsLoaded, 1);

    // Sair from the frame's menu inside the running message loop: the loop must end by itself.
    QTimer::singleShot(0, frame().FileExitItem, &QAction::trigger);
    // Ends the loop with code 1 after five seconds if the exit does not, so that a program that
    // fails to quit gives a wrong result instead of a hanging test.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    const int result = QApplication::exec();
    guard.stop();

    QCOMPARE(result, 0);
    QVERIFY(!frame().isVisible());
    QVERIFY(mWatcher->boxes().isEmpty());
    // Still the single dialog of the tile set: closing three open layouts has asked for no file
    // name.
    QCOMPARE(mWatcher->fileDialogs().size(), 1);
}

void TestMainWindow::boxesSpeakOneLanguage_data()
{
    QTest::addColumn<int>("kind");         // what 0.bmp of the set is: S_IFIFO, S_IFDIR, 0 for missing
    QTest::addColumn<QString>("reason");   // the box's text after the path

    // The program's own reason, one the C library gives in English (Qt passes it through), and
    // one Qt's translation already gave in Portuguese.
    QTest::newRow("named pipe") << int(S_IFIFO) << QString::fromUtf8("Não é um arquivo comum (é um pipe nomeado)");
    QTest::newRow("folder") << int(S_IFDIR) << QString::fromUtf8("É uma pasta.");
    QTest::newRow("missing") << 0 << QString::fromUtf8("Não existe o arquivo ou pasta.");
}

void TestMainWindow::boxesSpeakOneLanguage()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    // Part of the expected texts comes from Qt's own Portuguese translation, which is a separate
    // package; without it they would be in English and the test would fail for no reason of the
    // program's.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm")))
        QSKIP("qtbase_pt_BR.qm is not installed (qt6-translations-l10n)");

    // Made before the start, so the windows and messages are created under this language, and kept
    // to the end, where the default locale is checked to be pt_BR.
    const ProgramLanguage language;
    startShown();
    const QString folder = mFixture->folder() + QString::fromUtf8("Tiles/conjunto é/");
    // The set begins at tile 1, which leaves the name 0.bmp free for the pipe, the folder or
    // nothing at all. The marker file exists, so the load gets as far as the first picture and
    // fails there.
    const QString marker = makeTileSet(folder, 1, 40);
    const QString picture = folder + QStringLiteral("0.bmp");
    if (kind == S_IFIFO)
        QCOMPARE(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
    else if (kind == S_IFDIR)
        QVERIFY(QDir().mkdir(picture));
    loadTileSet(frame(), *mWatcher, marker);

    QCOMPARE(mWatcher->boxes().size(), 1);
    // One box with the path in the fixed English frame and the reason in Portuguese after it.
    QCOMPARE(mWatcher->boxes().first().text, QStringLiteral("Cannot open file \"%1\". ").arg(picture) + reason);
    QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
}

void TestMainWindow::fileDialogsShowPortugueseTypesAndDates()
{
    // The watcher would otherwise answer the dialog before its list could be read. cleanup()
    // accepts the null pointer.
    mWatcher.reset();   // this test answers the dialog itself
    const quadrivo::PrivateSettingsFolder settings;   // Qt's dialog writes its history
    const ProgramLanguage language;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("subpasta")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notas.Q8K")), "x\r\n"));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("notas.Q8K"))).lastModified();

    // The detail view of the real dialog, once both entries are listed.
    QString folderType, fileType, fileDate;
    QElapsedTimer clock;
    clock.start();
    // execute() does not return until the dialog is closed, so the dialog has to be read from
    // within its own event loop. The timer looks every 20 milliseconds, as the folder's entries
    // arrive in the background.
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The name Qt gives to the detail view of its own file dialog. While another modal window
        // or none is active the pointer is null, and the next tick tries again.
        auto *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        if (!view || !dialog->isVisible())
            return;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex name = view->model()->index(row, 0, root);

            if (name.data().toString() == QStringLiteral("subpasta")) {
                folderType = name.siblingAtColumn(2).data().toString();
            } else if (name.data().toString() == QStringLiteral("notas.Q8K")) {
                fileType = name.siblingAtColumn(2).data().toString();
                // Taken from what the delegate paints and not from the model, because the date's
                // format in the user's language is decided at that point. Column 2 holds the type
                // and column 3 the date.
                fileDate = shownText(*view, name.siblingAtColumn(3));
            }
        }
        // fileType needs no test of its own, being read just before fileDate. The time limit
        // closes the dialog even if an entry never appears, and the comparisons then fail on empty
        // texts. The queued call lets this function return before the dialog closes.
        if ((!folderType.isEmpty() && !fileDate.isEmpty()) || clock.elapsed() > 5000)
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    timer.start();
    FileDialog dialog(FileDialog::Open, QStringLiteral("Quadrivo v. 8.0 (*.Q8K)|*.Q8K"), QStringLiteral(".Q8K"));
    dialog.setInitialDir(dir.path());
    // A rejected dialog returns false. The call also keeps the local variables captured by the
    // timer alive for as long as the dialog runs.
    QVERIFY(!dialog.execute(nullptr));

    QCOMPARE(folderType, QStringLiteral("Pasta"));
    // The layout type's name comes from the desktop's file types, in the default locale's language.
    QCOMPARE(fileType, QMimeDatabase().mimeTypeForFile(dir.filePath(QStringLiteral("notas.Q8K"))).comment());
    QCOMPARE(fileDate, QLocale(QLocale::Portuguese, QLocale::Brazil).toString(modified, QLocale::ShortFormat));
    // Makes sure that the two locales really write this date differently; if they agreed, the
    // comparison above would prove nothing about the language.
    QVERIFY(fileDate != QLocale::c().toString(modified, QLocale::ShortFormat));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
