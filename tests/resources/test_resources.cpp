/*
 * Checks the pictures the program ships with, in three places: resources compiled into the test,
 * the icon theme folder, and the bitmaps of the built program's folder. Qt Test calls
 * initTestCase() first, then the other slots; a slot with a _data partner runs once per row that
 * partner adds, fetching the row's columns by name. Most comparisons go through pixelHash(), which
 * reduces a picture to a digest, so that two pictures can be compared or a whole set counted for
 * duplicates. Files on disk are found through appDir() or the QUADRIVO_HICOLOR_DIR macro.
 */
#include "resources/icons.h"
#include "support/appfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QtEndian>

using namespace quadrivo;

namespace {

QString appDir()
{
    // The shared helper returns the folder without a trailing slash, so it is added here and
    // callers append relative paths directly.
    return testsupport::builtAppFolder() + QLatin1Char('/');
}

// Bits per pixel from the BMP header; 0 when the file is not a BMP.
int bmpBitCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The bit count is a 16-bit field at offset 28: 14 bytes of file header, then 14 bytes into
    // the information header. Reading 30 bytes therefore just reaches its end, and a shorter file
    // counts as no BMP.
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM"))
        return 0;
    return qFromLittleEndian<quint16>(header.constData() + 28);
}

// Digest of the colours only: alpha is dropped by the conversion and the dimensions are not
// hashed, so callers that care about either check them separately.
QByteArray pixelHash(const QImage &image)
{
    // One common layout of four bytes per pixel lets pictures loaded in different formats give
    // equal bytes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < rgb.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 4));
    return hash.result();
}

// Collision pictures: walkable is near white, solid is dark red, black or hatched.
bool looksSolid(QRgb pixel)
{
    // Green separates the two kinds where red could not: a dark red such as (128, 0, 0) has green
    // 0, near white has green close to 255.
    return qGreen(pixel) < 100;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void menuIcons();
    void menuIconOutsideRange_data();
    void menuIconOutsideRange();
    void programIconSizes();
    void themeIcons_data();
    void themeIcons();
    void scalableIcons_data();
    void scalableIcons();

    void tileSet_data();
    void tileSet();
    void collisionMatchesTiles_data();
    void collisionMatchesTiles();
    void systemPictures();
};

void TestResources::initTestCase()
{
    // With an empty folder appDir() would be just "/", and the tests would look for the pictures
    // at the root of the file system. A failure here keeps Qt Test from running the other slots.
    QVERIFY2(!testsupport::builtAppFolder().isEmpty(), "the built program's folder is not known");
}

void TestResources::menuIcons()
{
    // Equal digests collapse into one entry, so the size of the set at the end tells whether two
    // icons share a picture.
    QSet<QByteArray> seen;
    for (int i = 0; i < kMenuIconCount; ++i) {
        const QString path = QStringLiteral(":/icons/%1.png").arg(i);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY(image.hasAlphaChannel());
        seen.insert(pixelHash(image));

        // The enum value and the number in the resource's name must agree; the pixel comparison
        // below fails if menuIcon() hands out another number's picture.
        const QIcon icon = menuIcon(MenuIcon(i));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        QCOMPARE(pixelHash(icon.pixmap(16, 16).toImage()), pixelHash(image));
    }
    QCOMPARE(seen.size(), kMenuIconCount);
}

void TestResources::menuIconOutsideRange_data()
{
    QTest::addColumn<int>("index");
    // The two nearest values outside the range 0 to kMenuIconCount - 1, one at each end.
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the last") << kMenuIconCount;
}

void TestResources::menuIconOutsideRange()
{
    QFETCH(int, index);
    QVERIFY(menuIcon(MenuIcon(index)).isNull());
}

