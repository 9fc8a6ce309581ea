/*
 * Drives layout windows from creation to saving and compares their cells, code view, menus,
 * message boxes and files with expected values. Each test builds its own Session, loads a tile set
 * and opens windows through the frame's New and Open commands or a window's own menu. File dialogs
 * are modal, so a reply is planned on the session's watcher before the command runs; the watcher
 * also records the dialogs and boxes seen. A window's cells are filled by a timer tick after it is
 * created, so a test calls ticked() before it looks at pictures. The windows of a Session share
 * one state: LayoutSource chooses between a fresh fill and one from the text, and SelectedTile is
 * what a click places.
 */
#include "layoutsession.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>

#include "core/filereader.h"
#include "core/messages.h"
#include "support/bmpfixtures.h"
#include "support/toplevelwindows.h"

#include "platform/boxes.h"
#include "platform/imagecontrol.h"
#include "resources/icons.h"

using namespace layouttest;
using quadrivo::MenuIcon;
using testsupport::tileColour;

namespace {

// The open dialog and the save dialog both have to offer exactly this filter, so the tests compare
// nameFilters with a list of this one entry.
const QString kLayoutFilter = QStringLiteral("Quadrivo v. 8.0 (*.Q8K)");

// Keeps the ampersands in the texts, so a comparison also covers the mnemonic letters.
QStringList menuTitles(const QList<QAction *> &actions)
{
    QStringList titles;
    for (const QAction *action : actions)
        titles << action->text();
    return titles;
}

// A QMenuBar lists its menus as their menuAction(), so this gives a list that compares by pointer
// with the bar's actions. Two layout windows have menus with the same titles, and only the
// pointers tell which window's menus are shown.
QList<QAction *> menuActions(const QList<QMenu *> &menus)
{
    QList<QAction *> actions;
    for (QMenu *menu : menus)
        actions << menu->menuAction();
    return actions;
}

// Builds the whole text of the box for a missing file, with the system's own wording for ENOENT
// and a full stop after it. The two-argument arg() fills both places in one pass, so a path that
// happens to contain "%2" is left as it is.
QString notFound(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\". %2.").arg(path, qt_error_string(ENOENT));
}

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration. It treats some names
// apart: initTestCase() runs once before the first test, cleanup() after each test function and
// data row, and a slot ending in _data supplies the rows of the test it is named after.
class TestLayoutWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void windowGeometryAndCodeView();
    void layoutMenuEntries();
    void frameShowsTheActiveWindowsMenu();
    void frameShortcutsWhileALayoutWindowIsActive();
    void layoutMenuReachesTheFramesCommands();
    void subWindowMenuKeepsNoKey();
    void subWindowMenuOffersWhatTheWindowDoes_data();
    void subWindowMenuOffersWhatTheWindowDoes();

    void novoFillsEveryCellWithTileZero();
    void freshFillWithoutTileZeroKeepsThePlaceholder();
    void novoNamesCountTheOpenWindows();
    void cellClickPlacesTheSelectedTile();
    void cellsTakeTheFocusByTabAndArrows_data();
    void cellsTakeTheFocusByTabAndArrows();
    void keysAndPressActionPlaceAsAClick_data();
    void keysAndPressActionPlaceAsAClick();
    void windowsCreatedTogetherFillOnlyOnce();
    void clickAfterAnotherSetTakesTheNewFolder();
    void novoReadsAFileOfItsName();

    void abrirOpensALayoutAndFillsItsCells();
    void abrirWithPicturesMovedAwayStopsAtTheFirst();
    void abrirTypedNameThatDoesNotExist();
    void abrirCancelledOpensNothing();
    void abrirUnreadableFile();
    void abrirRefusesANamedPipe();
    void cellsShareOnePicture();
    void twelveHugeCellsHoldOnlySmallImages();
    void fromTextOpensTheLinesOwnBytes();
    void tenMegabyteLineIsShownShortened();
    void longLinesGiveShortCellNames();
    void abrirFileOfLineEnds();

    void salvarComoWritesTheTextAsItIsThen();
    void salvarComoFailure_data();
    void salvarComoFailure();
    void salvarComoTakesTheLongestName();

private:
    // Lives as long as the test object, not one test, so every cleanup() compares with the same
    // starting point.
    testsupport::TopLevelWindows mWindows;
};

// Runs before a Session exists, so what is remembered here cannot include a window made by a test.
void TestLayoutWindow::initTestCase()
{
    mWindows.remember();
}

// By now the test's local Session has been destroyed. The check retries because widgets deleted
// with deleteLater() go only when the event loop runs.
void TestLayoutWindow::cleanup()
{
    // Everything the test made is gone with it: no window of its own outlives it.
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

// Looks at a new window before its first tick. The tick is awaited last because it replaces the
// placeholder lines and the empty cells that are compared here.
void TestLayoutWindow::windowGeometryAndCodeView()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(w);

    // The width is four cells of 128 pixels. The height is three rows of cells (384), a gap of 2
    // and the code group of 150, which starts at 386: 384 + 2 + 150 = 536.
    QCOMPARE(w->size(), QSize(512, 536));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // The MDI area wraps the window in a QMdiSubWindow, which is then its parent widget. The title
    // bar buttons are flags of that wrapper, not of the layout window.
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    QCOMPARE(sub->minimumSize(), sub->maximumSize());   // no resizing
    QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->windowTitle(), QStringLiteral("NONAME1"));

    for (int k = 1; k <= 12; ++k) {
        // Cells count from 1, row by row with four to a row, while RS counts from 0. For k = 7
        // this gives 6 % 4 * 128 = 256 and 6 / 4 * 128 = 128, and the object name is padded to
        // RS07.
        const QRect expected((k - 1) % 4 * 128, (k - 1) / 4 * 128, 128, 128);
        QCOMPARE(w->RS[k - 1]->objectName(), QStringLiteral("RS%1").arg(k, 2, 10, QLatin1Char('0')));
        QCOMPARE(w->RS[k - 1]->geometry(), expected);
        QVERIFY(!w->RS[k - 1]->hasScaledContents());
        QVERIFY(cellIsEmpty(w, k));   // until the first tick
    }

    QCOMPARE(w->GroupBox1->title(), QString::fromUtf8(" Código "));
    QCOMPARE(w->GroupBox1->geometry(), QRect(0, 386, 512, 150));
    // The memo's geometry is relative to the group box. Adding the group's position turns it into
    // window coordinates, in which the group's own geometry is given.
    QVERIFY(w->GroupBox1->geometry().contains(w->Memo1->geometry().translated(w->GroupBox1->pos())));
    QVERIFY(w->Memo1->isReadOnly());
    QCOMPARE(w->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Tab has to pass the view by, or it would stop there on its way round the cells. The view can
    // still hold the focus, which the key checks below depend on.
    QVERIFY(!(w->Memo1->focusPolicy() & Qt::TabFocus));
    QCOMPARE(w->Memo1->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w->Memo1->font().pixelSize(), 13);
    QCOMPARE(shownLines(w), placeholderLines());

    // Typing into the focused view changes nothing.
    w->Memo1->setFocus();
    QTest::keyClicks(w->Memo1, QStringLiteral("xyz"));
    QTest::keyClick(w->Memo1, Qt::Key_Delete);
    QTest::keyClick(w->Memo1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shownLines(w), placeholderLines());

    // Ctrl+C copies the selection, chosen with the keyboard.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("%1:-address%\n%2:-address%\n"));

    QVERIFY(ticked(w));
    QCOMPARE(w->Timer1.interval(), 50);
}

