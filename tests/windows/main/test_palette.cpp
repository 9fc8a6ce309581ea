/*
 * Drives the frame's ten-slot tile palette through its widgets: loading a tile set from the
 * dialog, paging with the scroll bar, selecting by mouse, key or accessible action, and what stays
 * on screen when a picture is missing or a folder is refused. A typical test writes numbered
 * bitmaps into the fixture's folder, lets the watcher answer the dialog, acts on the frame, then
 * compares slot colours, texts and program state. Colours tell tiles and sets apart, since each
 * set is written in a numbered variant. init builds a new watcher and fixture for every run, the
 * test itself calls startFrame, and cleanup drops both and looks for leftover windows.
 */
#include <QAbstractSlider>
#include <QAccessible>
#include <QMouseEvent>
#include <QApplication>
#include <QSignalSpy>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "support/dialogfilters.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/palette.h"
#include "framedriver.h"
#include "platform/boxes.h"
#include "support/appfolder.h"
#include "support/toplevelwindows.h"
#include "windows/layout/tmdichild.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

// The whole filter string as the frame's dialog component holds it; its parts are separated by
// '|', and the tests cut out the part the real dialog shows.
const QString tileSetFilter = expectedTileSetFilter();

// Expected colours for slots that all look alike. The default count is the ten slots of a page;
// with an invalid QColor it stands for slots that show no picture, as in repeated(QColor(), 4) for
// the end of the last page.
QList<QColor> repeated(const QColor &colour, int count = 10)
{
    return QList<QColor>(count, colour);
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, running it once per row. The helpers further down are plain private methods so that
// they are not run as tests.
class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadShowsTilesZeroToNine();
    void cancelChangesNothing();
    void selectSlot_data();
    void selectSlot();
    void loadWhileOnPageSeven();
    void pageFollowsTheScrollBar_data();
    void pageFollowsTheScrollBar();
    void setMissingATileLoadsUpToIt_data();
    void setMissingATileLoadsUpToIt();
    void lastPageStopsAtTile256();
    void failedPageEmptiesTheSlotsFromTheFailingOne_data();
    void failedPageEmptiesTheSlotsFromTheFailingOne();
    void failedArrowPressStepsOnce();
    void dragPassesEveryPage_data();
    void dragPassesEveryPage();
    void secondSetReplacesTheFirst();
    void folderWithLineBreakIsRefused_data();
    void folderWithLineBreakIsRefused();
    void tabGoesFromTheScrollBarToTheSlots();
    void arrowKeysMoveAndPage_data();
    void arrowKeysMoveAndPage();
    void keysAndPressActionSelectAsAClick_data();
    void keysAndPressActionSelectAsAClick();
    void focusFrameOnlyWhileFocused();

private:
    // A fixture started with its frame shown, a watcher answering its dialogs and boxes.
    void startFrame();
    // Valid only between init and cleanup, as it reads through mFixture.
    TPrincipal &frame() { return mFixture->principal(); }
    // The trailing slash matters: tests append names such as "5.bmp" directly to the result and
    // compare it unchanged with the path label.
    QString setFolder(const QString &name) const
    {
        return mFixture->folder() + QStringLiteral("Tiles/") + name + u'/';
    }
    // The colour a slot has before any tile set is loaded. It is read from the fixture's own copy
    // of the picture, so the tests hold no fixed colour that a new picture would make wrong.
    QColor placeholderColour() const
    {
        return QImage(mFixture->folder() + QStringLiteral("System/0.bmp")).pixelColor(0, 0);
    }

    // The current folder before the first test. It is process-wide state that the dialogs change,
    // so cleanup puts it back after every run.
    QString mStartFolder;
    // Remembers the top-level windows that exist before the first test, so that cleanup can tell
    // them from windows a test left behind.
    testsupport::TopLevelWindows mWindows;
    // Both objects are made anew for every data row, so that no selection, page, loaded set or
    // recorded box carries over to the next one.
    std::unique_ptr<ProgramFixture> mFixture;
    std::unique_ptr<ModalWatcher> mWatcher;
};

// Runs once before all tests. The windows are remembered here, before any fixture exists, so no
// frame can be counted among those that were there from the start.
void TestPalette::initTestCase()
{
    mWindows.remember();
    mStartFolder = QDir::currentPath();
    // Without this picture placeholderColour would have nothing to read, so the run stops here
    // rather than failing later in the colour comparisons.
    QVERIFY(QFile::exists(testsupport::builtAppFolder() + QStringLiteral("/System/0.bmp")));
}

// The watcher comes first so that it is already in place for any box shown while the fixture is
// being built.
void TestPalette::init()
{
    mWatcher = std::make_unique<ModalWatcher>();
    mFixture = std::make_unique<ProgramFixture>();
    QVERIFY(mFixture->isValid());
}

