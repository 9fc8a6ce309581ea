/*
 * Checks the path a layout takes from pictures to a BMP file: up to twelve pictures are drawn at
 * fixed places on a white 512 by 384 canvas, which is encoded as 24-bit BMP bytes and written to
 * disk. Drawing and encoding are tested separately first, and that pair then serves as the
 * reference for drawLayoutAsBmp(), which does both in one call. Expected pixels come from small
 * generated images and a cell grid computed here. The tests that write files share one temporary
 * folder, and the process's current folder is put back after each test.
 */
#include "pictures/bitmapfile.h"
#include "pictures/picture.h"
#include "pictures/error.h"
#include "support/bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace quadrivo;
using namespace testsupport;

namespace {

// Reads at any byte offset, aligned or not, which the header needs because its 32-bit fields start
// at offset 2. There is no bounds check, so callers compare the size of the bytes first.
quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QImage solid(int w, int h, QColor c, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(c);
    return image;
}

QImage patterned(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, fixturePixel(x, y).rgb());
    return image;
}

// Encodes and saves in one step, turning the outcome into text that a test can compare: empty when
// the save worked, otherwise the message of the PlatformError. Any other exception goes through
// and fails the test.
QString saveError(const QImage &image, const QString &path)
{
    try {
        saveBitmapBytes(encodeBmp(image), path);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

// Cells count from 1, four to a row, 128 pixels apart. Cell 6 gives 5 % 4 = 1 and 5 / 4 = 1, so
// (128, 128); cell 12 gives (384, 256), the last one on the canvas.
QPoint cellOrigin(int k)
{
    return QPoint(128 * ((k - 1) % 4), 128 * ((k - 1) / 4));
}

} // namespace

class TestBitmapFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void workCanvasIsWhite();
    void headerOfTheWorkCanvas();
    void rowsAreBottomUpBgrAndPadded();
    void encodingIsRepeatable();
    void encodedBitmapDecodesToTheSamePixels();

    void smallTilesLeaveTheirSquareWhite();
    void largePictureReachesIntoLaterCellsUnlessDrawnOver();
    void transparentPixelsKeepWhatIsBelow();
    void nullCellDrawsNothing();
    void drawingAsBitmapMatchesDrawingThenEncoding_data();
    void drawingAsBitmapMatchesDrawingThenEncoding();

    void saveBitmapReplacesTheFile();
    void saveBitmapFailures_data();
    void saveBitmapFailures();

private:
    // The space and the accented letters put every path built from this folder through file name
    // encoding.
    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/pasta ção XXXXXX")};
    QString mStartFolder;
};

void TestBitmapFile::initTestCase()
{
    QVERIFY(mDir.isValid());
    mStartFolder = QDir::currentPath();
}

// Runs after each test and data row, even a failed one. A check that fails after setCurrent()
// leaves its function at once, so the folder cannot be restored reliably there.
void TestBitmapFile::cleanup()
{
    QDir::setCurrent(mStartFolder);
}

void TestBitmapFile::workCanvasIsWhite()
{
    const QImage canvas = newWorkCanvas();
    QCOMPARE(canvas.size(), QSize(512, 384));
    QCOMPARE(canvas.format(), QImage::Format_RGB32);
    QCOMPARE(canvas, solid(512, 384, Qt::white));
}

void TestBitmapFile::headerOfTheWorkCanvas()
{
    const QByteArray b = encodeBmp(newWorkCanvas());
    // A row is 512 * 3 = 1536 bytes, already a multiple of 4, so it has no padding. With 384 rows
    // and 54 bytes of headers the file has 589878 bytes.
    QCOMPARE(b.size(), 54 + 1536 * 384);
    QCOMPARE(b.left(2), QByteArray("BM"));
    QCOMPARE(u32(b, 2), quint32(589878));
    QCOMPARE(u32(b, 6), quint32(0));
    QCOMPARE(u32(b, 10), quint32(54));
    QCOMPARE(u32(b, 14), quint32(40));
    QCOMPARE(u32(b, 18), quint32(512));
    QCOMPARE(u32(b, 22), quint32(384));
    QCOMPARE(u16(b, 26), quint16(1));
    QCOMPARE(u16(b, 28), quint16(24));
    QCOMPARE(u32(b, 30), quint32(0));
    QCOMPARE(u32(b, 34), quint32(1536 * 384));
    QCOMPARE(u32(b, 38), quint32(3780));
    QCOMPARE(u32(b, 42), quint32(3780));
    QCOMPARE(u32(b, 46), quint32(0));
    QCOMPARE(u32(b, 50), quint32(0));
    QCOMPARE(b.mid(54), QByteArray(1536 * 384, char(0xff)));
}

