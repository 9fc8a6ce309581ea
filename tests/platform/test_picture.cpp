#include "platform/error.h"
#include "platform/imagecontrol.h"
#include "platform/picture.h"
#include "support/bmpfixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace quadrivo;
using namespace testsupport;

namespace {

enum class Make { Nothing, File, Folder };

// The message of the failure, or an empty string when the picture loaded.
QString loadError(const QString &path, Picture *out = nullptr)
{
    try {
        const Picture p = loadPicture(path);
        if (out)
            *out = p;
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 24-bit header that claims a picture far above Qt's limits, with RLE8 so the size check of
// uncompressed rows does not refuse it first.
QByteArray hugeRleBitmap()
{
    QByteArray bytes = bmpRle8(4, 4);
    qToLittleEndian<qint32>(40000, bytes.data() + 18);
    qToLittleEndian<qint32>(40000, bytes.data() + 22);
    return bytes;
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void decodesBitmaps_data();
    void decodesBitmaps();
    void failures_data();
    void failures();
    void zeroBytesIsTheEmptyPicture_data();
    void zeroBytesIsTheEmptyPicture();
    void bareNameIsReadFromTheCurrentFolder();
    void iconWrittenByQtLoadsWithItsTransparency();
    void extension_data();
    void extension();

    void imageControlKeepsPictureWhenLoadFails();
    void imageControlClicks();

private:
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/pasta ção XXXXXX")};
    QString mStartFolder;
};

void TestPicture::initTestCase()
{
    QVERIFY(mDir.isValid());
    mStartFolder = QDir::currentPath();
}

void TestPicture::cleanup()
{
    QDir::setCurrent(mStartFolder);
}

QString TestPicture::write(const QString &name, const QByteArray &bytes)
{
    const QString path = mDir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

void TestPicture::decodesBitmaps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Odd widths so that every depth has row padding.
    QTest::newRow("24-bit bottom-up") << "a24.bmp" << bmp24(13, 7) << 24 << 13 << 7;
    QTest::newRow("24-bit top-down") << "td.bmp" << bmp24(13, 7, true) << 24 << 13 << 7;
    QTest::newRow("8-bit palette") << "p8.bmp" << bmp8Palette(13, 7) << 8 << 13 << 7;
    QTest::newRow("1-bit") << "m1.bmp" << bmp1(21, 5) << 1 << 21 << 5;
    QTest::newRow("RLE8") << "rle.bmp" << bmpRle8(29, 9) << 8 << 29 << 9;
    QTest::newRow("capital extension") << "GRANDE.BMP" << bmp24(5, 3) << 24 << 5 << 3;
    QTest::newRow("mixed-case extension") << "t.BmP" << bmp24(5, 3) << 24 << 5 << 3;
}

void TestPicture::decodesBitmaps()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, depth);
    QFETCH(int, width);
    QFETCH(int, height);

    Picture picture;
    QCOMPARE(loadError(write(name, bytes), &picture), QString());
    QCOMPARE(picture.image.size(), QSize(width, height));
    QCOMPARE(picture.image.format(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb expected = fixturePixelAtDepth(depth, x, y).rgb();
            if (picture.image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y)
                                     .arg(picture.image.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    }
}

void TestPicture::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("make");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");   // %1: the path as given

    const QString invalidBitmap = QStringLiteral("Bitmap image is not valid");
    const QByteArray valid = bmp24(16, 16);

    QTest::newRow("missing file") << "falta.bmp" << int(Make::Nothing) << QByteArray()
                                  << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("folder named x.bmp") << "x.bmp" << int(Make::Folder) << QByteArray()
                                        << "Cannot open file \"%1\". Is a directory";
    QTest::newRow("missing folder") << "não há/a.ico" << int(Make::Nothing) << QByteArray()
                                    << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("missing metafile opens first") << "falta.wmf" << int(Make::Nothing)
                                                  << QByteArray()
                                                  << "Cannot open file \"%1\". No such file or directory";

    // Decided from the name alone: these files do not exist and are never opened.
    QTest::newRow("unknown extension") << "x.gif" << int(Make::Nothing) << QByteArray()
                                       << "Unknown picture file extension (.gif)";
    QTest::newRow("unknown extension as written") << "x.PnG" << int(Make::Nothing) << QByteArray()
                                                  << "Unknown picture file extension (.PnG)";
    QTest::newRow("no extension") << "%1:-address%" << int(Make::Nothing) << QByteArray()
                                  << "Unknown picture file extension (.)";
    QTest::newRow("dot only in the folder") << "pasta.bmp/ficheiro" << int(Make::Nothing)
                                            << QByteArray() << "Unknown picture file extension (.)";
    QTest::newRow("trailing dot") << "nome." << int(Make::File) << valid
                                  << "Unknown picture file extension (.)";

    QTest::newRow("truncated rows") << "cortado.bmp" << int(Make::File) << valid.left(valid.size() - 10)
                                    << invalidBitmap;
    QTest::newRow("PNG named .bmp") << "png.bmp" << int(Make::File) << pngBytes() << invalidBitmap;
    QTest::newRow("header too short") << "curto.bmp" << int(Make::File) << valid.left(20)
                                      << invalidBitmap;
    QTest::newRow("not starting with BM")
        << "bx.bmp" << int(Make::File) << QByteArray("BX" + valid.mid(2)) << invalidBitmap;
    QTest::newRow("text file") << "texto.bmp" << int(Make::File) << QByteArray("hello\n")
                               << invalidBitmap;
    QTest::newRow("size beyond Qt's limits") << "enorme.bmp" << int(Make::File) << hugeRleBitmap()
                                             << invalidBitmap;
    QTest::newRow("bitmap named .ico") << "bmp.ico" << int(Make::File) << valid
                                       << "Icon image is not valid";
    QTest::newRow("metafile") << "desenho.wmf" << int(Make::File) << QByteArray("\xd7\xcd\xc6\x9a", 4)
                              << "Metafile pictures (.wmf) cannot be shown on this system";
    QTest::newRow("metafile as written") << "desenho.EMF" << int(Make::File) << QByteArray(" EMF")
                                         << "Metafile pictures (.EMF) cannot be shown on this system";
}

void TestPicture::failures()
{
    QFETCH(QString, name);
    QFETCH(int, make);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString path = mDir.filePath(name);
    if (make == int(Make::File))
        write(name, bytes);
    else if (make == int(Make::Folder))
        QVERIFY(QDir().mkpath(path));

    QString message = expected;
    message.replace(QStringLiteral("%1"), path);
    QCOMPARE(loadError(path), message);
}

void TestPicture::zeroBytesIsTheEmptyPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bitmap") << "vazio.bmp";
    QTest::newRow("icon") << "vazio.ico";
    QTest::newRow("metafile") << "vazio.WMF";
}

void TestPicture::zeroBytesIsTheEmptyPicture()
{
    QFETCH(QString, name);
    Picture picture{QImage(2, 2, QImage::Format_RGB32)};
    QCOMPARE(loadError(write(name, QByteArray()), &picture), QString());
    QVERIFY(picture.isEmpty());
}

void TestPicture::bareNameIsReadFromTheCurrentFolder()
{
    write(QStringLiteral("aqui/só.bmp"), bmpSolid(3, 2, QColor(10, 20, 30)));
    QVERIFY(QDir::setCurrent(mDir.filePath(QStringLiteral("aqui"))));
    Picture picture;
    QCOMPARE(loadError(QStringLiteral("só.bmp"), &picture), QString());
    QCOMPARE(picture.image.pixel(2, 1), qRgb(10, 20, 30));
}

void TestPicture::iconWrittenByQtLoadsWithItsTransparency()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 255));
    icon.setPixel(3, 4, qRgba(0, 0, 0, 0));
    icon.setPixel(31, 0, qRgb(255, 0, 0));
    const QString path = mDir.filePath(QStringLiteral("ícone.ICO"));
    QVERIFY(icon.save(path, "ICO"));

    Picture picture;
    QCOMPARE(loadError(path, &picture), QString());
    QCOMPARE(picture.image.size(), QSize(32, 32));
    QCOMPARE(picture.image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(qAlpha(picture.image.pixel(3, 4)), 0);
    QCOMPARE(picture.image.pixel(31, 0), qRgb(255, 0, 0));
    QCOMPARE(picture.image.pixel(0, 31), qRgb(0, 0, 255));
}