// Undoes init in reverse order: the fixture goes while the watcher still lives, so a box raised
// during the frame's teardown would still meet it. The window check polls, because windows may be
// deleted only once the event loop runs.
void TestPalette::cleanup()
{
    mFixture.reset();
    mWatcher.reset();
    // The dialogs move the current folder into the fixture, which is gone now.
    QDir::setCurrent(mStartFolder);
    // Everything the test made is gone with it: no window of its own outlives it.
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

// Kept apart from init so that a test can prepare things before the frame exists, as those calling
// ImageControl::installAccessibility do. The last check makes every later box count start from
// zero.
void TestPalette::startFrame()
{
    mFixture->start();
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    QVERIFY(mWatcher->boxes().isEmpty());
}

// A load shows tiles 0 to 9, names the folder, enables Novo and Abrir in both places, and leaves
// page and selection alone. A second, cancelled dialog must then leave all of that as it was.
void TestPalette::loadShowsTilesZeroToNine()
{
    startFrame();
    const QString folder = setFolder(QString::fromUtf8("conjunto ação"));
    const QString marker = makeTileSet(folder);
    frame().SLClick(3);   // a selection made before the load stays
    QCOMPARE(frame().SLN->text(), QStringLiteral("3"));

    loadTileSet(frame(), *mWatcher, marker);

    QCOMPARE(mWatcher->fileDialogs().size(), 1);
    // What the dialog really showed, recorded by the watcher, is checked beside the component's
    // own properties, since a right filter in the component says nothing about the dialog built
    // from it.
    const ModalWatcher::SeenFileDialog &seen = mWatcher->fileDialogs().first();
    QCOMPARE(frame().OpenDialog1.filter(), tileSetFilter);
    // The dialog gets only the part before the first '|', the label, and as a single entry.
    QCOMPARE(seen.nameFilters, QStringList{tileSetFilter.section(u'|', 0, 0)});
    QCOMPARE(seen.defaultSuffix, QStringLiteral("Q8S"));
    QCOMPARE(seen.directory, mFixture->folder() + QStringLiteral("Tiles"));
    QCOMPARE(seen.prefilledName, QString());

    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(slotColours(frame()), tileColours(0, 0));
    QCOMPARE(frame().CTPath->text(), folder);
    QCOMPARE(frame().tileSetFolder(), folder);
    QCOMPARE(frame().OpenDialog1.fileName(), marker);
    QVERIFY(frame().FileNew1->isEnabled());
    QVERIFY(frame().FileOpen1->isEnabled());
    QVERIFY(frame().FileNewItem->isEnabled());
    QVERIFY(frame().FileOpenItem->isEnabled());
    // The bar was at page 0 already; loadWhileOnPageSeven covers a load on another page.
    QCOMPARE(frame().SB1->value(), 0);
    QCOMPARE(mFixture->program().state.SelectedSlot, 3);
    QCOMPARE(mFixture->program().state.SelectedTile, 3);
    QCOMPARE(frame().SLN->text(), QStringLiteral("3"));

    // The next time the dialog offers the marker chosen last; cancelling it changes nothing.
    frame().SB1->setValue(2);
    // The answer must be planned before the click: the dialog is modal, so Carregarde1Click
    // returns only once it is closed.
    mWatcher->planCancel();
    frame().Carregarde1Click();
    QCOMPARE(mWatcher->fileDialogs().size(), 2);
    const ModalWatcher::SeenFileDialog &again = mWatcher->fileDialogs().at(1);
    // Directory and name are recorded apart, so they are joined again to compare with the marker's
    // full path.
    QCOMPARE(QDir(again.directory).filePath(again.prefilledName), marker);
    QCOMPARE(frame().OpenDialog1.fileName(), marker);
    // Page 2 begins at tile 2 * 10 = 20. These pictures come from the page change just before, so
    // the cancelled dialog has not put page 0 back.
    QCOMPARE(slotColours(frame()), tileColours(20, 0));
    QCOMPARE(frame().CTPath->text(), folder);
    QCOMPARE(frame().SB1->value(), 2);
    QVERIFY(mWatcher->boxes().isEmpty());
}

// With no set loaded, a cancelled dialog leaves the placeholders, the not-loaded text and the
// disabled actions. Page 4 and slot 1 are chosen first, so the selection to keep is tile 4 * 10 +
// 1 = 41 and not a starting value.
void TestPalette::cancelChangesNothing()
{
    startFrame();
    // The set is there on disk, so only the cancelling keeps it from being loaded.
    makeTileSet(setFolder(QStringLiteral("set")));
    frame().SB1->setValue(4);
    frame().SLClick(1);

    mWatcher->planCancel();
    frame().Carregarde1Click();

    QCOMPARE(mWatcher->fileDialogs().size(), 1);
    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(slotColours(frame()), repeated(placeholderColour()));
    QCOMPARE(frame().CTPath->text(), TPrincipal::notLoadedMarker());
    QCOMPARE(frame().OpenDialog1.fileName(), QString());
    QVERIFY(!frame().FileNewItem->isEnabled());
    QVERIFY(!frame().FileOpenItem->isEnabled());
    QCOMPARE(frame().SB1->value(), 4);
    QCOMPARE(mFixture->program().state.SelectedTile, 41);
    QCOMPARE(frame().SLN->text(), QStringLiteral("41"));
}

// The selected tile is page * 10 + slot as long as that is at most 255. Page 25, slot 5 gives 255,
// the last tile; slot 6 would give 256, so both the tile and the slot go back to 0.
void TestPalette::selectSlot_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("selectedTile");
    QTest::addColumn<int>("selectedSlot");

    QTest::newRow("page 0, slot 0") << 0 << 0 << 0 << 0;
    QTest::newRow("page 0, slot 5") << 0 << 5 << 5 << 5;
    QTest::newRow("page 0, slot 6") << 0 << 6 << 6 << 6;
    QTest::newRow("page 0, slot 9") << 0 << 9 << 9 << 9;
    QTest::newRow("page 3, slot 0") << 3 << 0 << 30 << 0;
    QTest::newRow("page 3, slot 4") << 3 << 4 << 34 << 4;
    QTest::newRow("page 3, slot 5") << 3 << 5 << 35 << 5;
    QTest::newRow("page 3, slot 6") << 3 << 6 << 36 << 6;
    QTest::newRow("page 3, slot 9") << 3 << 9 << 39 << 9;
    QTest::newRow("page 25, slot 0") << 25 << 0 << 250 << 0;
    QTest::newRow("page 25, slot 5") << 25 << 5 << 255 << 5;
    QTest::newRow("page 25, slot 6 resets") << 25 << 6 << 0 << 0;
    QTest::newRow("page 25, slot 9 resets") << 25 << 9 << 0 << 0;
}