// Walks the expected table and the window's real menus in step, by position, so a moved entry
// fails as surely as a missing one.
void TestLayoutWindow::layoutMenuEntries()
{
    struct Entry
    {
        // Compared with the action's objectName(). The captions beside it are UTF-8 bytes and go
        // through fromUtf8(), which matters for the accented ones.
        const char *name;
        const char *caption;
        MenuIcon icon;
    };
    struct Top
    {
        const char *caption;
        // Compared with the "groupIndex" property of the menu's action. The values need not
        // differ: &Imagem and A&juda both have 99.
        int group;
        QList<Entry> entries;   // a null name is a separator
    };
    const QList<Top> expected = {
        {"&Arquivo", 1, {{"FileNewItem", "&Novo", MenuIcon::New}, {"FileOpenItem", "&Abrir", MenuIcon::Open},
                         {"SalvarComo1", "Salvar &Como...", MenuIcon::SaveAs}, {nullptr, nullptr, MenuIcon::None},
                         {"FileCloseItem", "&Fechar", MenuIcon::Close}, {nullptr, nullptr, MenuIcon::None},
                         {"FileExitItem", "Sai&r", MenuIcon::Exit}}},
        {"&Janela", 2, {{"WindowCascadeItem", "&Cascata", MenuIcon::Cascade},
                        {"WindowMinimizeItem", "&Minimizar Todas", MenuIcon::MinimizeAll}}},
        {"&Tiles", 98, {{"Carregarde1", "&Carregar de...", MenuIcon::LoadTileSet}}},
        {"&Imagem", 99, {{"ExportarBitmap1", "&Exportar Bitmap", MenuIcon::ExportBitmap},
                         {"DetectarColisoaPartirdePrDefinio1", "&Detectar Colisão a Partir de Pré-Definição",
                          MenuIcon::DetectCollision}}},
        {"A&juda", 99, {{"HelpAboutItem", "&Sobre...", MenuIcon::About}}},
    };

    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(w);

    // A failed QCOMPARE returns from the test, so from here on an index that is valid in one list
    // is valid in the other. The entry counts are compared before the inner loop for the same
    // reason.
    QCOMPARE(w->MainMenu1.size(), expected.size());
    for (int t = 0; t < expected.size(); ++t) {
        const Top &top = expected.at(t);
        QMenu *menu = w->MainMenu1.at(t);
        QCOMPARE(menu->title(), QString::fromUtf8(top.caption));
        QCOMPARE(menu->menuAction()->property("groupIndex").toInt(), top.group);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), top.entries.size());
        for (int i = 0; i < actions.size(); ++i) {
            const Entry &entry = top.entries.at(i);
            QAction *action = actions.at(i);
            // The row of a separator has null strings, so nothing but its kind can be checked.
            if (!entry.name) {
                QVERIFY(action->isSeparator());
                continue;
            }
            const QString where = QString::fromUtf8(entry.name);
            QVERIFY2(action->objectName() == where, qPrintable(action->objectName()));
            QCOMPARE(action->text(), QString::fromUtf8(entry.caption));   // no shortcut text
            // The keys come from elsewhere: Ctrl+N and Ctrl+F4 work in
            // frameShortcutsWhileALayoutWindowIsActive() while these entries carry none. Qt takes
            // a key that two enabled actions of one window share as ambiguous and triggers
            // neither.
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(where));
            QVERIFY2(action->isEnabled() && action->isVisible(), qPrintable(where));
            QVERIFY2(action->statusTip().isEmpty(), qPrintable(where));
            QVERIFY2(!action->icon().isNull(), qPrintable(where));
            // QIcon has no equality operator, so both icons are drawn at 16 pixels and their
            // images compared.
            QCOMPARE(action->icon().pixmap(16).toImage(), quadrivo::menuIcon(entry.icon).pixmap(16).toImage());
        }
    }
}

// Follows the frame's menu bar as windows are opened, activated and closed. It has to show the
// active layout window's menus, and its own again once the last window is gone.
void TestLayoutWindow::frameShowsTheActiveWindowsMenu()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    QMenuBar *bar = s.principal().menuBar();
    // Taken before a window opens, as the list that has to come back at the end.
    const QList<QAction *> frameMenus = menuActions(s.principal().MainMenu1);
    QCOMPARE(bar->actions(), frameMenus);

    // A QPointer turns null when its object is deleted, which is how the test sees that a closed
    // window is really gone. A plain pointer would dangle after the close.
    QPointer<TMDIChild> first = s.novo();
    QVERIFY(first);
    QTRY_COMPARE(bar->actions(), menuActions(first->MainMenu1));
    QCOMPARE(menuTitles(bar->actions()),
             (QStringList{QStringLiteral("&Arquivo"), QStringLiteral("&Janela"), QStringLiteral("&Tiles"),
                          QStringLiteral("&Imagem"), QStringLiteral("A&juda")}));

    QPointer<TMDIChild> second = s.novo();
    QVERIFY(second && second != first);
    QTRY_COMPARE(bar->actions(), menuActions(second->MainMenu1));

    // The MDI area activates sub-windows, so the wrapper of the layout window is passed and not
    // the window itself.
    s.principal().ClientArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    QTRY_COMPARE(bar->actions(), menuActions(first->MainMenu1));

    first->FileCloseItem->trigger();
    QTRY_VERIFY(!first);
    // Closing the active window has to bring up the menus of the one left, without a click on it.
    QTRY_COMPARE(bar->actions(), menuActions(second->MainMenu1));
    QVERIFY(s.principal().FileClose1->isEnabled());

    second->FileCloseItem->trigger();
    QTRY_VERIFY(!second);
    QTRY_COMPARE(bar->actions(), frameMenus);
    QVERIFY(!s.principal().FileCloseItem->isEnabled());
    QVERIFY(!s.principal().WindowCascadeItem->isEnabled());
}