void TestBitmapFile::rowsAreBottomUpBgrAndPadded()
{
    // 5 pixels of 3 bytes: rows of 15 bytes padded to 16.
    QImage image = solid(5, 3, QColor(1, 2, 3));
    image.setPixel(0, 2, qRgb(10, 20, 30));   // bottom row, first in the file
    image.setPixel(4, 0, qRgb(40, 50, 60));   // top row, last in the file
    const QByteArray b = encodeBmp(image);
    QCOMPARE(b.size(), 54 + 16 * 3);
    QCOMPARE(u32(b, 2), quint32(b.size()));
    QCOMPARE(u32(b, 34), quint32(48));
    QCOMPARE(b.mid(54, 3), QByteArray("\x1e\x14\x0a"));
    QCOMPARE(b.mid(57, 3), QByteArray("\x03\x02\x01"));
    QCOMPARE(b.at(54 + 15), '\0');
    // The top row is the third in the file, so it starts 32 bytes into the pixels, and its fifth
    // pixel is 4 * 3 = 12 bytes further. The bytes are 60, 50, 40: blue, green, red.
    QCOMPARE(b.mid(54 + 32 + 12, 3), QByteArray("\x3c\x32\x28"));
    QCOMPARE(b.at(54 + 47), '\0');
}

void TestBitmapFile::encodingIsRepeatable()
{
    // 37 * 3 = 111 bytes padded to 112. A padding byte left unset could differ between two calls.
    const QImage image = patterned(37, 11);   // padding in every row
    const QByteArray first = encodeBmp(image);
    QCOMPARE(encodeBmp(image), first);
    QCOMPARE(encodeBmp(image.convertToFormat(QImage::Format_ARGB32)), first);
}

void TestBitmapFile::encodedBitmapDecodesToTheSamePixels()
{
    const QImage image = patterned(37, 11);
    // Qt's own reader is the independent judge here. QImage equality also compares the format,
    // hence the conversion before comparing.
    const QImage decoded = QImage::fromData(encodeBmp(image), "BMP");
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);

    const QString path = mDir.filePath(QStringLiteral("volta ção.bmp"));
    saveBitmapBytes(encodeBmp(image), path);
    QCOMPARE(loadPicture(path).image, image);
}

void TestBitmapFile::smallTilesLeaveTheirSquareWhite()
{
    QList<QImage> cells;
    for (int k = 1; k <= 12; ++k)
        cells.append(solid(64, 64, QColor(k * 20, 255 - k * 20, k)));
    QImage canvas = newWorkCanvas();
    // The samples take both corners of each 64-pixel tile, the first pixel beyond it to the right
    // and below, and the far corner of its 128-pixel square.
    drawLayout(canvas, cells);

    const QRgb white = qRgb(255, 255, 255);
    for (int k = 1; k <= 12; ++k) {
        const QPoint o = cellOrigin(k);
        const QRgb colour = QColor(k * 20, 255 - k * 20, k).rgb();
        QCOMPARE(canvas.pixel(o), colour);
        QCOMPARE(canvas.pixel(o + QPoint(63, 63)), colour);
        QCOMPARE(canvas.pixel(o + QPoint(64, 0)), white);
        QCOMPARE(canvas.pixel(o + QPoint(0, 64)), white);
        QCOMPARE(canvas.pixel(o + QPoint(127, 127)), white);
    }
}

// Pictures are neither scaled nor clipped to their cell. The 200-pixel picture of cell 1 covers 0
// to 199 both ways, reaching into cells 2, 5 and 6. Cell 2 hides it only from x = 128 to 191, so
// red is back at 195. The null cells 5 and 6 leave it showing.
void TestBitmapFile::largePictureReachesIntoLaterCellsUnlessDrawnOver()
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    QList<QImage> cells(12);
    cells[0] = solid(200, 200, Qt::red);
    cells[1] = solid(64, 64, Qt::blue);     // cell 2 is drawn after cell 1
    cells[11] = solid(200, 200, Qt::red);   // cell 12 runs off the canvas
    QImage canvas = newWorkCanvas();
    drawLayout(canvas, cells);

    QCOMPARE(canvas.pixel(130, 10), blue);
    QCOMPARE(canvas.pixel(195, 10), red);    // cell 2, beside its tile
    QCOMPARE(canvas.pixel(10, 150), red);    // cell 5
    QCOMPARE(canvas.pixel(199, 199), red);   // cell 6
    QCOMPARE(canvas.pixel(200, 199), white);
    QCOMPARE(canvas.pixel(199, 200), white);
    QCOMPARE(canvas.pixel(384, 256), red);
    QCOMPARE(canvas.pixel(511, 383), red);
    QCOMPARE(canvas.pixel(383, 255), white);
}

