/*
 * Tests the two commands of a layout window that write files: exporting the twelve cells as one
 * bitmap, and deriving a collision layout from a chosen collision set. Each test builds its own
 * Session, loads a tile set, opens or makes a layout window and waits for its timer tick before
 * using it. Results are read from the boxes the watcher saw, the files on disk, the window texts
 * and the grabbed pixels. The export number belongs to the program's state, not to a window, so
 * the expected file names depend on the order of the exports within a test.
 */
#include "layoutsession.h"
#include "core/exportname.h"
#include "core/messages.h"
#include "platform/boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <cerrno>

#include "support/bmpfixtures.h"
#include "support/toplevelwindows.h"
#include "windows/work/tmavform.h"

using namespace layouttest;
using testsupport::tileColour;

namespace {

const QString kCollisionFilter = QString::fromUtf8("Definição de Colisão (*.Q8C)");

// Top-left corner of a cell on the export canvas, four cells to a row of 128 pixel squares. Cell 6
// gives 5 % 4 = 1 and 5 / 4 = 1, so (128, 128).
QPoint origin(int cell)
{
    return QPoint((cell - 1) % 4 * 128, (cell - 1) / 4 * 128);
}


bool writeSolid(const QString &path, int size, QColor colour)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(testsupport::bmpSolid(size, size, colour)) > 0;
}