// Sends keys to the code view and to the palette's scroll bar and expects the frame's commands to
// run, wherever the focus is.
void TestLayoutWindow::frameShortcutsWhileALayoutWindowIsActive()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    s.principal().activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so without this wait the
    // keys below could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&s.principal()));
    TMDIChild *w = s.novo();
    QVERIFY(w);
    // Activation and the exchange of menus may need a turn of the event loop, so both are waited
    // for before the first key.
    QTRY_COMPARE(s.principal().activeLayoutWindow(), w);
    QTRY_COMPARE(s.principal().menuBar()->actions(), menuActions(w->MainMenu1));

    w->Memo1->setFocus();
    QTest::keyClick(w->Memo1, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(s.principal().layoutWindows().size(), 2);
    QCOMPARE(s.newest()->windowTitle(), QStringLiteral("NONAME2"));

    // Ctrl+S belongs to no live command; Ctrl+F4 closes the active layout window, unasked.
    QTRY_COMPARE(s.principal().activeLayoutWindow(), s.newest());
    QPointer<TMDIChild> active = s.newest();
    active->Memo1->setFocus();
    QTest::keyClick(active->Memo1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(s.principal().layoutWindows().size(), 2);
    QVERIFY(s.watcher().fileDialogs().size() == 1);   // only the set load
    QTest::keyClick(active->Memo1, Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(!active);
    QCOMPARE(s.principal().layoutWindows(), QList<TMDIChild *>{w});

    // Also with the focus outside the layout window, on the palette's scroll bar.
    QTRY_COMPARE(s.principal().activeLayoutWindow(), w);
    QPointer<TMDIChild> last = w;
    s.principal().SB1->setFocus();
    QTest::keyClick(s.principal().SB1, Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(!last);
    QVERIFY(s.principal().layoutWindows().isEmpty());
    QVERIFY(s.watcher().boxes().isEmpty());
}

// QMdiSubWindow gives the Close entry of its own menu the platform's close keys. This test checks
// that none is left there and that none of them, apart from the frame's Ctrl+F4, closes the
// window.
void TestLayoutWindow::subWindowMenuKeepsNoKey()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    s.principal().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.principal()));
    QPointer<TMDIChild> w = s.novo();
    QVERIFY(w);
    QTRY_COMPARE(s.principal().activeLayoutWindow(), w.data());
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    QVERIFY(sub->systemMenu());

    // Reads the menu anew at each call. A key is returned together with the text of its entry, so
    // a failed comparison names the entry that got it back.
    auto keysOfTheMenu = [sub] {
        QStringList keys;
        for (const QAction *action : sub->systemMenu()->actions())
            for (const QKeySequence &key : action->shortcuts())
                keys << action->text() + QStringLiteral(": ") + key.toString();
        return keys;
    };
    QCOMPARE(keysOfTheMenu(), QStringList());
    // The sub-window updates its menu when its state changes; no key comes back.
    sub->showMaximized();
    QCOMPARE(keysOfTheMenu(), QStringList());
    sub->showMinimized();
    QCOMPARE(keysOfTheMenu(), QStringList());
    sub->showNormal();
    QCOMPARE(keysOfTheMenu(), QStringList());
    // sendEvent() delivers at once, so the next check already sees whatever the sub-window did to
    // its menu.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(sub, &languageChange);
    QCOMPARE(keysOfTheMenu(), QStringList());

    // The platform's close keys (Ctrl+W here as on X11) leave the window open.
    QTRY_COMPARE(s.principal().activeLayoutWindow(), w.data());
    w->Memo1->setFocus();
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        // Ctrl+F4 is the frame's key for closing the active layout window and may be among the
        // platform's bindings, so it has to be left out here.
        if (key == QKeySequence(Qt::CTRL | Qt::Key_F4))
            continue;
        QTest::keySequence(w->Memo1, key);
        // A wrong close would delete the window only later, in the event loop. There is no
        // condition to wait for when nothing should happen, so a fixed time is given.
        QTest::qWait(50);
        QVERIFY2(w, qPrintable(key.toString()));
    }
    // Sent by name as well, since the platform's list of close keys need not contain Ctrl+W.
    QTest::keyClick(w->Memo1, Qt::Key_W, Qt::ControlModifier);
    QTest::qWait(50);
    QVERIFY(w);
    QCOMPARE(s.principal().layoutWindows().size(), 1);
    QVERIFY(s.watcher().boxes().isEmpty());
}

void TestLayoutWindow::subWindowMenuOffersWhatTheWindowDoes_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QStringList>("offered");

    // The window has a fixed size and no maximise button: Size and Maximize would do nothing.
    QTest::newRow("normal") << false
                            << QStringList{QStringLiteral("&Move"), QStringLiteral("Mi&nimize"),
                                           QStringLiteral("Stay on &Top"), QStringLiteral("&Close")};
    // A minimized window offers Restore in place of Minimize and no longer offers Move.
    QTest::newRow("minimized") << true
                               << QStringList{QStringLiteral("&Restore"), QStringLiteral("Stay on &Top"),
                                              QStringLiteral("&Close")};
}

// The entries of the sub-window's own menu that are shown and enabled, in their order.
void TestLayoutWindow::subWindowMenuOffersWhatTheWindowDoes()
{
    QFETCH(bool, minimized);
    QFETCH(QStringList, offered);

    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub && sub->systemMenu());
    if (minimized)
        sub->showMinimized();

    // Hidden and disabled entries are both left out, so it makes no difference in which of the two
    // ways an entry is withdrawn.
    QStringList found;
    for (const QAction *action : sub->systemMenu()->actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled())
            found << action->text();
    QCOMPARE(found, offered);
}

// Triggers the entries of a layout window's own menu and looks for the effect of the frame's
// command: a new window, a dialog, a changed state or a closed window.
void TestLayoutWindow::layoutMenuReachesTheFramesCommands()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(w);

    w->FileNewItem->trigger();
    QCOMPARE(s.principal().layoutWindows().size(), 2);
    QCOMPARE(s.newest()->windowTitle(), QStringLiteral("NONAME2"));
    // Fresh makes the next tick fill the cells with tile 0 of the loaded set; FromText makes it
    // open the pictures named in the window's lines.
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);
    // Filled before the cancelled Abrir below sets FromText for the next tick.
    QVERIFY(ticked(s.newest()));

    // The reply has to be planned before trigger(), because the dialog is opened and answered
    // while trigger() is still running.
    s.watcher().planCancel();
    w->FileOpenItem->trigger();
    s.watcher().planCancel();
    w->Carregarde1->trigger();
    const auto &dialogs = s.watcher().fileDialogs();
    QCOMPARE(dialogs.size(), 3);   // the set load, then Abrir and Carregar de from this menu
    QCOMPARE(dialogs.at(1).nameFilters, QStringList{kLayoutFilter});
    QCOMPARE(dialogs.at(2).defaultSuffix, QStringLiteral("Q8S"));
    // Abrir leaves FromText behind even when it is cancelled. It opens no window, so the count
    // below stays at 2.
    QCOMPARE(s.state().LayoutSource, quadrivo::FromText);
    QCOMPARE(s.principal().layoutWindows().size(), 2);

    QPointer<TMDIChild> closing = w;
    w->FileCloseItem->trigger();
    QTRY_VERIFY(!closing);
    QCOMPARE(s.principal().layoutWindows().size(), 1);
    QVERIFY(s.watcher().boxes().isEmpty());
}

// The plain path of Novo: placeholder lines and no pictures at first, then after one tick twelve
// addresses, twelve tile numbers and tile 0 in every cell.
void TestLayoutWindow::novoFillsEveryCellWithTileZero()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto ç"));
    QVERIFY(!set.isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(w);
    // Goes from 0 to 1 when a fill has completed. The value belongs to the session's shared state,
    // not to one window.
    QCOMPARE(s.state().CellsLoaded, 0);
    QCOMPARE(shownLines(w), placeholderLines());

    QVERIFY(ticked(w));
    QCOMPARE(s.state().CellsLoaded, 1);
    QCOMPARE(shownLines(w), layoutLines(set, sameTile(0)));
    // Twelve addresses and twelve numbers. The text ends with a line end, and that does not count
    // as the start of a 25th line.
    QCOMPARE(w->text().lineCount(), 24);
    QVERIFY(w->text().endsWithLineEnd());
    for (int k = 1; k <= 12; ++k) {
        QCOMPARE(cellColour(w, k), tileColour(0));
        // The last pixel of a 128 by 128 cell, so a picture that is too small or out of place is
        // noticed too.
        QCOMPARE(cellColour(w, k, QPoint(127, 127)), tileColour(0));
    }
    QVERIFY(s.watcher().boxes().isEmpty());
}