// Without a tile set: moving the scroll bar changes only the page, and a click still selects by
// page and slot.
void TestPalette::selectSlot()
{
    QFETCH(int, page);
    QFETCH(int, slot);
    QFETCH(int, selectedTile);
    QFETCH(int, selectedSlot);

    startFrame();
    // Neither value is expected by any row, so a click that changed nothing would fail even in the
    // rows that expect 0 and 0.
    mFixture->program().state.SelectedSlot = 7;
    mFixture->program().state.SelectedTile = 77;
    frame().SB1->setValue(page);
    QCOMPARE(slotColours(frame()), repeated(placeholderColour()));

    // A real mouse event, unlike the direct SLClick of other tests, so the way from the slot's
    // widget to the selection is covered too.
    QTest::mouseClick(frame().SL[slot], Qt::LeftButton, {}, QPoint(32, 32));

    QCOMPARE(mFixture->program().state.SelectedTile, selectedTile);
    QCOMPARE(mFixture->program().state.SelectedSlot, selectedSlot);
    QCOMPARE(frame().SLN->text(), QString::number(selectedTile));
    QCOMPARE(frame().SB1->value(), page);
    QCOMPARE(frame().CTPath->text(), TPrincipal::notLoadedMarker());
    QVERIFY(mWatcher->boxes().isEmpty());
}

// After a load the pictures and the bar disagree: the slots show tiles 0 to 9 while the bar stays
// on page 7. Selection follows the bar, so slot 2 gives 7 * 10 + 2 = 72 although it shows tile 2.
// The next page change brings the two together again.
void TestPalette::loadWhileOnPageSeven()
{
    startFrame();
    const QString marker = makeTileSet(setFolder(QStringLiteral("set")));
    frame().SB1->setValue(7);

    loadTileSet(frame(), *mWatcher, marker);
    QCOMPARE(slotColours(frame()), tileColours(0, 0));
    QCOMPARE(frame().SB1->value(), 7);

    QTest::mouseClick(frame().SL[2], Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(mFixture->program().state.SelectedTile, 72);
    QCOMPARE(frame().SLN->text(), QStringLiteral("72"));

    frame().SB1->setValue(8);
    QCOMPARE(slotColours(frame()), tileColours(80, 0));
    QCOMPARE(mFixture->program().state.SelectedTile, 72);   // a page change keeps the selection
    QCOMPARE(frame().SLN->text(), QStringLiteral("72"));
    QVERIFY(mWatcher->boxes().isEmpty());
}

// Each row names a way to move the bar, and the test's if chain turns the name into an action. A
// name without a branch of its own is taken as a key, and an unknown key as Left.
void TestPalette::pageFollowsTheScrollBar_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("to");

    QTest::newRow("arrow") << 0 << "arrow" << 1;
    QTest::newRow("trough") << 5 << "trough back" << 4;
    QTest::newRow("Home key") << 3 << "Home" << 0;
    QTest::newRow("End key") << 0 << "End" << 25;
    QTest::newRow("Right key") << 3 << "Right" << 4;
    QTest::newRow("Left key") << 3 << "Left" << 2;
    QTest::newRow("same position") << 2 << "same" << 2;
}