void TestPicture::extension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.bmp" << "bmp";
    QTest::newRow("last dot wins") << "/x/a.tar.Bmp" << "Bmp";
    QTest::newRow("none") << "/x.d/a" << "";
    QTest::newRow("hidden file") << "/x/.bmp" << "bmp";
    QTest::newRow("empty") << "" << "";
}

void TestPicture::extension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(pictureExtension(path), extension);
}

void TestPicture::imageControlKeepsPictureWhenLoadFails()
{
    const QString good = write(QStringLiteral("bom.bmp"), bmpSolid(6, 4, QColor(200, 100, 50)));
    const QString bad = write(QStringLiteral("mau.bmp"), pngBytes());

    ImageControl control(false);
    control.loadFromFile(good);
    const QImage before = control.picture().image;
    QCOMPARE(before.pixel(0, 0), qRgb(200, 100, 50));

    QString message;
    try {
        control.loadFromFile(bad);
    } catch (const PlatformError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Bitmap image is not valid"));
    QCOMPARE(control.picture().image, before);
    control.resize(6, 4);
    QCOMPARE(control.grab().toImage().convertToFormat(QImage::Format_RGB32), before);

    control.setPicture(Picture());
    QVERIFY(control.picture().isEmpty());
    QVERIFY(control.grab().toImage().pixelColor(0, 0) != QColor(200, 100, 50));
}

void TestPicture::imageControlClicks()
{
    ImageControl control(true);
    control.resize(40, 30);
    QSignalSpy clicks(&control, &ImageControl::clicked);

    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(&control, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    // Pressed inside, released after the pointer left the control.
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