// A fresh fill that cannot load its picture must change nothing: the lines stay placeholders, the
// cells empty and CellsLoaded 0. One box is shown for the whole fill, not one for each of the
// twelve cells.
void TestLayoutWindow::freshFillWithoutTileZeroKeepsThePlaceholder()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    // Removed only after the set has loaded, so the first to miss the picture is the window's
    // tick.
    QVERIFY(QFile::remove(set + QStringLiteral("0.bmp")));
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    QTRY_COMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text, notFound(set + QStringLiteral("0.bmp")));
    QCOMPARE(shownLines(w), placeholderLines());
    for (int k = 1; k <= 12; ++k)
        QVERIFY(cellIsEmpty(w, k));
    QCOMPARE(s.state().CellsLoaded, 0);
}

// The number in a new window's name is the count of open layout windows plus one, not a running
// number, so names can repeat.
void TestLayoutWindow::novoNamesCountTheOpenWindows()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    QPointer<TMDIChild> one = s.novo();
    QPointer<TMDIChild> two = s.novo();
    QPointer<TMDIChild> three = s.novo();
    QVERIFY(one && two && three);
    QCOMPARE(one->windowTitle(), QStringLiteral("NONAME1"));
    QCOMPARE(two->windowTitle(), QStringLiteral("NONAME2"));
    QCOMPARE(three->windowTitle(), QStringLiteral("NONAME3"));

    // Leaves two windows open once the close has gone through. The wait below matters, because the
    // next name depends on how many windows are still there.
    two->FileCloseItemClick();
    QTRY_VERIFY(!two);
    TMDIChild *again = s.novo();
    // Two windows are open, so the new one gets 2 + 1 = 3, a title that another open window
    // already has.
    QCOMPARE(again->windowTitle(), QStringLiteral("NONAME3"));
    QCOMPARE(three->windowTitle(), QStringLiteral("NONAME3"));
    QCOMPARE(s.principal().layoutWindows().size(), 3);
}

// A click loads the selected tile into the cell and rewrites the cell's two lines. The three parts
// try a good picture, a missing one and an empty file on the same cell.
void TestLayoutWindow::cellClickPlacesTheSelectedTile()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));

    selectTile(s.principal(), 34);
    QCOMPARE(s.state().SelectedTile, 34);
    QCOMPARE(s.principal().SLN->text(), QStringLiteral("34"));
    clickCell(w, 6);

    QList<int> tiles = sameTile(0);
    tiles[5] = 34;
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QCOMPARE(cellColour(w, 6), tileColour(34));
    // The neighbours on both sides are checked, so a click that lands one cell off is caught.
    QCOMPARE(cellColour(w, 5), tileColour(0));
    QCOMPARE(cellColour(w, 7), tileColour(0));

    // A picture that fails to load leaves the cell and its two lines as they were.
    QVERIFY(QFile::remove(set + QStringLiteral("35.bmp")));
    selectTile(s.principal(), 35);
    // The box is shown and answered within the click, so it can be counted straight away.
    clickCell(w, 6);
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text, notFound(set + QStringLiteral("35.bmp")));
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QCOMPARE(cellColour(w, 6), tileColour(34));

    // A zero-byte picture is no error: the cell becomes empty and the lines change.
    QFile empty(set + QStringLiteral("36.bmp"));
    // Truncate empties the set's own 36.bmp in place: the name is still found, and only the
    // contents are gone.
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    selectTile(s.principal(), 36);
    clickCell(w, 6);
    // Still the one box from the missing picture above.
    QCOMPARE(s.watcher().boxes().size(), 1);
    tiles[5] = 36;
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QVERIFY(cellIsEmpty(w, 6));
}

// Cells are given by their number from 1. Four stand in a row, so Up and Down move by 4: from 6 to
// 2 or to 10.
void TestLayoutWindow::cellsTakeTheFocusByTabAndArrows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    QTest::newRow("Right") << 6 << int(Qt::Key_Right) << 7;
    QTest::newRow("Left") << 6 << int(Qt::Key_Left) << 5;
    QTest::newRow("Up") << 6 << int(Qt::Key_Up) << 2;
    QTest::newRow("Down") << 6 << int(Qt::Key_Down) << 10;
    // The focus stops at the edge and does not wrap: Right on 8 must not go on to 9, which begins
    // the next row.
    QTest::newRow("Right at the right edge") << 8 << int(Qt::Key_Right) << 8;
    QTest::newRow("Left at the left edge") << 5 << int(Qt::Key_Left) << 5;
    QTest::newRow("Up at the top") << 2 << int(Qt::Key_Up) << 2;
    QTest::newRow("Down at the bottom") << 11 << int(Qt::Key_Down) << 11;
}

// First walks the whole Tab chain from the code view, then tries one arrow key from the row's
// start cell.
void TestLayoutWindow::cellsTakeTheFocusByTabAndArrows()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    s.principal().activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the frame
    // has to be active before the focus is compared.
    QVERIFY(QTest::qWaitForWindowActive(&s.principal()));
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    // A new window gives the focus to its code view, as before: no cell shows a focus frame.
    QTRY_COMPARE(QApplication::focusWidget(), w->Memo1);

    // Tab from there goes through the cells in their order and never stops at the code view.
    for (int k = 1; k <= 12; ++k) {
        // The key goes to whatever widget has the focus now, so each pass starts where the last
        // one ended, and the k-th Tab has to land on cell k.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->RS[k - 1]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != w->Memo1);

    w->RS[from - 1]->setFocus(Qt::TabFocusReason);
    // Kept to compare with afterwards, because an arrow key must move the focus without placing
    // the selected tile.
    const QStringList before = shownLines(w);
    QTest::keyClick(w->RS[from - 1], Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), w->RS[to - 1]);
    QCOMPARE(shownLines(w), before);   // moving places nothing
}

// Four ways to use a cell. The test expects the same lines, picture and accessible name from each
// of them.
void TestLayoutWindow::keysAndPressActionPlaceAsAClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Space") << "Space";
    QTest::newRow("Return") << "Return";
    QTest::newRow("press action") << "action";
}

void TestLayoutWindow::keysAndPressActionPlaceAsAClick()
{
    QFETCH(QString, how);

    // Has to come before the query below, so that a cell is already known to accessibility clients
    // as a button with a name, a description and a press action.
    quadrivo::ImageControl::installAccessibility();
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    s.principal().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.principal()));
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    quadrivo::ImageControl *cell = w->RS[5];
    // Qt owns the interface it returns, so the test does not delete it. The same pointer is read
    // again after the placement.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(cell);
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Cell 6, tile 0"));
    QCOMPARE(button->text(QAccessible::Description), QStringLiteral("0.bmp"));
    // Selected only after the first name has been checked. That selecting places nothing by itself
    // shows in the other cells, which keep tile 0.
    selectTile(s.principal(), 34);
    cell->setFocus(Qt::TabFocusReason);

    if (how == QLatin1String("click"))
        clickCell(w, 6);
    else if (how == QLatin1String("Space"))
        QTest::keyClick(cell, Qt::Key_Space);
    else if (how == QLatin1String("Return"))
        QTest::keyClick(cell, Qt::Key_Return);
    else
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QList<int> tiles = sameTile(0);
    tiles[5] = 34;
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QCOMPARE(cellColour(w, 6), tileColour(34));
    // The interface fetched before the placement has to report the new tile, so the name cannot be
    // a copy made when the interface was created.
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Cell 6, tile 34"));
    QCOMPARE(button->text(QAccessible::Description), QStringLiteral("34.bmp"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w->RS[4])->text(QAccessible::Name), QStringLiteral("Cell 5, tile 0"));
    QVERIFY(s.watcher().boxes().isEmpty());
}