// Where two pictures first differ, or an empty text when they are the same.
QString difference(const QImage &actual, const QImage &expected)
{
    // Sizes go first, so the loops below never read a pixel outside the actual picture.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2): %3 instead of %4")
                    .arg(x).arg(y)
                    .arg(QColor(actual.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
    return QString();
}

// Brings the file to the format of the expected canvas, so that pixel values compare directly. A
// file that does not load gives a null image, which difference() reports as a wrong size.
QImage exported(const QString &path)
{
    return QImage(path, "BMP").convertToFormat(QImage::Format_RGB32);
}

QString infoText(const QString &path)
{
    return QStringLiteral("Arquivo salvo como: ") + path;
}

// The reason is the system's own text for the error code, so the expected message follows the
// platform the test runs on.
QString cannotCreate(const QString &path, int error)
{
    return QStringLiteral("Cannot create file \"%1\". %2.").arg(path, qt_error_string(error));
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase(), cleanup() and the _data()
// function, which it calls around them. As no Session is shared, export numbers and window
// captions start afresh in each test.
class TestExportCollision : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void exportPaintsOverThePreviousCanvas();
    void exportNamesFollowTheCaptionAndTheCount();
    void exportThatCannotBeWrittenUsesUpItsNumber();
    void layoutInTheTileSetKeepsItsPictures_data();
    void layoutInTheTileSetKeepsItsPictures();

    void collisionLayoutOfTheExample();
    void derivingAgainReplacesTheFileOnly();
    void collisionCancelledChangesNothing();
    void collisionWithoutTempOpensNoWindow();
    void collisionFolderWithLineBreakIsRefused();

private:
    // Filled once before the first test and compared after each one.
    testsupport::TopLevelWindows mWindows;
};

void TestExportCollision::initTestCase()
{
    // Windows that exist before the first test are noted here, so that cleanup() does not take
    // them for leaks.
    mWindows.remember();
}

void TestExportCollision::cleanup()
{
    // Everything the test made is gone with it: no window of its own outlives it.
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

// Two exports in one session share a canvas: what the second does not paint over still shows the
// first. The expected image is therefore built once and painted on in the same two stages.
void TestExportCollision::exportPaintsOverThePreviousCanvas()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString small = s.folder(QStringLiteral("pequenos ç"));
    // Seed 1 gives these pictures other colours than the loaded set, which is made with seed 0, so
    // a picture taken from the wrong folder shows up in the comparison.
    for (int n = 1; n <= 12; ++n)
        QVERIFY(writeSolid(small + QString::number(n) + QStringLiteral(".bmp"), 64, tileColour(n, 1)));
    const QString big = s.folder(QStringLiteral("grande")) + QStringLiteral("g.bmp");
    const QColor bigColour(10, 200, 30);
    QVERIFY(writeSolid(big, 200, bigColour));
    const QString layouts = s.folder(QStringLiteral("layouts"));

    // First export of the run: 64 by 64 tiles on the white canvas.
    QStringList smallLines = layoutLines(small, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    QVERIFY(writeLayoutFile(layouts + QStringLiteral("pequeno.Q8K"), smallLines));
    TMDIChild *a = s.abrir(layouts + QStringLiteral("pequeno.Q8K"));
    QVERIFY(ticked(a));
    QVERIFY(s.watcher().boxes().isEmpty());
    // Goes through the action, so its connection to the handler is covered as well; the second
    // export calls the handler directly.
    a->ExportarBitmap1->trigger();

    const QString first = layouts + QStringLiteral("pequeno1.bmp");
    QCOMPARE(s.watcher().boxes().size(), 1);
    const testsupport::SeenBox &info = s.watcher().boxes().first();
    QCOMPARE(info.text, infoText(first));
    QCOMPARE(info.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(info.icon, QMessageBox::NoIcon);
    QCOMPARE(info.buttons, QStringList{QStringLiteral("OK")});

    const QByteArray bytes = readFile(first);
    // 512 * 384 pixels of 3 bytes are 589824, plus 54 bytes of headers. A row takes 1536 bytes,
    // already a multiple of four, so there is no padding to add.
    QCOMPARE(bytes.size(), 589878);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    auto le16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    QCOMPARE(le32(2), 589878u);     // file size
    QCOMPARE(le32(10), 54u);        // pixels right after the two headers: no colour table
    QCOMPARE(le32(14), 40u);        // information header
    QCOMPARE(le32(18), 512u);
    QCOMPARE(le32(22), 384u);       // positive: rows bottom-up
    QCOMPARE(le16(26), quint16(1));
    QCOMPARE(le16(28), quint16(24));
    QCOMPARE(le32(30), 0u);         // no compression

    // Four columns and three rows of 128 pixel cells. This image lives on to the second comparison
    // and must not be cleared between the two.
    QImage expected(512, 384, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        // The 64 pixel tiles are not stretched: each fills the top-left quarter of its square and
        // leaves the rest white.
        for (int k = 1; k <= 12; ++k)
            painter.fillRect(QRect(origin(k), QSize(64, 64)), tileColour(k, 1));
    }
    QString diff = difference(exported(first), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Second export: a 200 by 200 picture in cell 1 reaches into the squares of cells 2, 5 and
    // 6; cell 2's small tile covers only its own quarter; cell 12 has no picture and keeps what
    // the first export left.
    QStringList mixed = layoutLines(set, {0, 0, 13, 14, 15, 16, 17, 18, 19, 20, 21, 99});
    // Only the address lines of cells 1 and 2 change; their number lines stay 0. The pictures
    // checked below are thus those of the addresses, not of the numbers.
    mixed[0] = big;
    mixed[1] = small + QStringLiteral("2.bmp");
    QVERIFY(writeLayoutFile(layouts + QStringLiteral("misto.Q8K"), mixed));
    TMDIChild *b = s.abrir(layouts + QStringLiteral("misto.Q8K"));
    QVERIFY(ticked(b));
    // Waits for the box about the missing picture, which need not be there as soon as the tick is
    // seen. With the information box of the first export that makes two.
    QTRY_COMPARE(s.watcher().boxes().size(), 2);   // 99.bmp is not in the set
    QVERIFY(cellIsEmpty(b, 12));
    // On screen each cell shows its picture from the top-left corner, clipped to the cell.
    const QColor background = b->palette().color(QPalette::Window);
    // The 200 pixel picture fills cell 1 to its last pixel, while the 64 pixel tile in cell 2 ends
    // at (63, 63) and leaves background at (100, 100).
    QCOMPARE(cellColour(b, 1, QPoint(127, 127)), bigColour);
    QCOMPARE(cellColour(b, 2, QPoint(100, 100)), background);
    QCOMPARE(cellColour(b, 2, QPoint(63, 63)), tileColour(2, 1));
    QVERIFY(QFile::remove(big));                   // the export draws what the cells hold
    b->ExportarBitmap1Click();

    // The number goes on from the first export although this is another window: "misto" and 2.
    const QString second = layouts + QStringLiteral("misto2.bmp");
    QCOMPARE(s.watcher().boxes().size(), 3);
    QCOMPARE(s.watcher().boxes().last().text, infoText(second));
    {
        // Painted in cell order, since later cells cover what the big picture spilled into their
        // squares. Cell 12 is left out, so its tile from the first export stays.
        QPainter painter(&expected);
        painter.fillRect(QRect(0, 0, 200, 200), bigColour);
        painter.fillRect(QRect(origin(2), QSize(64, 64)), tileColour(2, 1));
        // Cell k was given tile 10 + k: cell 3 has 13, cell 11 has 21.
        for (int k = 3; k <= 11; ++k)
            painter.fillRect(QRect(origin(k), QSize(128, 128)), tileColour(10 + k));
    }
    // Column 199 is the last one of the big picture and row 70 lies below cell 2's tile, which
    // ends at row 63.
    QCOMPARE(QColor(expected.pixel(199, 70)), bigColour);   // the part of cell 2's square that stays
    diff = difference(exported(second), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The first file is not touched by the second export.
    QCOMPARE(readFile(first), bytes);
}

// An export is named after the window's caption without its extension, followed by the running
// number. Three windows with different kinds of caption export in turn, so the numbers are 1, 2
// and 3.
void TestExportCollision::exportNamesFollowTheCaptionAndTheCount()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString collide = s.programFolder() + QStringLiteral("Collide/c/");
    // Tile 0 alone is enough, because a new window has tile 0 in all its cells.
    testsupport::makeTileSet(collide, 0, 0, 2, QStringLiteral("c.Q8C"));

    // A file name with an extension, in a folder whose name has a dot.
    const QString docs = s.folder(QString::fromUtf8("jogo.2 ção/Docs"));
    QVERIFY(writeLayoutFile(docs + QStringLiteral("castelo.Q8K"), layoutLines(set, sameTile(0))));
    TMDIChild *opened = s.abrir(docs + QStringLiteral("castelo.Q8K"));
    QVERIFY(ticked(opened));
    opened->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().at(0).text, infoText(docs + QStringLiteral("castelo1.bmp")));
    QVERIFY(QFileInfo(docs + QStringLiteral("castelo1.bmp")).isFile());

    // Novo's bare caption goes to the current folder, and the box names it as built.
    TMDIChild *fresh = s.novo();
    QCOMPARE(fresh->windowTitle(), QStringLiteral("NONAME2"));
    QVERIFY(ticked(fresh));
    // Set again right before the export, because the bare name resolves against whatever folder is
    // current at that moment.
    QVERIFY(QDir::setCurrent(s.currentFolder()));
    fresh->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 2);
    // The caption "NONAME2" followed by export number 2.
    QCOMPARE(s.watcher().boxes().at(1).text, infoText(QStringLiteral("NONAME22.bmp")));
    QVERIFY(QFileInfo(s.currentFolder() + QStringLiteral("NONAME22.bmp")).isFile());

    // The derived layout exports into Temp.
    s.watcher().planFileName(collide + QStringLiteral("c.Q8C"));
    fresh->DetectarColisoaPartirdePrDefinio1Click();
    TMDIChild *derived = s.newest();
    QVERIFY(derived && derived != fresh);
    QVERIFY(ticked(derived));
    derived->ExportarBitmap1Click();
    // The derived window's caption is the path of TMP1.Q8K, so its name part "TMP1" and number 3
    // give TMP13.bmp.
    const QString temp = s.programFolder() + QStringLiteral("Temp/TMP13.bmp");
    QCOMPARE(s.watcher().boxes().size(), 3);
    QCOMPARE(s.watcher().boxes().at(2).text, infoText(temp));
    QVERIFY(QFileInfo(temp).isFile());
    QCOMPARE(s.state().ExportCount, 3);
}

// A failed export still counts, so the next attempt gets a new name. Two different failures are
// provoked, then a success that shows the number has moved on twice.
void TestExportCollision::exportThatCannotBeWrittenUsesUpItsNumber()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString gone = s.folder(QString::fromUtf8("vai sumir ç"));
    QVERIFY(writeLayoutFile(gone + QStringLiteral("castelo.Q8K"), layoutLines(set, sameTile(0))));
    TMDIChild *opened = s.abrir(gone + QStringLiteral("castelo.Q8K"));
    QVERIFY(ticked(opened));
    // Removed only after the window has loaded and ticked, so that writing the export is what
    // fails, not opening the layout.
    QVERIFY(QDir(gone).removeRecursively());

    opened->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().at(0).text, cannotCreate(gone + QStringLiteral("castelo1.bmp"), ENOENT));
    QCOMPARE(s.watcher().boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(s.state().ExportCount, 1);

    // A bare name is reported with the current folder in front.
    QVERIFY(QDir::setCurrent(s.currentFolder()));
    // A folder with the name of the coming export blocks the file. The name is known in advance:
    // caption "NONAME2" and number 2.
    QVERIFY(QDir().mkpath(s.currentFolder() + QStringLiteral("NONAME22.bmp")));
    TMDIChild *fresh = s.novo();
    QVERIFY(ticked(fresh));
    fresh->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 2);
    QCOMPARE(s.watcher().boxes().at(1).text, cannotCreate(s.currentFolder() + QStringLiteral("NONAME22.bmp"), EISDIR));

    // The same window again, with nothing cleared away: number 3 gives a name that is free.
    fresh->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 3);
    QCOMPARE(s.watcher().boxes().at(2).text, infoText(QStringLiteral("NONAME23.bmp")));
    QVERIFY(QFileInfo(s.currentFolder() + QStringLiteral("NONAME23.bmp")).isFile());
}