void TestResources::programIconSizes()
{
    const QIcon icon = programIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    QCOMPARE(QImage(QStringLiteral(":/icons/program16.png")).size(), QSize(16, 16));
    QCOMPARE(QImage(QStringLiteral(":/icons/program32.png")).size(), QSize(32, 32));
    // The small icon must be a drawing of its own. If it were merely the 32 px picture shrunk the
    // same way, both digests would be equal.
    QVERIFY(pixelHash(icon.pixmap(16, 16).toImage()) != pixelHash(icon.pixmap(32, 32).toImage().scaled(16, 16)));
}

void TestResources::themeIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    // The program's icon, and the layout files' icon named after their MIME type.
    for (const QString &name : {QStringLiteral("apps/quadrivo"), QStringLiteral("mimetypes/application-x-quadrivo-layout")})
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%s %d", qPrintable(name), size) << name << size;
}

void TestResources::themeIcons()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    // Both places marked %1 take the size and %2 takes the name, as in "/48x48/apps/quadrivo.png".
    const QString path = QStringLiteral(QUADRIVO_HICOLOR_DIR "/%1x%1/%2.png").arg(size).arg(name);
    const QImage image(path, "PNG");
    QVERIFY2(!image.isNull(), qPrintable(path));
    // Must come before the pixel checks below, whose coordinates are computed from the expected
    // size.
    QCOMPARE(image.size(), QSize(size, size));
    // Transparent in the top right corner (past the shadow, or the page's folded corner), drawn
    // in the middle.
    QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    // The two sizes the window uses are the very pictures the desktop gets.
    if (name == QLatin1String("apps/quadrivo") && (size == 16 || size == 32))
        QCOMPARE(pixelHash(image), pixelHash(QImage(QStringLiteral(":/icons/program%1.png").arg(size))));
    // The large ones are the 32 px picture enlarged pixel for pixel.
    if (size >= 64) {
        // Fast transformation repeats whole pixels without blending: at 64 each source pixel
        // becomes a 2x2 block, at 256 an 8x8 block. 48 is not a whole multiple of 32, so it is
        // left out of this check.
        const QImage small(QStringLiteral(QUADRIVO_HICOLOR_DIR "/32x32/%1.png").arg(name), "PNG");
        QCOMPARE(pixelHash(image), pixelHash(small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
}

void TestResources::scalableIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("program") << QStringLiteral("apps/quadrivo");
    QTest::newRow("layout file") << QStringLiteral("mimetypes/application-x-quadrivo-layout");
}

// The SVG form of each icon is the picture of the PNG sizes: rendered at 32 px and at the sizes
// enlarged from it, it gives their pixels exactly, transparency included.
void TestResources::scalableIcons()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(QUADRIVO_HICOLOR_DIR "/scalable/%1.svg").arg(name);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QSvgRenderer svg(file.readAll());
    QVERIFY2(svg.isValid(), qPrintable(path));
    // With a 32 x 32 view box one drawing unit is one pixel at 32 px and a whole number of pixels
    // at the larger sizes, so edges on whole units are not blurred.
    QCOMPARE(svg.defaultSize(), QSize(32, 32));
    QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 32, 32));
    for (const int size : {32, 64, 128, 256}) {
        QImage rendered(size, size, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size has undefined content, and pixels the SVG leaves untouched
        // must compare as transparent.
        rendered.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&rendered);
            svg.render(&painter, QRectF(0, 0, size, size));
        }
        const QImage png(QStringLiteral(QUADRIVO_HICOLOR_DIR "/%1x%1/%2.png").arg(size).arg(name), "PNG");
        QVERIFY(!png.isNull());
        // Compared as whole images in a common format that keeps alpha, since pixelHash() would
        // miss a difference in transparency.
        QCOMPARE(rendered.convertToFormat(QImage::Format_ARGB32), png.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestResources::tileSet_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("marker");
    QTest::newRow("tiles") << QStringLiteral("Tiles/Demo/") << QStringLiteral("Demo.Q8S");
    QTest::newRow("collision") << QStringLiteral("Collide/Demo/") << QStringLiteral("Demo.Q8C");
}