// When two new windows wait for their first tick together, one is filled and the other keeps its
// placeholders. Which of them comes first is left open.
void TestLayoutWindow::windowsCreatedTogetherFillOnlyOnce()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    // Both inside one turn of the event loop, as with Ctrl+N held down.
    TMDIChild *first = s.novo();
    TMDIChild *second = s.novo();
    QVERIFY(first && second && first != second);
    // True for both windows, although only one gets its cells: ticked() tells that the tick has
    // run, not that it filled anything.
    QVERIFY(ticked(first));
    QVERIFY(ticked(second));

    const bool firstFilled = shownLines(first) == layoutLines(set, sameTile(0));
    const bool secondFilled = shownLines(second) == layoutLines(set, sameTile(0));
    // Unequal means exactly one was filled; both or neither fails here. The names below are then
    // given by what happened, not by the order of creation.
    QVERIFY(firstFilled != secondFilled);
    TMDIChild *filled = firstFilled ? first : second;
    TMDIChild *skipped = firstFilled ? second : first;
    QCOMPARE(shownLines(skipped), placeholderLines());
    for (int k = 1; k <= 12; ++k) {
        QVERIFY(cellIsEmpty(skipped, k));
        QCOMPARE(cellColour(filled, k), tileColour(0));
    }
    QCOMPARE(s.state().CellsLoaded, 1);
    QVERIFY(s.watcher().boxes().isEmpty());
}

// A cell keeps the address it was given. Loading another set changes only what later clicks place,
// so one layout can hold pictures from two folders.
void TestLayoutWindow::clickAfterAnotherSetTakesTheNewFolder()
{
    Session s;
    QVERIFY(s.isValid());
    const QString first = s.loadTileSet(QStringLiteral("primeiro"));
    QVERIFY(!first.isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    selectTile(s.principal(), 34);
    clickCell(w, 2);

    // The 1 gives this set other colours than the first, so tile 34 of one set can be told from
    // tile 34 of the other.
    const QString second = s.loadTileSet(QStringLiteral("segundo ção"), 1);
    QVERIFY(!second.isEmpty());
    QCOMPARE(s.state().SelectedTile, 34);   // loading keeps the selection
    clickCell(w, 3);

    QStringList expected = layoutLines(first, sameTile(0));
    // Cell 2 has its address at index 1 and its number at index 1 + 12 = 13; cell 3 has indexes 2
    // and 14. Both numbers read 34, and only the addresses tell the sets apart.
    expected[1] = first + QStringLiteral("34.bmp");
    expected[13] = QStringLiteral("34");
    expected[2] = second + QStringLiteral("34.bmp");
    expected[14] = QStringLiteral("34");
    QCOMPARE(shownLines(w), expected);
    QCOMPARE(cellColour(w, 2), tileColour(34, 0));
    QCOMPARE(cellColour(w, 3), tileColour(34, 1));
    QCOMPARE(cellColour(w, 4), tileColour(0, 0));
}

// Novo reads a file called like the new window if there is one in the current folder. The tick
// then overwrites the first 24 lines and leaves the rest.
void TestLayoutWindow::novoReadsAFileOfItsName()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    // The name NONAME1 carries no folder, so it is looked up in the current one.
    QVERIFY(QDir::setCurrent(s.currentFolder()));
    QStringList fileLines;
    // Two lines more than the 24 a layout uses, to see what becomes of them.
    for (int i = 1; i <= 26; ++i)
        fileLines << QStringLiteral("linha %1").arg(i);
    QVERIFY(writeLayoutFile(s.currentFolder() + QStringLiteral("NONAME1"), fileLines));

    TMDIChild *w = s.novo();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("NONAME1"));
    QCOMPARE(shownLines(w), fileLines);
    QVERIFY(ticked(w));
    QCOMPARE(shownLines(w), layoutLines(set, sameTile(0)) + fileLines.mid(24));
    QCOMPARE(cellColour(w, 12), tileColour(0));
    QVERIFY(s.watcher().boxes().isEmpty());
}

// Opens a saved layout through the dialog and follows it from the chosen name to the twelve
// pictures.
void TestLayoutWindow::abrirOpensALayoutAndFillsItsCells()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    // Twelve different tiles, so a cell filled from the wrong line shows the wrong colour.
    const QList<int> tiles{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 34};
    const QString path = s.programFolder() + QString::fromUtf8("Docs/mapa ção.Q8K");
    QVERIFY(writeLayoutFile(path, layoutLines(set, tiles)));

    // Only the bare name is typed. It is resolved in the folder the dialog shows, so the window's
    // title below is the full path.
    s.watcher().planFileName(QString::fromUtf8("mapa ção.Q8K"));
    s.principal().FileOpen1Execute();
    QCOMPARE(s.watcher().fileDialogs().size(), 2);
    // Refers to an entry of the watcher's list, so it is read before the next dialog adds another
    // one.
    const testsupport::ModalWatcher::SeenFileDialog &seen = s.watcher().fileDialogs().last();
    QCOMPARE(seen.directory, s.programFolder() + QStringLiteral("Docs"));
    QCOMPARE(seen.nameFilters, QStringList{kLayoutFilter});
    QCOMPARE(seen.defaultSuffix, QStringLiteral("Q8K"));
    QCOMPARE(s.state().LayoutSource, quadrivo::FromText);

    TMDIChild *w = s.newest();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), path);
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QVERIFY(ticked(w));
    for (int k = 1; k <= 12; ++k)
        QCOMPARE(cellColour(w, k), tileColour(tiles.at(k - 1)));
    // A fill from the text only reads the lines, so they are the same after the tick as before it.
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QVERIFY(s.watcher().boxes().isEmpty());

    // The next Abrir offers the name chosen last.
    s.watcher().planCancel();
    s.principal().FileOpen1Execute();
    QCOMPARE(s.watcher().fileDialogs().last().prefilledName, QString::fromUtf8("mapa ção.Q8K"));
}