// Rows in which the export's name comes close to a numbered picture of the loaded set. The number
// used is one more than the count column, so a count of 4 exports as 5.
void TestExportCollision::layoutInTheTileSetKeepsItsPictures_data()
{
    QTest::addColumn<bool>("inSet");        // the layout kept in the set's folder, or in Docs
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("count");         // ExportCount before the export
    QTest::addColumn<QString>("written");   // the export's file name; empty: refused

    // Cut at its first ".", ".x.Q8K" would leave the number alone: 5.bmp, a picture of the set.
    QTest::newRow("hidden, in the set") << true << ".x.Q8K" << 4 << ".x5.bmp";
    // "1.Q8K" would export as 11.bmp: refused, and the number is used up.
    QTest::newRow("numbered, in the set") << true << "1.Q8K" << 0 << QString();
    // Number 2 after "1" gives 12.bmp, which is also a picture of the set; in another folder there
    // is nothing to protect, so it is written.
    QTest::newRow("numbered, elsewhere") << false << "1.Q8K" << 1 << "12.bmp";
}

void TestExportCollision::layoutInTheTileSetKeepsItsPictures()
{
    QFETCH(bool, inSet);
    QFETCH(QString, layout);
    QFETCH(int, count);
    QFETCH(QString, written);
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString folder = inSet ? set : s.folder(QStringLiteral("Docs"));
    // The set's picture the export's number alone, or the layout's digits and it, would name.
    const QString picture = set + quadrivo::exportFileName(QFileInfo(layout).baseName(), count + 1);
    // The rows lead to 5.bmp, 11.bmp and 12.bmp, all among the tiles 0 to 40 that loadTileSet()
    // writes. The bytes are compared again after the export.
    const QByteArray before = readFile(picture);
    QVERIFY(!before.isEmpty());
    QVERIFY(writeLayoutFile(folder + layout, layoutLines(set, sameTile(1))));
    TMDIChild *opened = s.abrir(folder + layout);
    QVERIFY(ticked(opened));
    // Set directly in the program's state, which saves making that many exports first.
    s.state().ExportCount = count;
    opened->ExportarBitmap1Click();

    QCOMPARE(s.watcher().boxes().size(), 1);
    if (written.isEmpty()) {
        QCOMPARE(s.watcher().boxes().at(0).text,
                 quadrivo::errorBoxText(quadrivo::cannotCreateFileMessage(picture, quadrivo::setPictureReason())));
    } else {
        QCOMPARE(s.watcher().boxes().at(0).text, infoText(folder + written));
        QVERIFY(QFileInfo(folder + written).isFile());
    }
    QCOMPARE(readFile(picture), before);
    // The number is used up whether the export was written or refused.
    QCOMPARE(s.state().ExportCount, count + 1);
}