// Tells a page that was read again from one that was not by rewriting its pictures in variant 1
// after the first page is shown. A move to another page must show variant 1; setting the same
// position must still show variant 0, because the bar reports no change.
void TestPalette::pageFollowsTheScrollBar()
{
    QFETCH(int, from);
    QFETCH(QString, move);
    QFETCH(int, to);

    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    loadTileSet(frame(), *mWatcher, makeTileSet(folder));
    frame().SB1->setValue(from);
    QCOMPARE(slotColours(frame()), tileColours(10 * from, 0));
    // Changed pictures on disk show only when the page is loaded again.
    makeTileSet(folder, 10 * to, qMin(10 * to + 9, 255), 1);
    // The last page has six tiles; the first missing picture ends its load.
    const int shown = to == kLastPage ? 6 : 10;

    QScrollBar *bar = frame().SB1;
    if (move == QLatin1String("arrow")) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (move == QLatin1String("trough back")) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (move == QLatin1String("same")) {
        // QScrollBar emits valueChanged only for a new value, so no page is loaded here.
        bar->setValue(from);
    } else {
        // Focus comes first because the key events are meant for the bar as a user would reach it.
        bar->setFocus();
        const Qt::Key key = move == QLatin1String("Home")  ? Qt::Key_Home
                          : move == QLatin1String("End")   ? Qt::Key_End
                          : move == QLatin1String("Right") ? Qt::Key_Right
                                                            : Qt::Key_Left;
        QTest::keyClick(bar, key);
    }

    QCOMPARE(bar->value(), to);
    // For End, to is 25 and shown is 6, so tiles 250 to 255 are compared and the four slots after
    // them are left to lastPageStopsAtTile256.
    QCOMPARE(slotColours(frame()).mid(0, shown), tileColours(10 * to, to == from ? 0 : 1, shown));
    // Only the last page gives a box, for the missing 256.bmp.
    QCOMPARE(mWatcher->boxes().size(), shown == 10 ? 0 : 1);
}

// The two rows differ in what a failed load leaves behind: placeholders and disabled actions, or
// the earlier set's pictures and enabled ones.
void TestPalette::setMissingATileLoadsUpToIt_data()
{
    QTest::addColumn<bool>("setBefore");
    QTest::newRow("no set loaded before") << false;
    QTest::newRow("after a complete set") << true;
}