// The fill goes through the cells in order and gives up at the first picture it cannot open. What
// was loaded up to then stays.
void TestLayoutWindow::abrirWithPicturesMovedAwayStopsAtTheFirst()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString gone = s.programFolder() + QStringLiteral("Tiles/levado/");
    QStringList lines = layoutLines(set, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Cells 5 to 12 point into a folder this test does not create, so eight pictures are missing
    // but one box is expected.
    for (int k = 5; k <= 12; ++k)
        lines[k - 1] = gone + QString::number(k) + QStringLiteral(".bmp");
    const QString path = s.programFolder() + QStringLiteral("Docs/movido.Q8K");
    QVERIFY(writeLayoutFile(path, lines));

    s.watcher().planFileName(path);
    s.principal().FileOpen1Execute();
    TMDIChild *w = s.newest();
    QVERIFY(w);
    QVERIFY(ticked(w));
    QTRY_COMPARE(s.watcher().boxes().size(), 1);
    QTest::qWait(200);   // only to see that no second box follows
    QCOMPARE(s.watcher().boxes().size(), 1);
    const testsupport::SeenBox &box = s.watcher().boxes().first();
    QCOMPARE(box.text, notFound(gone + QStringLiteral("5.bmp")));
    QCOMPARE(box.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(box.icon, QMessageBox::Critical);

    // Cells 1 to 4 come before the failure and keep their pictures.
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(cellColour(w, k), tileColour(k));
    for (int k = 5; k <= 12; ++k)
        QVERIFY(cellIsEmpty(w, k));
    // The text still holds all the addresses, also those of the cells that stayed empty.
    QCOMPARE(shownLines(w), lines);
    QCOMPARE(s.state().CellsLoaded, 0);
}

// A name typed without a suffix gets the default one, and a file that is not there still opens a
// window under its name. The window then has placeholder lines, and nothing is created on disk.
void TestLayoutWindow::abrirTypedNameThatDoesNotExist()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    s.watcher().planFileName(QStringLiteral("inexistente"));
    s.principal().FileOpen1Execute();

    const QString path = s.programFolder() + QStringLiteral("Docs/inexistente.Q8K");
    TMDIChild *w = s.newest();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), path);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(s.state().LayoutSource, quadrivo::FromText);
    QVERIFY(ticked(w));
    // The tick takes the first line, "%1:-address%", for a file name. There is no dot in it, so
    // the extension named in the box is empty.
    QTRY_COMPARE(s.watcher().boxes().size(), 1);
    // ")" sorts before ".", so the box adds no full stop.
    QCOMPARE(s.watcher().boxes().first().text, QStringLiteral("Unknown picture file extension (.)"));
    QCOMPARE(shownLines(w), placeholderLines());
    for (int k = 1; k <= 12; ++k)
        QVERIFY(cellIsEmpty(w, k));
}

// A cancelled Abrir leaves FromText in the shared state, and the next Novo has to set Fresh again.
// Otherwise its tick would try to open the placeholder lines as pictures and show a box, as in
// abrirTypedNameThatDoesNotExist().
void TestLayoutWindow::abrirCancelledOpensNothing()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);
    s.watcher().planCancel();
    s.principal().FileOpen1Execute();
    QVERIFY(s.principal().layoutWindows().isEmpty());
    QCOMPARE(s.state().LayoutSource, quadrivo::FromText);

    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    QCOMPARE(shownLines(w), layoutLines(set, sameTile(0)));
    QVERIFY(s.watcher().boxes().isEmpty());
}

// When reading fails, the window stays open under the file's name with one box shown. LayoutSource
// is not switched, so its tick makes a fresh fill.
void TestLayoutWindow::abrirUnreadableFile()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    // A file that opens but whose reading fails, also for root.
    const QString path = s.programFolder() + QString::fromUtf8("Docs/ilegível.Q8K");
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    QFile probe(path);
    // The comma runs readAll() first and looks at the error afterwards. The test is skipped if the
    // file cannot be opened at all or if reading it raises no error.
    if (!probe.open(QIODevice::ReadOnly) || (probe.readAll(), probe.error() == QFileDevice::NoError))
        QSKIP("this system reads /proc/self/mem without an error");
    // Taken from a real failure, so the expected box has this system's own wording.
    const QString reason = probe.errorString();
    probe.close();

    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);
    s.watcher().planFileName(path);
    s.principal().FileOpen1Execute();

    TMDIChild *w = s.newest();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), path);
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             quadrivo::errorBoxText(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason)));
    // Unlike a cancelled Abrir or one for a file that is not there, which both leave FromText
    // behind.
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);   // not set by the failed Abrir
    // The tick then fills fresh, under the file's name.
    QVERIFY(ticked(w));
    QCOMPARE(shownLines(w), layoutLines(set, sameTile(0)));
    QCOMPARE(w->windowTitle(), path);
    QCOMPARE(s.watcher().boxes().size(), 1);
}

void TestLayoutWindow::abrirRefusesANamedPipe()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    const QString path = s.programFolder() + QStringLiteral("Docs/fila.Q8K");
    // encodeName() turns the path into the bytes the system call needs; mkfifo() returns 0 when
    // the pipe was made.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Reading it to its end would wait for a writer for ever.
    s.watcher().planFileName(path);
    s.principal().FileOpen1Execute();
    TMDIChild *w = s.newest();
    QVERIFY(w);
    // The window still opens under the pipe's name. Only the text is missing, so the placeholder
    // lines are shown.
    QCOMPARE(w->windowTitle(), path);
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             quadrivo::errorBoxText(quadrivo::cannotOpenFileMessage(path, quadrivo::notRegularFileReason(S_IFIFO))));
    QCOMPARE(shownLines(w), placeholderLines());
}

// The same file shown in many cells has to be decoded and held once, also across windows.
void TestLayoutWindow::cellsShareOnePicture()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *first = s.novo();
    QVERIFY(ticked(first));
    // Puts the shared flag back to what it is before a first fill, so the second window's tick
    // starts from the same state as the first one's.
    s.state().CellsLoaded = 0;
    TMDIChild *second = s.novo();
    QVERIFY(ticked(second));

    // Twelve cells of two windows and the palette's slot 0 hold tile 0: one decoded 128 by 128
    // image for all the cells, the slot its own scaled one.
    const uchar *bits = first->RS[0]->picture().image.constBits();
    // An empty picture has null bits too, and the comparisons below would then pass with nothing
    // loaded. constBits() does not detach, so equal pointers mean shared pixels.
    QVERIFY(bits);
    for (TMDIChild *w : {first, second})
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(w->RS[k - 1]->picture().image.constBits(), bits);
    QCOMPARE(first->RS[0]->picture().image.size(), QSize(128, 128));
    QCOMPARE(s.principal().SL[0]->picture().image.size(), QSize(64, 64));
    // At four bytes a pixel one 128 by 128 image takes 65536 bytes. A copy for each of the 24
    // cells would come to 1.5 MB and break this bound.
    QVERIFY(s.program().pictures.bytesHeld() < 1024 * 1024);
    QCOMPARE(cellColour(second, 12), tileColour(0));
}

