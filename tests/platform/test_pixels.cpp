// The core's pixels against Qt: drawing them gives exactly what QPainter::drawImage gives, their
// premultiplication what QImage's conversion gives, and their BMP rows what a byte-by-byte
// encoder writes. The QImage wrappers hand the pixels over without a copy.

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <utility>
#include <vector>

#include "pictures/pixelimage.h"
#include "pictures/pixels.h"

using namespace quadrivo;

namespace {

// Random premultiplied pixels: every alpha 0 to 255 in turn (so 0 and 255 are always there),
// each colour channel a random level up to the alpha.
QImage randomPremultiplied(int width, int height, quint32 seed)
{
    // The fixed seed makes the generator repeat its sequence, so a failing pixel turns up at the
    // same place on the next run.
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The alpha runs on across row ends and is not reset for each row. At width 200 the second row
    // starts at alpha 200, while at width 256 every column x keeps alpha x in all rows.
    int alpha = 0;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alpha;
            alpha = (alpha + 1) % 256;
            // bounded(a + 1) gives 0 to a inclusive, so no channel exceeds the alpha, as
            // premultiplied pixels require. At alpha 0 it can only give 0, which makes the pixel
            // 0x00000000.
            line[x] = qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a);
        }
    }
    return image;
}

// Random colours with the top byte forced to 0xff, so the pixels are opaque. The same seed and
// size give the same picture again.
QImage randomOpaque(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// The first pixel that differs, for a failure message that says where.
QString firstDifference(const QImage &a, const QImage &b)
{
    // Checked first because the loop below reads b at coordinates taken from a's size. An empty
    // string means the images are equal, which is what the callers test for.
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("different size or format");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}

// A BMP row as a plain encoder writes it: B, G, R byte by byte, then zeros to a 4-byte boundary.
QByteArray plainRow(const QImage &image, int y)
{
    QByteArray row;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        row.append(char(qBlue(c)));
        row.append(char(qGreen(c)));
        row.append(char(qRed(c)));
    }
    // Pads by the row's own length: width 5 gives 15 bytes and one zero, width 4 gives 12 bytes
    // and none.
    while (row.size() % 4)
        row.append('\0');
    return row;
}

} // namespace

class TestPixels : public QObject
{
    Q_OBJECT

private slots:
    void drawingMatchesQPainter_data();
    void drawingMatchesQPainter();
    void premultiplyingMatchesQt();
    void bmpRowsMatchAPlainEncoder_data();
    void bmpRowsMatchAPlainEncoder();
    void drawingWhileEncodingMatchesDrawingThenEncoding_data();
    void drawingWhileEncodingMatchesDrawingThenEncoding();
    void imagesAdoptThePixels();
};