// A load that meets a missing tile keeps what it has read so far: slots 0 to 4 change, slots 5 to
// 9 keep their old pictures, and the path label and the actions stay as they were. The dialog's
// file name does move on to the new set, which decides what later page changes read.
void TestPalette::setMissingATileLoadsUpToIt()
{
    QFETCH(bool, setBefore);

    startFrame();
    const QString first = setFolder(QStringLiteral("primeiro"));
    const QString firstMarker = makeTileSet(first);
    const QString gappy = setFolder(QString::fromUtf8("sem o cinco é"));
    makeTileSet(gappy, 0, 4, 1);
    // Two calls fill the same folder around the gap, 0 to 4 and 6 to 255, which leaves out just
    // 5.bmp. Only the marker of the second call is loaded.
    const QString gappyMarker = makeTileSet(gappy, 6, 255, 1, QStringLiteral("outro.Q1S"));
    if (setBefore)
        loadTileSet(frame(), *mWatcher, firstMarker);
    // Taken after the optional first load, so it holds either ten placeholders or tiles 0 to 9 of
    // the first set.
    const QList<QColor> before = slotColours(frame());
    const QString pathBefore = frame().CTPath->text();

    loadTileSet(frame(), *mWatcher, gappyMarker);

    QCOMPARE(mWatcher->boxes().size(), 1);
    const SeenBox &box = mWatcher->boxes().first();
    QCOMPARE(box.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(box.text, cannotOpenMissing(gappy + QStringLiteral("5.bmp")));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(slotColours(frame()), tileColours(0, 1, 5) + before.mid(5));
    QCOMPARE(frame().CTPath->text(), pathBefore);
    QCOMPARE(frame().FileNewItem->isEnabled(), setBefore);
    QCOMPARE(frame().FileOpenItem->isEnabled(), setBefore);
    QCOMPARE(frame().OpenDialog1.fileName(), gappyMarker);

    // Page changes read the dialog's folder, but only once a set has been loaded at all.
    frame().SB1->setValue(1);
    // The count is still the one box of the load. With a set loaded before, page 1 reads tiles 10
    // to 19 from the gappy folder, hence variant 1, while the label goes on naming the first
    // folder; without one, the page change reads nothing.
    QCOMPARE(mWatcher->boxes().size(), 1);
    if (setBefore)
        QCOMPARE(slotColours(frame()), tileColours(10, 1));
    else
        QCOMPARE(slotColours(frame()), tileColours(0, 1, 5) + before.mid(5));
    QCOMPARE(frame().CTPath->text(), pathBefore);
}

void TestPalette::lastPageStopsAtTile256()
{
    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    loadTileSet(frame(), *mWatcher, makeTileSet(folder));

    frame().SB1->setValue(25);

    QCOMPARE(mWatcher->boxes().size(), 1);
    QCOMPARE(mWatcher->boxes().first().text, cannotOpenMissing(folder + QStringLiteral("256.bmp")));
    // Slots 6 to 9 select tile 0 there: they show nothing rather than the tiles of page 0.
    QCOMPARE(slotColours(frame()), tileColours(250, 0, 6) + repeated(QColor(), 4));
    QCOMPARE(frame().SB1->value(), 25);
}

// The rows put the failing picture in the middle, at the start and at the end of its page, leaving
// four, none and nine slots filled.
void TestPalette::failedPageEmptiesTheSlotsFromTheFailingOne_data()
{
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<int>("failing");   // the tile whose picture cannot be read
    QTest::addColumn<bool>("missing");  // missing, or there but not a bitmap

    QTest::newRow("page 0 after page 1, tile 4 missing") << 1 << 0 << 4 << true;
    QTest::newRow("page 2 after page 3, its first tile missing") << 3 << 2 << 20 << true;
    QTest::newRow("page 6 after page 5, its last tile not a bitmap") << 5 << 6 << 69 << false;
}

// The load stops at the failing picture with one box; that slot and the later ones show no
// picture, never one of the page before. The next page loads whole again.
void TestPalette::failedPageEmptiesTheSlotsFromTheFailingOne()
{
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(int, failing);
    QFETCH(bool, missing);

    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    loadTileSet(frame(), *mWatcher, makeTileSet(folder));
    frame().SB1->setValue(fromPage);
    QCOMPARE(slotColours(frame()), tileColours(10 * fromPage, 0));
    const QString broken = folder + QString::number(failing) + QStringLiteral(".bmp");
    // The picture is broken only after the set is loaded: the first row breaks tile 4, which the
    // load itself reads, and the load would then fail before the page change under test.
    QFile::remove(broken);
    if (!missing) {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file begins with a bitmap's two letters but holds nothing usable after them, so it
        // gives the "not valid" text instead of the one for a missing file.
        file.write("BM not a bitmap");
    }

    frame().SB1->setValue(toPage);

    QCOMPARE(mWatcher->boxes().size(), 1);
    QCOMPARE(mWatcher->boxes().first().text,
             missing ? cannotOpenMissing(broken) : errorBoxText(QStringLiteral("Bitmap image is not valid")));
    // The number of tiles before the failing one on its page: 69 - 10 * 6 = 9, so nine pictures
    // are expected and then one empty slot. Unlike a failed load, a failed page does not keep the
    // old pictures.
    const int loaded = failing - 10 * toPage;
    QCOMPARE(slotColours(frame()), tileColours(10 * toPage, 0, loaded) + repeated(QColor(), 10 - loaded));
    QCOMPARE(frame().SB1->value(), toPage);

    // Two pages on, where every picture is intact: from page 6 to page 8, which begins at 10 * 6 +
    // 20 = 80. No new box may come.
    frame().SB1->setValue(toPage + 2);
    QCOMPARE(slotColours(frame()), tileColours(10 * toPage + 20, 0));
    QCOMPARE(mWatcher->boxes().size(), 1);
}

void TestPalette::failedArrowPressStepsOnce()
{
    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    // Leaves out tiles 10 to 19, so the set loads without a box and page 1 fails at its first
    // picture.
    makeTileSet(folder, 0, 9);
    loadTileSet(frame(), *mWatcher, makeTileSet(folder, 20, 255));

    // The error box of page 1 takes the mouse release: the held arrow must not go on stepping
    // once the box is closed.
    QScrollBar *bar = frame().SB1;
    // The arrow button is taken as a square as wide as the bar is high, so half a height in from
    // the right end is its centre.
    const QPoint rightArrow(bar->width() - bar->height() / 2, bar->height() / 2);
    // Only a press is sent, with no release after it, just as when the box swallows the release.
    // The box is already closed by the watcher when this call returns.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, rightArrow);
    QCOMPARE(mWatcher->boxes().size(), 1);
    QTest::qWait(800);   // well past the arrow's auto-repeat delay

    // One step from page 0 and no more: had the arrow gone on repeating, the bar would have
    // reached page 2 or beyond by now.
    QCOMPARE(bar->value(), 1);
    QCOMPARE(mWatcher->boxes().size(), 1);
    QVERIFY(!bar->isSliderDown());
}

void TestPalette::dragPassesEveryPage_data()
{
    QTest::addColumn<int>("missingPage");   // -1: every picture is there
    QTest::newRow("every page there") << -1;
    QTest::newRow("page 7 missing ends the drag there") << 7;
}

// A single jump of the pointer must still load the pages one by one, so valueChanged is expected
// for 1, 2, 3 and so on up to the last. If a page fails on the way, the drag ends there: with page
// 7 missing, the bar stays on 7 after one box.
void TestPalette::dragPassesEveryPage()
{
    QFETCH(int, missingPage);

    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    if (missingPage < 0) {
        // Tiles up to 259 fill all ten slots of page 25, so this drag can reach the end without
        // the box a set of 256 tiles would give.
        loadTileSet(frame(), *mWatcher, makeTileSet(folder, 0, 259));
    } else {
        // For page 7 the first call writes tiles 0 to 69 and the second 80 to 259, so that 70.bmp
        // is the first picture not found.
        makeTileSet(folder, 0, 10 * missingPage - 1);
        loadTileSet(frame(), *mWatcher, makeTileSet(folder, 10 * missingPage + 10, 259));
    }
    QScrollBar *bar = frame().SB1;
    // Set up after the load and before the press, so that it records the drag's changes and
    // nothing else.
    QSignalSpy pages(bar, &QScrollBar::valueChanged);

    // One jump of the pointer from the thumb at page 0 to past the bar's right end.
    const QPoint thumb(bar->height() + 6, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    // Shows that the press really took hold of the thumb; a press on the trough or the arrow would
    // move the bar in another way.
    QVERIFY(bar->isSliderDown());
    const QPointF beyond(bar->width() + 40, thumb.y());
    // Built by hand so that it says the left button is held while the pointer lies 40 pixels
    // beyond the bar's end.
    QMouseEvent move(QEvent::MouseMove, beyond, bar->mapToGlobal(beyond), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 1, thumb.y()));

    const int last = missingPage < 0 ? kLastPage : missingPage;
    QList<int> passed;
    for (const QList<QVariant> &change : pages)
        passed.append(change.first().toInt());
    QList<int> expected;
    // Starts at 1, as the bar is on page 0 already and reports no change for it.
    for (int page = 1; page <= last; ++page)
        expected.append(page);
    QCOMPARE(passed, expected);
    QCOMPARE(bar->value(), last);
    QVERIFY(!bar->isSliderDown());
    if (missingPage < 0) {
        QCOMPARE(slotColours(frame()).mid(0, 6), tileColours(250, 0, 6));
        QVERIFY(mWatcher->boxes().isEmpty());
    } else {
        QCOMPARE(mWatcher->boxes().size(), 1);
        QCOMPARE(mWatcher->boxes().first().text,
                 cannotOpenMissing(folder + QString::number(10 * missingPage) + QStringLiteral(".bmp")));
    }
}

// A second load swaps the palette's pictures and the folder that later clicks use, but keeps page
// 3 and the selected tile 34. A layout window made earlier is not rewritten: only the cell that is
// clicked takes a path from the new set.
void TestPalette::secondSetReplacesTheFirst()
{
    startFrame();
    const QString first = setFolder(QStringLiteral("um"));
    const QString second = setFolder(QString::fromUtf8("dois ñ"));
    const QString firstMarker = makeTileSet(first, 0, 255, 0);
    const QString secondMarker = makeTileSet(second, 0, 255, 2, QStringLiteral("b.QKS"));
    loadTileSet(frame(), *mWatcher, firstMarker);

    // A layout window made from the first set keeps its paths; cell clicks follow the new set.
    frame().FileNew1Execute();
    // The cells are filled while the event loop runs, so the test waits for that before it loads
    // another set.
    QTRY_COMPARE(mFixture->program().state.CellsLoaded, 1);
    TMDIChild *child = frame().activeLayoutWindow();
    QVERIFY(child);
    frame().SB1->setValue(3);
    frame().SLClick(4);

    loadTileSet(frame(), *mWatcher, secondMarker);
    QCOMPARE(mWatcher->fileDialogs().size(), 2);
    const ModalWatcher::SeenFileDialog &seen = mWatcher->fileDialogs().at(1);
    QCOMPARE(QDir(seen.directory).filePath(seen.prefilledName), firstMarker);
    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(slotColours(frame()), tileColours(0, 2));
    QCOMPARE(frame().CTPath->text(), second);
    QCOMPARE(frame().SB1->value(), 3);
    // The slots now show tiles 0 to 9 of the second set, yet the selection is still page 3, slot
    // 4.
    QCOMPARE(mFixture->program().state.SelectedTile, 34);

    frame().SB1->setValue(4);
    QCOMPARE(slotColours(frame()), tileColours(40, 2));

    // Addresses count from 1 while RS counts from 0, so address(1) belongs to RS[0]. A new layout
    // starts with tile 0 of the set loaded at the time.
    QCOMPARE(child->text().address(1), LayoutText::pathBytes(first + QStringLiteral("0.bmp")));
    QTest::mouseClick(child->RS[0], Qt::LeftButton, {}, QPoint(64, 64));
    QCOMPARE(child->text().address(1), LayoutText::pathBytes(second + QStringLiteral("34.bmp")));
    // The cell beside the clicked one still names the first set, so one layout can hold tiles of
    // both.
    QCOMPARE(child->text().address(2), LayoutText::pathBytes(first + QStringLiteral("0.bmp")));
    QCOMPARE(child->RS[0]->picture().image.pixelColor(0, 0), tileColour(34, 2));
    QVERIFY(mWatcher->boxes().isEmpty());
}

// Either character alone ends a line, and one at the very end of the name counts as well as one in
// the middle.
void TestPalette::folderWithLineBreakIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("LF") << QStringLiteral("linha\nquebrada");
    QTest::newRow("CR") << QStringLiteral("linha\rquebrada");
    QTest::newRow("CR LF at the end") << QStringLiteral("fim\r\n");
}