// A picture's claimed size must not decide how much memory a cell keeps. Small files with huge
// dimensions stand in its way here, and each cell may hold only a reduced image.
void TestLayoutWindow::twelveHugeCellsHoldOnlySmallImages()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // Twelve different files of about a kilobyte whose headers each claim 5790 by 5790 pixels:
    // 128 MB each when kept whole.
    const QString folder = s.folder(QStringLiteral("enormes"));
    QStringList lines;
    for (int k = 1; k <= 12; ++k) {
        // A valid 4 by 4 picture whose header is then changed: in a BMP file the width is at byte
        // 18 and the height at byte 22, both as little-endian 32-bit numbers.
        QByteArray bytes = testsupport::bmpRle8(4, 4);
        qToLittleEndian<qint32>(5790, bytes.data() + 18);
        qToLittleEndian<qint32>(5790, bytes.data() + 22);
        // Byte 54 follows the headers of 14 and 40 bytes. With equal contents the twelve files
        // could pass for one picture, and the sum below would prove little.
        bytes[54] = char(k);   // a palette entry: a different file each time
        const QString path = folder + QString::number(k) + QStringLiteral(".bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        lines.append(path);
    }
    // Completes the 24 lines. Pictures are opened by their address line, so the number can be the
    // same for all.
    for (int k = 1; k <= 12; ++k)
        lines.append(QStringLiteral("0"));
    const QString layout = s.programFolder() + QStringLiteral("Docs/enorme.Q8K");
    QVERIFY(writeLayoutFile(layout, lines));

    TMDIChild *w = s.abrir(layout);
    QVERIFY(w);
    // A longer limit than the default, as the tick has twelve large pictures to decode.
    QVERIFY(ticked(w, 60000));
    QVERIFY(s.watcher().boxes().isEmpty());
    qint64 held = 0;
    for (int k = 1; k <= 12; ++k) {
        const QImage &image = w->RS[k - 1]->picture().image;
        // 512 by 384 is the area of all the cells together, four by three of 128 pixels each.
        QCOMPARE(image.size(), QSize(512, 384));
        held += image.sizeInBytes();
    }
    // 9437184 bytes for all twelve. The size is already checked above, so this one catches an
    // image with more than four bytes a pixel.
    QVERIFY(held <= 12 * 512 * 384 * 4);
}

// An address is opened with the bytes that stand in the file, not with a text converted there and
// back. The byte 0xE7 on its own is not valid UTF-8, so such a conversion would lose the name. The
// files are therefore made with system calls.
void TestLayoutWindow::fromTextOpensTheLinesOwnBytes()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // A tile folder named in Latin-1 ("paço"): its name is not UTF-8.
    const QByteArray folder = QFile::encodeName(s.folder(QStringLiteral("latin"))) + "pa\xe7o/";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    for (int n = 0; n < 2; ++n) {
        // Variant 5 of the colours differs from that of the loaded set, so a picture taken from
        // the set by mistake would show.
        const QByteArray bytes = testsupport::bmpSolid(128, 128, tileColour(n, 5));
        const QByteArray path = folder + QByteArray::number(n) + ".bmp";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // The result is kept until the file is closed, because a failed QVERIFY returns at once
        // and would leave the descriptor open.
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        QVERIFY(written);
    }
    QByteArray text;
    // Cells 1 to 11 use 0.bmp and cell 12 uses 1.bmp, so the two colours show that the lines are
    // read one by one.
    for (int k = 1; k <= 12; ++k)
        text += folder + QByteArray::number(k == 12 ? 1 : 0) + ".bmp\r\n";
    for (int k = 1; k <= 12; ++k)
        text += "0\r\n";
    const QString layout = s.programFolder() + QStringLiteral("Docs/latin.Q8K");
    QFile file(layout);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    TMDIChild *w = s.abrir(layout);
    QVERIFY(w);
    QVERIFY(ticked(w));
    QVERIFY(s.watcher().boxes().isEmpty());
    QCOMPARE(cellColour(w, 1), tileColour(0, 5));
    QCOMPARE(cellColour(w, 12), tileColour(1, 5));
    // Opening and filling must leave the text as it was, the byte that is not UTF-8 included.
    QCOMPARE(w->text().toBytes(), text);

    // A line holding a NUL byte opens nothing, not the name before the NUL.
    QByteArray cut = text;
    const QByteArray firstLine = folder + "0.bmp";
    // The length 10 is given because the text would otherwise end at the NUL: five bytes of
    // "1.bmp", the NUL and four of ".bmp". A file 1.bmp exists, so a name cut off there would open
    // and fill the cell.
    cut.replace(0, firstLine.size(), folder + QByteArray("1.bmp\0.bmp", 10));
    // Opening for writing drops the old contents. The first window has already read the file, so
    // the same path can serve again.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cut) == cut.size());
    file.close();
    TMDIChild *nul = s.abrir(layout);
    QVERIFY(nul && nul != w);
    QVERIFY(ticked(nul));
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             quadrivo::errorBoxText(quadrivo::cannotOpenFileMessage(
                 QFile::decodeName(folder + QByteArray("1.bmp\0.bmp", 10)), quadrivo::nulInNameReason())));
    QVERIFY(cellIsEmpty(nul, 1));

    // Removed by the same bytes they were made with, the files first, as rmdir() takes only an
    // empty folder.
    for (int n = 0; n < 2; ++n)
        ::unlink((folder + QByteArray::number(n) + ".bmp").constData());
    ::rmdir(folder.constData());
}

// A line of ten megabytes is kept whole in the text, while the box and the code view each show a
// shortened form of it.
void TestLayoutWindow::tenMegabyteLineIsShownShortened()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // A single name between two slashes, far longer than a file system allows, so opening it fails
    // with ENAMETOOLONG.
    const QString longLine = QStringLiteral("/") + QString(10 * 1024 * 1024, u'x') + QStringLiteral("/0.bmp");
    QStringList lines = placeholderLines();
    lines[0] = longLine;
    const QString layout = s.programFolder() + QStringLiteral("Docs/longo.Q8K");
    QVERIFY(writeLayoutFile(layout, lines));

    TMDIChild *w = s.abrir(layout);
    QVERIFY(w);
    QVERIFY(ticked(w));
    // The system refuses a name that long; the box names it shortened.
    QCOMPARE(s.watcher().boxes().size(), 1);
    // The first 100 characters ("/" and 99 of x), an ellipsis and the last 100 (94 of x and the
    // six of "/0.bmp").
    const QString shown = QStringLiteral("/") + QString(99, u'x') + QChar(0x2026) + QString(94, u'x')
                        + QStringLiteral("/0.bmp");
    QCOMPARE(s.watcher().boxes().first().text,
             quadrivo::errorBoxText(quadrivo::cannotOpenFileMessage(shown, qt_error_string(ENAMETOOLONG))));
    // The text keeps the whole line; the code view shows it cut down.
    QCOMPARE(w->text().address(1), longLine.toUtf8());
    QCOMPARE(w->text().toBytes(), layoutBytes(lines));
    const QStringList view = shownLines(w);
    QCOMPARE(view.size(), 24);
    // The kept start, the kept end and one character for the cut between them.
    QCOMPARE(view.first().size(), 2 * quadrivo::LayoutText::kDisplayLineKeep + 1);
    QCOMPARE(view.mid(1), lines.mid(1));
}

// Screen readers get the start of a long line, never the whole of it.
void TestLayoutWindow::longLinesGiveShortCellNames()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    QStringList lines = placeholderLines();
    // The description is made from the file name, without the folder, so "/pasta/" must not show
    // up in it.
    lines[0] = QStringLiteral("/pasta/") + QString(1024 * 1024, u'x') + QStringLiteral(".bmp");
    // Index 12 is the line with the tile number of cell 1, the first after the twelve addresses.
    lines[12] = QString(1024 * 1024, u'7');
    const QString layout = s.programFolder() + QStringLiteral("Docs/longo.Q8K");
    QVERIFY(writeLayoutFile(layout, lines));

    TMDIChild *w = s.abrir(layout);
    QVERIFY(w);
    QVERIFY(ticked(w));
    // Both texts are cut at 255 characters, the tile number without counting the words before it.
    // The cut falls inside the file name, so ".bmp" is gone from the description.
    QCOMPARE(w->RS[0]->accessibleName(), QStringLiteral("Cell 1, tile ") + QString(255, u'7'));
    QCOMPARE(w->RS[0]->accessibleDescription(), QString(255, u'x'));
}