// A collision layout keeps the tile numbers of its source and swaps the folder in the address
// lines for that of the chosen collision set. The result is checked as a file in Temp, as text in
// a new window and as pixels.
void TestExportCollision::collisionLayoutOfTheExample()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString collide = s.programFolder() + QString::fromUtf8("Collide/colisão um/");
    // The same tile numbers as the loaded set but seed 2, so the colours tell which of the two
    // folders a cell was loaded from.
    testsupport::makeTileSet(collide, 0, 40, 2, QStringLiteral("def.Q8C"));

    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    selectTile(s.principal(), 34);
    clickCell(w, 2);
    selectTile(s.principal(), 7);
    for (int k = 3; k <= 12; ++k)
        clickCell(w, k);
    // Cell 1 is never clicked and keeps tile 0 of the new window.
    const QList<int> tiles{0, 34, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);

    s.watcher().planFileName(collide + QStringLiteral("def.Q8C"));
    w->DetectarColisoaPartirdePrDefinio1->trigger();
    // The last dialog, because loading the tile set has already opened one.
    const testsupport::ModalWatcher::SeenFileDialog &seen = s.watcher().fileDialogs().last();
    QCOMPARE(seen.directory, s.programFolder() + QStringLiteral("Collide"));
    QCOMPARE(seen.nameFilters, QStringList{kCollisionFilter});
    QCOMPARE(seen.defaultSuffix, QStringLiteral("Q8C"));

    const QString derivedPath = s.programFolder() + QStringLiteral("Temp/TMP1.Q8K");
    const QStringList derivedLines = layoutLines(collide, tiles);
    QCOMPARE(readFile(derivedPath), layoutBytes(derivedLines));
    QCOMPARE(s.state().LayoutSource, quadrivo::FromText);

    TMDIChild *derived = s.newest();
    QVERIFY(derived && derived != w);
    QCOMPARE(derived->windowTitle(), derivedPath);
    QCOMPARE(shownLines(derived), derivedLines);
    QVERIFY(ticked(derived));
    for (int k = 1; k <= 12; ++k)
        QCOMPARE(cellColour(derived, k), tileColour(tiles.at(k - 1), 2));
    // Compared a second time after the tick, which must load the pictures without altering the
    // lines.
    QCOMPARE(shownLines(derived), derivedLines);
    QCOMPARE(shownLines(w), layoutLines(set, tiles));
    QVERIFY(s.watcher().boxes().isEmpty());
}