// A layout stores each tile path on a line of its own, so a folder name with a line break would
// split a path in two. Such a set is refused before anything changes: pictures, label, page,
// current folder and the dialog's file name all stay with the first set.
void TestPalette::folderWithLineBreakIsRefused()
{
    QFETCH(QString, name);

    startFrame();
    const QString first = setFolder(QStringLiteral("primeiro"));
    const QString firstMarker = makeTileSet(first);
    loadTileSet(frame(), *mWatcher, firstMarker);
    frame().SB1->setValue(3);
    const QList<QColor> before = slotColours(frame());
    const QString currentBefore = QDir::currentPath();

    const QString broken = setFolder(name);
    // The folder holds tiles 0 to 9, all that a load shows, so a missing picture cannot be the
    // cause of the box.
    const QString brokenMarker = makeTileSet(broken, 0, 9, 2);
    loadTileSet(frame(), *mWatcher, brokenMarker);

    // The dialog did hand the folder back: the refusal is the load's, not the dialog's.
    QCOMPARE(mWatcher->fileDialogs().size(), 2);
    QCOMPARE(mWatcher->boxes().size(), 1);
    const SeenBox &box = mWatcher->boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, errorBoxText(lineBreakInFolderMessage(broken)));
    // The folder's name is part of the message, but its line break must not reach the box as it
    // is.
    QVERIFY(!box.text.contains(u'\n'));
    QCOMPARE(frame().CTPath->text(), first);
    QCOMPARE(slotColours(frame()), before);
    // Unlike after a missing tile, the file name goes back to the first marker, so later pages are
    // still read from the first set.
    QCOMPARE(frame().OpenDialog1.fileName(), firstMarker);
    QCOMPARE(QDir::currentPath(), currentBefore);
    QCOMPARE(frame().SB1->value(), 3);

    // A cell click still writes a 24-line text with the first set's folder.
    frame().FileNew1Execute();
    TMDIChild *child = frame().layoutWindows().last();
    QTRY_COMPARE(mFixture->program().state.CellsLoaded, 1);
    child->RSClick(2);
    // Twelve paths and twelve tile numbers make 24 lines; a path with a break in it would make
    // more.
    QCOMPARE(child->text().lineCount(), 24);
    QCOMPARE(child->text().address(2),
             LayoutText::pathBytes(first + QString::number(mFixture->program().state.SelectedTile)
                                   + QStringLiteral(".bmp")));
}