// The largest layout file there may be, 24 lines and then nothing but line ends: the window
// opens it, fills its cells from the 24 lines, shows a bounded view (the first lines after line
// 24 and how many more there are), and Salvar Como writes the file back byte for byte.
void TestLayoutWindow::abrirFileOfLineEnds()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QStringList lines = layoutLines(set, sameTile(3));
    QByteArray bytes = layoutBytes(lines);
    // How many two-byte line ends still fit under the limit. The division rounds down, so the file
    // may end one byte short of it but never goes over.
    const qsizetype extra = (quadrivo::kLayoutFileLimit - bytes.size()) / 2;
    bytes += QByteArray("\r\n").repeated(extra);
    const QString layout = s.programFolder() + QStringLiteral("Docs/linhas.Q8K");
    {
        // The inner block ends the life of the QFile, which flushes and closes it before the
        // window reads the file.
        QFile file(layout);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    TMDIChild *w = s.abrir(layout);
    QVERIFY(w);
    QVERIFY(ticked(w));
    QVERIFY(s.watcher().boxes().isEmpty());
    QCOMPARE(w->text().extraLineCount(), int(extra));
    QVERIFY(!cellIsEmpty(w, 1) && !cellIsEmpty(w, 12));
    QCOMPARE(cellColour(w, 1), cellColour(w, 12));
    const QStringList view = shownLines(w);
    const int shown = int(quadrivo::LayoutText::kDisplayExtraLines);
    // The 24 layout lines, the first of the extra ones and a last line that tells how many are not
    // shown.
    QCOMPARE(view.size(), 24 + shown + 1);
    QCOMPARE(view.mid(0, 24), lines);
    QCOMPARE(view.mid(24, shown), QStringList(shown, QString()));
    // The note gets the number of hidden lines and the number of the last line shown.
    QCOMPARE(view.last(), quadrivo::LayoutText::moreLinesNote(extra - shown, 24 + shown));
    QVERIFY(w->Memo1->toPlainText().size() < 16 * 1024);

    s.watcher().planFileName(QStringLiteral("de volta"));
    w->SalvarComo1Click();
    QVERIFY(s.watcher().boxes().isEmpty());
    // The cut view must not reach the disk: what is saved comes from the text, with every line end
    // in it.
    QVERIFY(readFile(s.programFolder() + QStringLiteral("Docs/de volta.Q8K")) == bytes);
}

// Salvar Como writes a copy of the text at that moment. It does not tie the window to the file, so
// later clicks change only the window.
void TestLayoutWindow::salvarComoWritesTheTextAsItIsThen()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    QPointer<TMDIChild> w = s.novo();
    QVERIFY(ticked(w));
    selectTile(s.principal(), 34);
    clickCell(w, 6);

    s.watcher().planFileName(QString::fromUtf8("meu layout ç"));
    w->SalvarComo1->trigger();
    const testsupport::ModalWatcher::SeenFileDialog &seen = s.watcher().fileDialogs().last();
    QCOMPARE(seen.directory, s.programFolder() + QStringLiteral("Docs"));
    QCOMPARE(seen.nameFilters, QStringList{kLayoutFilter});
    QCOMPARE(seen.defaultSuffix, QStringLiteral("Q8K"));

    const QString path = s.programFolder() + QString::fromUtf8("Docs/meu layout ç.Q8K");
    QList<int> tiles = sameTile(0);
    tiles[5] = 34;
    const QByteArray saved = layoutBytes(layoutLines(set, tiles));
    QCOMPARE(readFile(path), saved);
    // Spelled out without the helpers: after the 34 of cell 6 come the zeros of cells 7 to 12, and
    // the last line has its line end too.
    QVERIFY(saved.endsWith("34\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    // Saving does not rename the window.
    QCOMPARE(w->windowTitle(), QStringLiteral("NONAME1"));
    QVERIFY(s.watcher().boxes().isEmpty());

    // Saving again offers the same name; later clicks and closing leave the file alone.
    s.watcher().planCancel();
    w->SalvarComo1Click();
    QCOMPARE(s.watcher().fileDialogs().last().prefilledName, QString::fromUtf8("meu layout ç.Q8K"));
    clickCell(w, 1);
    clickCell(w, 12);
    w->FileCloseItemClick();
    // The window goes although it was changed after the save, and no box asks about it.
    QTRY_VERIFY(!w);
    QCOMPARE(readFile(path), saved);
    QVERIFY(s.watcher().boxes().isEmpty());
}

// Two ways in which the target cannot be created, each with the system error whose wording the box
// has to show.
void TestLayoutWindow::salvarComoFailure_data()
{
    QTest::addColumn<QString>("typed");   // under the session's scratch folder "destino"
    QTest::addColumn<int>("reason");
    QTest::newRow("missing folder") << QString::fromUtf8("não existe/novo.Q8K") << ENOENT;
    // The path goes through a regular file as if it were a folder, which the system reports as
    // ENOTDIR.
    QTest::newRow("folder is a file") << QStringLiteral("arquivo.txt/novo.Q8K") << ENOTDIR;
}

void TestLayoutWindow::salvarComoFailure()
{
    QFETCH(QString, typed);
    QFETCH(int, reason);
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    const QString base = s.folder(QStringLiteral("destino"));
    // The plain file that stands where the second row expects a folder. It is made for both rows
    // and matters only to that one.
    QFile regular(base + QStringLiteral("arquivo.txt"));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));

    s.watcher().planFileName(base + typed);
    w->SalvarComo1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             QStringLiteral("Cannot create file \"%1\". %2.").arg(base + typed, qt_error_string(reason)));
    // A failed save must leave nothing under the chosen name.
    QVERIFY(!QFileInfo::exists(base + typed));
    QCOMPARE(w->windowTitle(), QStringLiteral("NONAME1"));
}

// A name that just fits the file system's limit (255 bytes) saves over the file there: the
// temporary file's hidden name is shortened to fit.
void TestLayoutWindow::salvarComoTakesTheLongestName()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // 251 letters and the four characters of ".Q8K" make 255, each one byte long.
    const QString name = QString(251, u'a') + QStringLiteral(".Q8K");
    const QString path = s.programFolder() + QStringLiteral("Docs/") + name;
    {
        QFile file(path);
        // Shows whether names of this length work here at all, and makes the file that the save
        // has to replace.
        if (!file.open(QIODevice::WriteOnly))
            QSKIP("this file system does not take 255-byte names");
        file.write("texto antigo\r\n");
    }
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));

    s.watcher().planFileName(name);
    w->SalvarComo1Click();
    // The set load and this save. No further dialog or box comes up about the file that is already
    // there.
    QCOMPARE(s.watcher().fileDialogs().size(), 2);
    QVERIFY(s.watcher().boxes().isEmpty());
    QCOMPARE(readFile(path), w->text().toBytes());
    // Hidden files are listed as well, so a temporary file left behind would appear beside the
    // saved one.
    QCOMPARE(QDir(s.programFolder() + QStringLiteral("Docs")).entryList(QDir::Files | QDir::Hidden),
             QStringList{name});
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLayoutWindow)
#include "test_layoutwindow.moc"