void TestBitmapFile::transparentPixelsKeepWhatIsBelow()
{
    QImage icon = solid(128, 128, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
    icon.setPixel(0, 0, qRgb(0, 255, 0));
    // Only three cells are given, so this also covers a list shorter than the grid. Cell 2 lies
    // partly over the red picture, which ends at x = 199; cell 3 starts at 256 and has only the
    // canvas below.
    QList<QImage> cells{solid(200, 200, Qt::red), icon, icon};
    QImage canvas = newWorkCanvas();
    drawLayout(canvas, cells);

    QCOMPARE(canvas.pixel(128, 0), qRgb(0, 255, 0));
    QCOMPARE(canvas.pixel(150, 10), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(300, 10), qRgb(255, 255, 255));   // cell 3: white below
}

void TestBitmapFile::nullCellDrawsNothing()
{
    QImage canvas = solid(512, 384, Qt::yellow);
    const QImage before = canvas;
    drawLayout(canvas, QList<QImage>(12));
    QCOMPARE(canvas, before);

    // A null cell still takes its place in the grid: the black picture lands at cell 2, x = 128,
    // not at the origin.
    drawLayout(canvas, {QImage(), solid(10, 10, Qt::black)});
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 255, 0));
    QCOMPARE(canvas.pixel(128, 0), qRgb(0, 0, 0));
}

void TestBitmapFile::drawingAsBitmapMatchesDrawingThenEncoding_data()
{
    QTest::addColumn<QImage>("canvas");
    QTest::addColumn<QList<QImage>>("cells");

    QImage icon = solid(128, 128, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied, so green may not exceed the alpha of 100. In cell 2 this pixel falls on (133,
    // 5), over the red picture, and so has to be blended rather than copied.
    icon.setPixel(5, 5, qRgba(0, 100, 0, 100));
    // Together these overlap a neighbour, blend, skip a cell, run off the right edge (600 pixels
    // wide from x = 384) and use a format with alpha.
    QList<QImage> mixed{solid(200, 200, Qt::red), icon, QImage(), patterned(600, 20),
                        solid(30, 30, Qt::blue, QImage::Format_ARGB32)};
    QList<QImage> tiles;
    // Odd tiles are flipped left to right and every third one top to bottom, which gives all four
    // orientations.
    for (int k = 1; k <= 12; ++k)
        tiles.append(patterned(128, 128).mirrored(k % 2 != 0, k % 3 == 0));
    QTest::newRow("the work canvas, twelve tiles") << newWorkCanvas() << tiles;
    QTest::newRow("the work canvas, pictures of every kind") << newWorkCanvas() << mixed;
    QTest::newRow("a drawn-over canvas") << patterned(512, 384) << mixed;
    QTest::newRow("a canvas of another format") << solid(512, 384, Qt::yellow, QImage::Format_ARGB32) << mixed;
    QTest::newRow("no canvas") << QImage() << mixed;
}

void TestBitmapFile::drawingAsBitmapMatchesDrawingThenEncoding()
{
    QFETCH(QImage, canvas);
    QFETCH(QList<QImage>, cells);

    // Deep copies, so that neither drawing can touch the pixels the other starts from.
    QImage drawnFirst = canvas.copy();
    drawLayout(drawnFirst, cells);
    QImage drawnWhile = canvas.copy();
    QCOMPARE(drawLayoutAsBmp(drawnWhile, cells), encodeBmp(drawnFirst));
    // The canvas passed in must end up drawn as well, not just the returned bytes.
    QCOMPARE(drawnWhile, drawnFirst);
}

void TestBitmapFile::saveBitmapReplacesTheFile()
{
    const QString path = mDir.filePath(QStringLiteral("substituir.bmp"));
    {
        // Far longer than the new file, which has 54 + 28 * 4 = 166 bytes, so old bytes left after
        // the end would show. The inner block closes the file, flushing it before the save.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000000, 'x'));
    }
    const QImage image = patterned(9, 4);
    QCOMPARE(saveError(image, path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), encodeBmp(image));
}

void TestBitmapFile::saveBitmapFailures_data()
{
    QTest::addColumn<QString>("given");        // relative to the temporary folder
    QTest::addColumn<bool>("fromInside");      // given as a bare name from inside the folder
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << "não há/x.bmp" << false << "No such file or directory";
    QTest::newRow("folder is a file") << "ficheiro.txt/x.bmp" << false << "Not a directory";
    QTest::newRow("bare name of a folder") << "pasta ção.bmp" << true << "Is a directory";
}

void TestBitmapFile::saveBitmapFailures()
{
    QFETCH(QString, given);
    QFETCH(bool, fromInside);
    QFETCH(QString, reason);

    // Sets up the obstacles for every row: a plain file where a folder is needed, and a folder
    // that bears the name of the target. The missing folder is simply never made.
    QFile plain(mDir.filePath(QStringLiteral("ficheiro.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("pasta ção.bmp")));

    QString path = mDir.filePath(given);
    if (fromInside) {
        QVERIFY(QDir::setCurrent(mDir.path()));
        path = given;
    }
    // The message must name the full path even when the save was given a bare name, so the
    // expected text is built from the temporary folder and not from the path passed in.
    const QString absolute = QDir(mDir.path()).absoluteFilePath(given);
    QCOMPARE(saveError(newWorkCanvas(), path),
             QStringLiteral("Cannot create file \"%1\". %2").arg(absolute, reason));
}

QTEST_MAIN(TestBitmapFile)
#include "test_bitmapfile.moc"