// Each derivation writes the same TMP1.Q8K and opens another window on it. Windows opened earlier
// keep the text and pictures they loaded, even though the file beneath them now holds something
// else.
void TestExportCollision::derivingAgainReplacesTheFileOnly()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString one = s.programFolder() + QStringLiteral("Collide/um/");
    const QString two = s.programFolder() + QString::fromUtf8("Collide/dois ç/");
    testsupport::makeTileSet(one, 0, 40, 2, QStringLiteral("um.Q8C"));
    // A third seed, so the pictures of the two collision sets can be told apart.
    testsupport::makeTileSet(two, 0, 40, 3, QStringLiteral("outro.Q8C"));
    const QString derivedPath = s.programFolder() + QStringLiteral("Temp/TMP1.Q8K");

    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    selectTile(s.principal(), 34);
    clickCell(w, 1);
    QList<int> tiles = sameTile(0);
    tiles[0] = 34;

    s.watcher().planFileName(one + QStringLiteral("um.Q8C"));
    w->DetectarColisoaPartirdePrDefinio1Click();
    TMDIChild *first = s.newest();
    QVERIFY(ticked(first));

    // Only the marker's folder counts; the typed name need not exist.
    s.watcher().planFileName(two + QStringLiteral("nenhum"));
    w->DetectarColisoaPartirdePrDefinio1Click();
    TMDIChild *second = s.newest();
    QVERIFY(second != first);
    QCOMPARE(first->windowTitle(), derivedPath);
    // Both windows carry the same path as caption, so captions cannot tell derived windows apart;
    // the test keeps the pointers instead.
    QCOMPARE(second->windowTitle(), derivedPath);
    QCOMPARE(readFile(derivedPath), layoutBytes(layoutLines(two, tiles)));
    QVERIFY(ticked(second));
    QCOMPARE(shownLines(first), layoutLines(one, tiles));
    QCOMPARE(cellColour(first, 1), tileColour(34, 2));
    QCOMPARE(shownLines(second), layoutLines(two, tiles));

    // From a derived window: its numbers again, with the newly chosen folder.
    s.watcher().planFileName(one + QStringLiteral("um.Q8C"));
    second->DetectarColisoaPartirdePrDefinio1Click();
    TMDIChild *third = s.newest();
    QVERIFY(third != second);
    QCOMPARE(readFile(derivedPath), layoutBytes(layoutLines(one, tiles)));
    QCOMPARE(shownLines(third), layoutLines(one, tiles));
    QVERIFY(ticked(third));
    QCOMPARE(cellColour(third, 1), tileColour(34, 2));
    QCOMPARE(shownLines(second), layoutLines(two, tiles));
    // The new window and the three derived from it.
    QCOMPARE(s.principal().layoutWindows().size(), 4);
    QVERIFY(s.watcher().boxes().isEmpty());
}