// Tab must walk from the bar through the slots in order, and Shift+Tab back again. Each key goes
// to whatever has the focus at that moment, so one wrong stop shows at once instead of being
// skipped over.
void TestPalette::tabGoesFromTheScrollBarToTheSlots()
{
    ImageControl::installAccessibility();
    startFrame();
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // The focus the frame takes at start is not a slot's: no focus frame on the first screen.
    for (const ImageControl *slot : frame().SL)
        QVERIFY(!slot->hasFocus());

    frame().SB1->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < kSlotCount; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), frame().SL[i]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The loop ended on slot 9, so one step back is slot 8.
    QCOMPARE(QApplication::focusWidget(), frame().SL[8]);

    // A click selects without taking the focus, as before.
    QTest::mouseClick(frame().SL[2], Qt::LeftButton);
    QCOMPARE(frame().SLN->text(), QStringLiteral("2"));
    QCOMPARE(QApplication::focusWidget(), frame().SL[8]);
}

// Left and Right move along the slots and go on to the neighbouring page at either end, except
// before page 0 and after page 25. Up and Down move neither the slot nor the page.
void TestPalette::arrowKeysMoveAndPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<int>("expectedSlot");

    QTest::newRow("Right inside a page") << 4 << 3 << int(Qt::Key_Right) << 4 << 4;
    QTest::newRow("Left inside a page") << 4 << 3 << int(Qt::Key_Left) << 4 << 2;
    QTest::newRow("Right from slot 9 pages on") << 4 << 9 << int(Qt::Key_Right) << 5 << 0;
    QTest::newRow("Left from slot 0 pages back") << 4 << 0 << int(Qt::Key_Left) << 3 << 9;
    QTest::newRow("Left on the first page's slot 0") << 0 << 0 << int(Qt::Key_Left) << 0 << 0;
    QTest::newRow("Right on the last page's slot 9") << 25 << 9 << int(Qt::Key_Right) << 25 << 9;
    QTest::newRow("Up stays") << 4 << 3 << int(Qt::Key_Up) << 4 << 3;
    QTest::newRow("Down stays") << 4 << 3 << int(Qt::Key_Down) << 4 << 3;
}