// Qt Test calls this before drawingMatchesQPainter and runs that test once for each row. The
// column names here must match the names given to QFETCH there.
void TestPixels::drawingMatchesQPainter_data()
{
    QTest::addColumn<QImage>("canvas");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QPoint>("at");

    QImage white(512, 384, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage noisy = randomOpaque(512, 384, 7);
    const QImage blended = randomPremultiplied(200, 131, 11);   // 26200 pixels: every alpha 100 times
    const QImage glass = randomPremultiplied(256, 64, 13);
    QImage clear(64, 64, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    QImage solid(64, 64, QImage::Format_ARGB32_Premultiplied);
    solid.fill(qRgba(10, 200, 30, 255));

    QTest::newRow("premultiplied on white") << white << blended << QPoint(128, 0);
    QTest::newRow("premultiplied on noise") << noisy << blended << QPoint(256, 128);
    QTest::newRow("premultiplied on a premultiplied canvas")
        << randomPremultiplied(512, 384, 17) << glass << QPoint(0, 256);
    // The picture is 200 by 131, so at (384, 256) it overhangs the 512 by 384 canvas by 72 columns
    // and 3 rows.
    QTest::newRow("clipped at the right and bottom") << noisy << blended << QPoint(384, 256);
    // Columns 100 to 255 and rows 20 to 63 of the picture stay visible, so the drawing has to
    // start inside the source as well as stop at the canvas edge.
    QTest::newRow("clipped at the left and top") << noisy << glass << QPoint(-100, -20);
    // x = 512 is the first column past the canvas, so nothing may change.
    QTest::newRow("wholly off the canvas") << noisy << glass << QPoint(512, 0);
    QTest::newRow("alpha 0 everywhere") << noisy << clear << QPoint(0, 0);
    QTest::newRow("alpha 255 everywhere") << noisy << solid << QPoint(5, 7);
    QTest::newRow("opaque picture") << white << randomOpaque(200, 200, 19) << QPoint(384, 0);
}

void TestPixels::drawingMatchesQPainter()
{
    QFETCH(QImage, canvas);
    QFETCH(QImage, picture);
    QFETCH(QPoint, at);

    // A deep copy, so that QPainter and drawPixels each start from the same untouched canvas.
    QImage painted = canvas.copy();
    {
        // The inner block ends the painter before its image is compared.
        QPainter painter(&painted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(at, picture);
    }
    QImage drawn = canvas.copy();
    drawPixels(pixelsOf(drawn), pixelsOf(picture), at.x(), at.y());
    const QString difference = firstDifference(drawn, painted);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPixels::premultiplyingMatchesQt()
{
    // Every alpha with every level of one channel, the others holding other levels.
    QImage plain(256, 256, QImage::Format_ARGB32);
    // Row a holds alpha a and column v holds red level v, which covers all 65536 pairs. At v = 100
    // green is 155 and blue is 700 & 0xff = 188, so a mix-up of channels would show.
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            plain.setPixel(v, a, qRgba(v, 255 - v, (v * 7) & 0xff, a));
    const QImage qt = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            if (premultipliedPixel(plain.pixel(v, a)) != qt.pixel(v, a))
                QFAIL(qPrintable(QStringLiteral("alpha %1, level %2: %3 instead of %4")
                                     .arg(a).arg(v)
                                     .arg(premultipliedPixel(plain.pixel(v, a)), 8, 16)
                                     .arg(qt.pixel(v, a), 8, 16)));
}

// The widths cover each remainder modulo 4, and so each padding length from 0 to 3 bytes, as well
// as widths below, at and just past multiples of four pixels.
void TestPixels::bmpRowsMatchAPlainEncoder_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("width 2, 2 bytes of padding") << 2 << 3;
    QTest::newRow("width 3, 3 bytes of padding") << 3 << 2;
    QTest::newRow("width 4, no padding") << 4 << 5;
    QTest::newRow("width 5, 1 byte of padding") << 5 << 1;
    QTest::newRow("width 7, four pixels and three") << 7 << 2;
    QTest::newRow("width 8, two blocks of four") << 8 << 2;
    QTest::newRow("width 9, two blocks and one") << 9 << 3;
    QTest::newRow("the work canvas") << 512 << 384;
}

void TestPixels::bmpRowsMatchAPlainEncoder()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // The pixels in a block of exactly their size, so that a write past the last pixel (which
    // the sanitizer build catches) or a read of its neighbour shows.
    Pixels pixels = Pixels::allocate(width, height, false);
    QVERIFY(!pixels.isNull());
    QRandomGenerator random(23);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.row(y)[x] = 0xff000000u | (random.generate() & 0xffffffu);
    // The image wraps the memory of pixels without copying it, so pixels must outlive it. The
    // stride of width * 4 takes the rows to lie directly one after another.
    const QImage image(reinterpret_cast<const uchar *>(pixels.row(0)), width, height, width * 4,
                       QImage::Format_RGB32);

    const QByteArray bytes = encodeBmp24(pixels.view());
    QByteArray expected;
    // The rows are expected bottom row first, so the loop counts down from height - 1.
    for (int y = height - 1; y >= 0; --y)
        expected += plainRow(image, y);
    // The rows start after 54 bytes, whose contents are not compared here. One pixel makes 3 bytes
    // plus 1 of padding, 58 in all.
    QCOMPARE(bytes.size(), 54 + expected.size());
    QCOMPARE(bytes.mid(54), expected);
}

void TestPixels::drawingWhileEncodingMatchesDrawingThenEncoding_data()
{
    QTest::addColumn<QImage>("canvas");
    QTest::addColumn<QList<QImage>>("pictures");
    QTest::addColumn<QList<QPoint>>("places");

    const QImage work = randomOpaque(512, 384, 3);
    QList<QImage> tiles;
    QList<QPoint> cells;
    for (int k = 0; k < 12; ++k) {
        tiles.append(randomOpaque(128, 128, 40 + k));
        // Four columns by three rows of 128 pixels cover the 512 by 384 canvas exactly; k = 6
        // lands at (256, 128).
        cells.append(QPoint(128 * (k % 4), 128 * (k / 4)));
    }
    QTest::newRow("twelve opaque cells") << work << tiles << cells;
    // The two pictures overlap in columns 150 to 309 and rows 90 to 219, where the result depends
    // on drawing them in list order.
    QTest::newRow("premultiplied pictures over each other")
        << work << QList<QImage>{randomPremultiplied(300, 200, 5), randomPremultiplied(300, 200, 6)}
        << QList<QPoint>{QPoint(10, 20), QPoint(150, 90)};
    // The third picture is opaque and spans the whole canvas, so it hides the two before it. The
    // null image and the one starting at x = 512 must add nothing.
    QTest::newRow("clipped on every side, larger than the canvas, empty")
        << work
        << QList<QImage>{randomOpaque(100, 100, 7), randomPremultiplied(90, 80, 8),
                         randomOpaque(600, 500, 9), QImage(), randomPremultiplied(50, 50, 10)}
        << QList<QPoint>{QPoint(-40, -30), QPoint(470, 340), QPoint(-20, -10), QPoint(0, 0),
                         QPoint(512, 100)};
    // A row of 37 pixels takes 111 bytes and one of padding. The first picture loses one column at
    // the right, the second two rows at the bottom.
    QTest::newRow("odd canvas width")
        << randomOpaque(37, 11, 11)
        << QList<QImage>{randomOpaque(5, 5, 12), randomPremultiplied(30, 9, 13)}
        << QList<QPoint>{QPoint(33, 1), QPoint(2, 4)};
}

void TestPixels::drawingWhileEncodingMatchesDrawingThenEncoding()
{
    QFETCH(QImage, canvas);
    QFETCH(QList<QImage>, pictures);
    QFETCH(QList<QPoint>, places);

    QImage drawnFirst = canvas.copy();
    std::vector<PlacedPicture> placed;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Each picture is drawn here and listed in placed with the same position and in the same
        // order, so both ways get the same work.
        drawPixels(pixelsOf(drawnFirst), pixelsOf(pictures.at(i)), places.at(i).x(), places.at(i).y());
        placed.push_back({pixelsOf(pictures.at(i)), places.at(i).x(), places.at(i).y()});
    }
    const QByteArray expected = encodeBmp24(pixelsOf(std::as_const(drawnFirst)));

    QImage drawnWhile = canvas.copy();
    // The combined call has two results to check: the bytes it returns, and the canvas, which must
    // end up drawn just as in the separate steps.
    QCOMPARE(drawAndEncodeBmp24(pixelsOf(drawnWhile), placed), expected);
    const QString difference = firstDifference(drawnWhile, drawnFirst);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPixels::imagesAdoptThePixels()
{
    Pixels pixels = Pixels::allocate(3, 2, true);
    QVERIFY(!pixels.isNull());
    // Alpha 0x80 is above each of the colour levels 0x40, 0x20 and 0x10, so this is a valid
    // premultiplied pixel.
    pixels.fill(0x80402010u);
    // The address is taken before the move, since pixels is null afterwards. Finding the same
    // address in the image below proves that nothing was copied.
    const quint32 *bits = pixels.row(0);
    const QImage image = imageOf(std::move(pixels));
    QVERIFY(pixels.isNull());
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(reinterpret_cast<const quint32 *>(image.constBits()), bits);
    // (2, 1) is the last pixel of the 3 by 2 image, so a wrong stride or size would be likely to
    // show here.
    QCOMPARE(image.pixel(2, 1), 0x80402010u);
    QVERIFY(imageOf(Pixels()).isNull());
}

// Supplies main, which runs the private slots as tests. As the Q_OBJECT class is declared in a
// source file, the moc output has to be included after it.
QTEST_MAIN(TestPixels)
#include "test_pixels.moc"