void TestResources::tileSet()
{
    QFETCH(QString, folder);
    QFETCH(QString, marker);
    const QString dir = appDir() + folder;
    // The folder has to hold its marker file besides the numbered pictures.
    QVERIFY2(QFileInfo(dir + marker).isFile(), qPrintable(dir + marker));

    QSet<QByteArray> seen;
    for (int n = 0; n < 256; ++n) {
        const QString path = dir + QString::number(n) + QStringLiteral(".bmp");
        // The depth is taken from the file's header, because a loaded QImage need not keep the
        // depth the file was stored with.
        QCOMPARE(bmpBitCount(path), 24);
        const QImage image(path, "BMP");
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(128, 128));
        seen.insert(pixelHash(image));
    }
    // All 256 pictures, 0.bmp to 255.bmp, must differ from one another; one copied under two
    // numbers would leave 255 entries.
    QCOMPARE(seen.size(), 256);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("256.bmp")));
}

void TestResources::collisionMatchesTiles_data()
{
    // Each row gives a tile number, a point in that tile's picture and whether the point must be
    // solid. Several tiles are probed twice, such as 111, open at (63, 100) and solid at (20,
    // 100), so a picture that is all one kind cannot pass.
    QTest::addColumn<int>("tile");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("solid");
    QTest::newRow("plain grass") << 0 << QPoint(70, 70) << false;
    QTest::newRow("grass, water to the north: water") << 2 << QPoint(70, 30) << true;
    QTest::newRow("grass, water to the north: grass") << 2 << QPoint(70, 100) << false;
    QTest::newRow("grass, water in the north-east diagonal: water") << 10 << QPoint(110, 20) << true;
    QTest::newRow("grass, water in the north-east diagonal: grass") << 10 << QPoint(20, 110) << false;
    QTest::newRow("grass, rock in the middle") << 14 << QPoint(66, 68) << true;
    QTest::newRow("open water") << 48 << QPoint(70, 70) << true;
    QTest::newRow("deep water, shallow corner") << 70 << QPoint(100, 20) << true;
    QTest::newRow("brick wall") << 96 << QPoint(70, 70) << true;
    QTest::newRow("door in a brick wall") << 111 << QPoint(63, 100) << false;
    QTest::newRow("wall beside the door") << 111 << QPoint(20, 100) << true;
    QTest::newRow("tree trunk") << 208 << QPoint(64, 62) << true;
    QTest::newRow("grass beside the tree") << 208 << QPoint(122, 122) << false;
    QTest::newRow("flowers") << 224 << QPoint(70, 70) << false;
    QTest::newRow("fountain on the plaza") << 255 << QPoint(70, 70) << true;
}

void TestResources::collisionMatchesTiles()
{
    QFETCH(int, tile);
    QFETCH(QPoint, at);
    QFETCH(bool, solid);
    const QImage image(appDir() + QStringLiteral("Collide/Demo/%1.bmp").arg(tile), "BMP");
    QVERIFY(!image.isNull());
    // One pixel decides the row, so a redrawn collision picture has to keep these points clear of
    // its edges and hatching gaps.
    QCOMPARE(looksSolid(image.pixel(at)), solid);
}

void TestResources::systemPictures()
{
    const QString banner = appDir() + QStringLiteral("System/ABOUTFRM.BMP");
    QCOMPARE(bmpBitCount(banner), 24);
    QCOMPARE(QImage(banner, "BMP").size(), QSize(512, 120));

    const QString slot = appDir() + QStringLiteral("System/0.bmp");
    QCOMPARE(bmpBitCount(slot), 24);
    const QImage empty(slot, "BMP");
    QVERIFY(!empty.isNull());
    // Either of the two square sizes is accepted for this picture.
    QVERIFY(empty.size() == QSize(64, 64) || empty.size() == QSize(128, 128));
}

// The icon tests make pixmaps, which need a GUI application object; this macro creates it before
// running the slots. The moc output is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(TestResources)
#include "test_resources.moc"