// Moving the focus is kept apart from selecting: slot 1 is selected beforehand, tile 41 on page 4,
// and must still be selected after the key. The expected names come from quadrivo::selectSlot,
// written with its namespace because the test method of the same name hides it; for page 25, slot
// 9 it gives tile 0.
void TestPalette::arrowKeysMoveAndPage()
{
    QFETCH(int, page);
    QFETCH(int, slot);
    QFETCH(int, key);
    QFETCH(int, expectedPage);
    QFETCH(int, expectedSlot);

    ImageControl::installAccessibility();
    startFrame();
    const QString folder = setFolder(QStringLiteral("set"));
    loadTileSet(frame(), *mWatcher, makeTileSet(folder));
    frame().SB1->setValue(page);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // The focus is set before SLClick, which calls the handler directly and so sends the slot no
    // mouse event.
    frame().SL[slot]->setFocus(Qt::TabFocusReason);
    frame().SLClick(1);
    const QString selected = frame().SLN->text();

    QTest::keyClick(frame().SL[slot], Qt::Key(key));

    QCOMPARE(frame().SB1->value(), expectedPage);
    QCOMPARE(QApplication::focusWidget(), frame().SL[expectedSlot]);
    // Paging shows the page's pictures, and moving selects nothing.
    if (expectedPage != 25)
        QCOMPARE(slotColours(frame()), tileColours(10 * expectedPage, 0));
    QCOMPARE(frame().SLN->text(), selected);
    // Each slot is named by the tile a press on it selects.
    QCOMPARE(QAccessible::queryAccessibleInterface(frame().SL[expectedSlot])->text(QAccessible::Name),
             QStringLiteral("Tile %1").arg(quadrivo::selectSlot(expectedPage, expectedSlot).tile));
}

// Each way to press a slot has to end in the same selection. The keypad's Enter is a key of its
// own in Qt, apart from Return, so it has its own row.
void TestPalette::keysAndPressActionSelectAsAClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Space") << "Space";
    QTest::newRow("Return") << "Return";
    QTest::newRow("keypad Enter") << "Enter";
    QTest::newRow("press action") << "action";
}

// On page 3, slot 4 must select tile 34 whichever way it is pressed, and both the slot and the
// readout must give that number to accessibility tools. The press action goes through the
// accessible interface, with no mouse or key event.
void TestPalette::keysAndPressActionSelectAsAClick()
{
    QFETCH(QString, how);

    ImageControl::installAccessibility();
    startFrame();
    loadTileSet(frame(), *mWatcher, makeTileSet(setFolder(QStringLiteral("set"))));
    frame().SB1->setValue(3);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    ImageControl *slot = frame().SL[4];
    slot->setFocus(Qt::TabFocusReason);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(slot);
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    // The name already follows the page before anything is pressed.
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Tile 34"));

    if (how == QLatin1String("click"))
        QTest::mouseClick(slot, Qt::LeftButton);
    else if (how == QLatin1String("Space"))
        QTest::keyClick(slot, Qt::Key_Space);
    else if (how == QLatin1String("Return"))
        QTest::keyClick(slot, Qt::Key_Return);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(slot, Qt::Key_Enter, Qt::KeypadModifier);
    else
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QCOMPARE(frame().SLN->text(), QStringLiteral("34"));
    QCOMPARE(QAccessible::queryAccessibleInterface(frame().SLN)->text(QAccessible::Name),
             QStringLiteral("Selected tile: 34"));
    QVERIFY(mWatcher->boxes().isEmpty());
}

// Compares whole pictures of the slot before, during and after focus. The last must equal the
// first exactly, so no trace of the frame may remain once the focus is gone.
void TestPalette::focusFrameOnlyWhileFocused()
{
    startFrame();
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    ImageControl *slot = frame().SL[0];
    const QImage unfocused = slot->grab().toImage();
    slot->setFocus(Qt::TabFocusReason);
    const QImage focused = slot->grab().toImage();
    QVERIFY(focused != unfocused);
    // The frame lies on the border; the middle of the picture is untouched.
    QCOMPARE(focused.pixelColor(32, 32), unfocused.pixelColor(32, 32));
    // The focus has to move to another widget, here the bar, for the slot to lose it.
    frame().SB1->setFocus(Qt::TabFocusReason);
    QCOMPARE(slot->grab().toImage(), unfocused);
}

// Provides main with a QApplication, which the widgets need, and runs the class.
QTEST_MAIN(TestPalette)
#include "test_palette.moc"