void TestExportCollision::collisionCancelledChangesNothing()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    w->ExportarBitmap1Click();   // leaves its pieces in the scratch list
    QCOMPARE(s.watcher().boxes().size(), 1);
    // Makes sure there is something in the list, as otherwise finding it empty after the cancel
    // would prove nothing.
    QVERIFY(s.program().mAvForm->RichEdit1.lineCount() > 0);

    s.watcher().planCancel();
    w->DetectarColisoaPartirdePrDefinio1Click();
    // One dialog from loading the tile set and the cancelled one.
    QCOMPARE(s.watcher().fileDialogs().size(), 2);
    QCOMPARE(s.principal().layoutWindows().size(), 1);
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);
    // The scratch list is emptied even though the dialog was cancelled; the layout state, the
    // windows and Temp stay as they were.
    QCOMPARE(s.program().mAvForm->RichEdit1.lineCount(), 0);
    QVERIFY(!QFileInfo::exists(s.programFolder() + QStringLiteral("Temp/TMP1.Q8K")));
    QCOMPARE(s.watcher().boxes().size(), 1);
}

void TestExportCollision::collisionWithoutTempOpensNoWindow()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    const QString collide = s.programFolder() + QStringLiteral("Collide/c/");
    testsupport::makeTileSet(collide, 0, 0, 2, QStringLiteral("c.Q8C"));
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    // Removed after the program has started and the window is ready, so the first thing to miss
    // the folder is writing the derived layout.
    QVERIFY(QDir(s.programFolder() + QStringLiteral("Temp")).removeRecursively());

    s.watcher().planFileName(collide + QStringLiteral("c.Q8C"));
    w->DetectarColisoaPartirdePrDefinio1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             cannotCreate(s.programFolder() + QStringLiteral("Temp/TMP1.Q8K"), ENOENT));
    QCOMPARE(s.principal().layoutWindows().size(), 1);
    // A derivation that fails to write leaves the source mark as it was; it becomes FromText when
    // one succeeds, as in collisionLayoutOfTheExample().
    QCOMPARE(s.state().LayoutSource, quadrivo::Fresh);
}

// A collision set whose folder name holds a line break would give a derived layout of more than
// 24 lines: it is refused before anything is written or opened.
void TestExportCollision::collisionFolderWithLineBreakIsRefused()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // The folder stands in each of the twelve address lines, so each would split in two: 24 lines
    // and 12 numbers, 36 in place of 24.
    const QString collide = s.programFolder() + QStringLiteral("Collide/linha\nquebrada/");
    testsupport::makeTileSet(collide, 0, 12, 2, QStringLiteral("def.Q8C"));
    TMDIChild *w = s.novo();
    QVERIFY(ticked(w));
    const QString derivedPath = s.programFolder() + QStringLiteral("Temp/TMP1.Q8K");
    const int windows = s.principal().layoutWindows().size();

    s.watcher().planFileName(collide + QStringLiteral("def.Q8C"));
    w->DetectarColisoaPartirdePrDefinio1->trigger();
    QCOMPARE(s.watcher().boxes().size(), 1);
    QCOMPARE(s.watcher().boxes().first().text,
             quadrivo::errorBoxText(quadrivo::lineBreakInFolderMessage(collide)));
    // The session's Temp starts without this file, so its absence shows that the refusal came
    // before any writing.
    QVERIFY(!QFile::exists(derivedPath));
    QCOMPARE(s.principal().layoutWindows().size(), windows);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestExportCollision)
#include "test_exportcollision.moc"
