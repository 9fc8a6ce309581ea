/*
 * Loads pictures from real files and checks the pixels, the exact error message, what is kept for
 * display, what the cache shares and how ImageControl uses it all. Most tests write a fixture into
 * one temporary folder, pass its path to loadPicture and compare the result with the fixture's
 * known colours. The folder lives as long as the test object, so files of earlier tests are still
 * there: a test that needs a missing file must use a name no other test creates, and one that
 * reuses a name writes the file again first. The process's current folder is shared too and is put
 * back after each test.
 */
#include "core/filereader.h"
#include "core/messages.h"
#include "pictures/picture.h"
#include "pictures/picturecache.h"
#include "pictures/error.h"
#include "platform/imagecontrol.h"
#include "support/bmpfixtures.h"
#include "support/filebytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QPainter>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quadrivo;
using namespace testsupport;

namespace {

// What failures() puts at the path before loading. It travels through the data table as an int, so
// the enum needs no metatype.
enum class Make { Nothing, File, Folder };

// The message of the failure, or an empty string when the picture loaded.
QString loadError(const QString &path, Picture *out = nullptr)
{
    // The caller's picture is assigned only after a successful load, so on failure it keeps what
    // it held.
    try {
        const Picture p = loadPicture(path);
        if (out)
            *out = p;
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

// A complete, readable 4 by 4 PNG. Stored under a .bmp name it has nothing wrong but its format.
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
    // Offsets 18 and 22 hold the width and height in a BMP header. Only these two change, so the
    // run-length data still describes 4 by 4 pixels while the header claims 1.6 billion.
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
    // Qt Test calls this after each test function and each data row, also when a check has failed
    // and the function returned early.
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

    void hostileFilesAreRefusedAtOnce_data();
    void hostileFilesAreRefusedAtOnce();
    void nativePathOpensTheExactBytes();
    void nulByteInPathIsRefused();
    void naturalKeepsOnlyTheCanvas();
    void stretchedKeepsTheScaledPixels();
    void cacheSharesTheImage();
    void cacheKeepsShrunkSlotsApartFromCells();
    void cacheReadsAChangedFileAgain_data();
    void cacheReadsAChangedFileAgain();
    void cacheStaysWithinItsLimit();

    void imageControlKeepsPictureWhenLoadFails();
    void imageControlClicks();

private:
    // Writes the bytes under the temporary folder and gives back the full path, ready for
    // loadPicture.
    QString write(const QString &name, const QByteArray &bytes);

    // The space and the accented letters are deliberate: the paths built from this folder have to
    // survive file name encoding. QTemporaryDir replaces the X's with random characters and
    // deletes the folder with its contents when the test object goes.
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
    // bareNameIsReadFromTheCurrentFolder moves the process into a subfolder of mDir. Without this
    // step the later tests would run from there.
    QDir::setCurrent(mStartFolder);
}

QString TestPicture::write(const QString &name, const QByteArray &bytes)
{
    // The name may contain a folder, as in "aqui/só.bmp"; no caller makes that folder, so the
    // fixture helper has to.
    return testsupport::writeFixture(mDir.filePath(name), bytes);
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
    // Top-down files store the first row first, yet the same pixels are expected as for the
    // bottom-up file. A row of 13 pixels takes 39 bytes and is padded to 40.
    QTest::newRow("24-bit top-down") << "td.bmp" << bmp24(13, 7, true) << 24 << 13 << 7;
    // Rows of 13 one-byte indices are padded to 16 bytes.
    QTest::newRow("8-bit palette") << "p8.bmp" << bmp8Palette(13, 7) << 8 << 13 << 7;
    // 21 pixels need 3 bytes, with three bits of the last one unused, and the row is padded to 4.
    QTest::newRow("1-bit") << "m1.bmp" << bmp1(21, 5) << 1 << 21 << 5;
    QTest::newRow("RLE8") << "rle.bmp" << bmpRle8(29, 9) << 8 << 29 << 9;
    // The two last rows repeat a plain bitmap under other spellings of the extension, which must
    // select the same decoder.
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
    // Palette and one-bit files must come out as RGB32 as well, so the comparison below needs no
    // case for each depth.
    QCOMPARE(picture.image.format(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The fixture gives the colour as it is after reduction to the file's depth. Both
            // sides carry an alpha of 255, so the whole QRgb values can be compared.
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
    // A sound bitmap from which the damaged ones below are made, each by one change, so that the
    // change alone explains the refusal.
    const QByteArray valid = bmp24(16, 16);

    QTest::newRow("missing file") << "falta.bmp" << int(Make::Nothing) << QByteArray()
                                  << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("folder named x.bmp") << "x.bmp" << int(Make::Folder) << QByteArray()
                                        << "Cannot open file \"%1\". Is a directory";
    QTest::newRow("missing folder") << "não há/a.ico" << int(Make::Nothing) << QByteArray()
                                    << "Cannot open file \"%1\". No such file or directory";
    // A missing metafile gives the ordinary file message, so the file has to be opened before
    // anything specific to metafiles can fail.
    QTest::newRow("missing metafile opens first") << "falta.wmf" << int(Make::Nothing)
                                                  << QByteArray()
                                                  << "Cannot open file \"%1\". No such file or directory";

    // Decided from the name alone: these files do not exist and are never opened.
    QTest::newRow("unknown extension") << "x.gif" << int(Make::Nothing) << QByteArray()
                                       << "Unknown picture file extension (.gif)";
    // The message repeats the extension in the case it was written in, although known extensions
    // are matched without regard to case.
    QTest::newRow("unknown extension as written") << "x.PnG" << int(Make::Nothing) << QByteArray()
                                                  << "Unknown picture file extension (.PnG)";
    QTest::newRow("no extension") << "%1:-address%" << int(Make::Nothing) << QByteArray()
                                  << "Unknown picture file extension (.)";
    // Only the part after the last slash is searched for a dot; otherwise this would count as a
    // bitmap.
    QTest::newRow("dot only in the folder") << "pasta.bmp/ficheiro" << int(Make::Nothing)
                                            << QByteArray() << "Unknown picture file extension (.)";
    // This file exists and holds a valid bitmap, so nothing but its name can cause the refusal.
    QTest::newRow("trailing dot") << "nome." << int(Make::File) << valid
                                  << "Unknown picture file extension (.)";

    // A row is 16 * 3 = 48 bytes with no padding, so dropping 10 bytes leaves the header whole and
    // only the last stored row short.
    QTest::newRow("truncated rows") << "cortado.bmp" << int(Make::File) << valid.left(valid.size() - 10)
                                    << invalidBitmap;
    // Qt can recognise a PNG by its content; the refusal shows that the extension decides which
    // format is accepted.
    QTest::newRow("PNG named .bmp") << "png.bmp" << int(Make::File) << pngBytes() << invalidBitmap;
    // The first 14 bytes are the file header, so the cut falls inside the header that describes
    // the picture.
    QTest::newRow("header too short") << "curto.bmp" << int(Make::File) << valid.left(20)
                                      << invalidBitmap;
    // Just the second letter of the signature changes; the rest is the valid file.
    QTest::newRow("not starting with BM")
        << "bx.bmp" << int(Make::File) << QByteArray("BX" + valid.mid(2)) << invalidBitmap;
    QTest::newRow("text file") << "texto.bmp" << int(Make::File) << QByteArray("hello\n")
                               << invalidBitmap;
    QTest::newRow("size beyond Qt's limits") << "enorme.bmp" << int(Make::File) << hugeRleBitmap()
                                             << invalidBitmap;
    // The reverse of a PNG named .bmp: readable content, but the message is that of the format the
    // name promises.
    QTest::newRow("bitmap named .ico") << "bmp.ico" << int(Make::File) << valid
                                       << "Icon image is not valid";
    // The file ends right after its first four bytes. It is not empty, so it must be refused and
    // not taken for the empty picture.
    QTest::newRow("metafile key only") << "desenho.wmf" << int(Make::File)
                                       << QByteArray("\xd7\xcd\xc6\x9a", 4)
                                       << "Metafile image is not valid";
    QTest::newRow("metafile signature only") << "desenho.EMF" << int(Make::File) << QByteArray(" EMF")
                                             << "Metafile image is not valid";
}

void TestPicture::failures()
{
    QFETCH(QString, name);
    QFETCH(int, make);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString path = mDir.filePath(name);
    // For Make::Nothing the path is left alone, which is what the rows about missing files and
    // unknown extensions need.
    if (make == int(Make::File))
        write(name, bytes);
    else if (make == int(Make::Folder))
        QVERIFY(QDir().mkpath(path));

    QString message = expected;
    // Messages that do not quote the path have no %1. replace() leaves those as they are, whereas
    // arg() would warn about a missing place marker.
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
    // Starts with a 2 by 2 image, so isEmpty() below can only hold if the load really replaced it.
    Picture picture{QImage(2, 2, QImage::Format_RGB32)};
    QCOMPARE(loadError(write(name, QByteArray()), &picture), QString());
    QVERIFY(picture.isEmpty());
}

void TestPicture::bareNameIsReadFromTheCurrentFolder()
{
    // Written through the full path before the current folder changes; after that the bare name
    // alone must find it.
    write(QStringLiteral("aqui/só.bmp"), bmpSolid(3, 2, QColor(10, 20, 30)));
    QVERIFY(QDir::setCurrent(mDir.filePath(QStringLiteral("aqui"))));
    Picture picture;
    QCOMPARE(loadError(QStringLiteral("só.bmp"), &picture), QString());
    // The last pixel of a 3 by 2 picture, so the whole of it was decoded.
    QCOMPARE(picture.image.pixel(2, 1), qRgb(10, 20, 30));
}

void TestPicture::iconWrittenByQtLoadsWithItsTransparency()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 255));
    // One fully transparent pixel in an otherwise opaque icon shows that the transparency is taken
    // over.
    icon.setPixel(3, 4, qRgba(0, 0, 0, 0));
    icon.setPixel(31, 0, qRgb(255, 0, 0));
    const QString path = mDir.filePath(QStringLiteral("ícone.ICO"));
    QVERIFY(icon.save(path, "ICO"));

    Picture picture;
    QCOMPARE(loadError(path, &picture), QString());
    QCOMPARE(picture.image.size(), QSize(32, 32));
    QCOMPARE(picture.image.format(), QImage::Format_ARGB32_Premultiplied);
    // Only the alpha is compared: a premultiplied pixel with alpha 0 keeps no colour. The two
    // opaque pixels below have the same value premultiplied or not, and as they lie in opposite
    // corners with different colours, a flipped picture would be noticed.
    QCOMPARE(qAlpha(picture.image.pixel(3, 4)), 0);
    QCOMPARE(picture.image.pixel(31, 0), qRgb(255, 0, 0));
    QCOMPARE(picture.image.pixel(0, 31), qRgb(0, 0, 255));
}

void TestPicture::extension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.bmp" << "bmp";
    // The extension is what follows the last dot, without the dot and with its case kept.
    QTest::newRow("last dot wins") << "/x/a.tar.Bmp" << "Bmp";
    // The dot belongs to the folder, so there is no extension.
    QTest::newRow("none") << "/x.d/a" << "";
    // A leading dot counts like any other, so a file named just ".bmp" has the extension bmp.
    QTest::newRow("hidden file") << "/x/.bmp" << "bmp";
    QTest::newRow("empty") << "" << "";
}

void TestPicture::extension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    // pictureExtension works on the bytes of a native path, hence the conversion both ways.
    QCOMPARE(QFile::decodeName(pictureExtension(QFile::encodeName(path))), extension);
}

void TestPicture::hostileFilesAreRefusedAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");   // a link target, or empty for a named pipe
    QTest::addColumn<QString>("reason");

    // The expected reason is derived from the file type, so the rows hold no copy of its wording.
    const QString pipe = notRegularFileReason(S_IFIFO);
    const QString device = notRegularFileReason(S_IFCHR);
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here. Without an early refusal the test would hang and not fail.
    QTest::newRow("named pipe as bitmap") << "fila.bmp" << "" << pipe;
    QTest::newRow("named pipe as icon") << "fila.ico" << "" << pipe;
    QTest::newRow("named pipe as metafile") << "fila.wmf" << "" << pipe;
    // Reading this device never reaches an end, so a loader that read the whole file first would
    // not return.
    QTest::newRow("/dev/zero as bitmap") << "zero.bmp" << "/dev/zero" << device;
    QTest::newRow("/dev/zero as icon") << "zero.ico" << "/dev/zero" << device;
    QTest::newRow("/dev/urandom as bitmap") << "acaso.bmp" << "/dev/urandom" << device;
    QTest::newRow("/dev/urandom as metafile") << "acaso.emf" << "/dev/urandom" << device;
}

void TestPicture::hostileFilesAreRefusedAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, reason);

    const QString path = mDir.filePath(name);
    // mkfifo and link both fail when the name is taken. Removing a link leaves its target alone,
    // and a missing file is no problem.
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    // Devices are reached through a symbolic link with a picture extension, so the loader must
    // judge what the link leads to, not the link itself.
    if (target.isEmpty())
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target, path));
    PictureCache cache;
    // The first load takes the QString path without a cache, the second the native bytes with one.
    // Both must give the same message.
    QCOMPARE(loadError(path), cannotOpenFileMessage(path, reason));
    try {
        loadPicture(native, PictureShow::onCanvas(), &cache);
        QFAIL("loaded");
    } catch (const PlatformError &e) {
        QCOMPARE(e.message(), cannotOpenFileMessage(path, reason));
    }
    // A refused file must leave no entry behind.
    QCOMPARE(cache.count(), 0);
}

void TestPicture::nativePathOpensTheExactBytes()
{
    // A folder named in Latin-1 ("paço"), which no QString names exactly.
    const QByteArray folder = QFile::encodeName(mDir.path()) + "/pa\xe7o";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray path = folder + "/0.bmp";
    const QByteArray bytes = bmpSolid(3, 2, QColor(1, 2, 3));
    QVERIFY(testsupport::writeNativeBytes(path, bytes));

    QCOMPARE(loadPicture(path).image.pixel(2, 1), qRgb(1, 2, 3));
    // Through a QString the byte is lost and the picture is missing.
    const QString decoded = QFile::decodeName(path);
    // The decoded name no longer has the original byte, so it leads to a path that does not exist.
    QCOMPARE(loadError(decoded),
             cannotOpenFileMessage(decoded, QStringLiteral("No such file or directory")));

    ::unlink(path.constData());
    ::rmdir(folder.constData());
}

void TestPicture::nulByteInPathIsRefused()
{
    // The file holds a valid bitmap despite its name. If the path were cut at the NUL, x.png would
    // open and load, and the test would notice.
    const QString png = write(QStringLiteral("x.png"), bmpSolid(2, 2, Qt::red));
    // The length is given because a constructor that looks for the terminator would stop at the
    // leading NUL and append nothing. Taken whole, the name ends in .bmp and passes as a bitmap; a
    // C call would see only x.png.
    const QByteArray withNul = QFile::encodeName(png) + QByteArray("\0.bmp", 5);
    try {
        loadPicture(withNul);
        QFAIL("x.png was loaded");
    } catch (const PlatformError &e) {
        QCOMPARE(e.message(), cannotOpenFileMessage(QFile::decodeName(withNul), nulInNameReason()));
    }
}

void TestPicture::naturalKeepsOnlyTheCanvas()
{
    // A run-length file of about a kilobyte whose header claims 5790 by 5790: 128 MB decoded whole.
    QByteArray bytes = bmpRle8(4, 4);
    // Offsets 18 and 22 are the width and height. 5790 * 5790 * 4 = 134,096,400 bytes, just under
    // 128 MiB.
    qToLittleEndian<qint32>(5790, bytes.data() + 18);
    qToLittleEndian<qint32>(5790, bytes.data() + 22);
    const QString path = write(QStringLiteral("grande.bmp"), bytes);
    QVERIFY(bytes.size() < 2048);

    const Picture picture = loadPicture(path, PictureShow::onCanvas());
    QCOMPARE(picture.image.size(), QSize(512, 384));
    // sizeInBytes() is the height times the bytes per line. An image that only looked into the
    // decoded whole would keep its long lines, 384 * 23,160 = 8,893,440 bytes, far above the
    // 786,432 allowed here.
    QVERIFY(picture.image.sizeInBytes() <= 512 * 384 * 4);

    // A small picture is kept whole.
    const QString small = write(QStringLiteral("pequeno.bmp"), bmp24(13, 7));
    QCOMPARE(loadPicture(small, PictureShow::onCanvas()).image.size(), QSize(13, 7));
}

// A stretched control shows what a label with scaled contents showed: the picture scaled
// smoothly to the control's size.
void TestPicture::stretchedKeepsTheScaledPixels()
{
    const QString path = write(QStringLiteral("riscas.bmp"), bmp24(128, 128));
    const QImage whole = loadPicture(path).image;

    // The label is the reference: it draws the whole picture and scales it while painting. grab()
    // renders a widget that was never shown.
    QLabel label;
    label.setScaledContents(true);
    label.setGeometry(0, 0, 64, 64);
    label.setPixmap(QPixmap::fromImage(whole));
    const QImage before = label.grab().toImage().convertToFormat(QImage::Format_RGB32);

    ImageControl control(true);
    // The size is set before loading, since the picture is kept already scaled to the control and
    // is checked at 64 by 64 straight after the load.
    control.setGeometry(0, 0, 64, 64);
    control.loadFromFile(path);
    QCOMPARE(control.picture().image.size(), QSize(64, 64));
    QCOMPARE(control.picture().image,
             whole.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Both grabs are brought to RGB32, so the comparison is about pixels and not about the format
    // of the grabbed pixmap.
    QCOMPARE(control.grab().toImage().convertToFormat(QImage::Format_RGB32), before);
}

void TestPicture::cacheSharesTheImage()
{
    const QString path = write(QStringLiteral("partilha.bmp"), bmp24(128, 128));
    PictureCache cache;
    const Picture first = loadPicture(path, PictureShow::onCanvas(), &cache);
    const Picture second = loadPicture(path, PictureShow::onCanvas(), &cache);
    // Equal keys and equal addresses prove that the two share one buffer; comparing the images
    // would also succeed for two separate decodes.
    QCOMPARE(second.image.cacheKey(), first.image.cacheKey());
    QCOMPARE(second.image.constBits(), first.image.constBits());
    QCOMPARE(cache.count(), 1);

    // Shown another way, it is another picture.
    const Picture stretched = loadPicture(path, PictureShow::stretched(QSize(64, 64)), &cache);
    QCOMPARE(stretched.image.size(), QSize(64, 64));
    QCOMPARE(cache.count(), 2);

    // Controls given the cache share one image too.
    ImageControl a(false), b(false);
    // The cache is set before the load that should use it. It is declared before the controls and
    // so is destroyed after them.
    a.setPictureCache(&cache);
    b.setPictureCache(&cache);
    a.loadFromFile(path);
    // One control loads by QString and the other by native bytes; both must find the entry made by
    // the first load.
    b.loadFromFile(QFile::encodeName(path));
    QCOMPARE(a.picture().image.constBits(), first.image.constBits());
    QCOMPARE(b.picture().image.constBits(), first.image.constBits());
}

// A large tile is shrunk for its slot while it is decoded; a cell showing the same file from
// the same cache still gets the whole corner it shows, whichever was loaded first.
void TestPicture::cacheKeepsShrunkSlotsApartFromCells()
{
    // Larger than the 512 by 384 canvas both ways, so the corner, the shrunk tile and the whole
    // are three different images.
    const QString path = write(QStringLiteral("grande.bmp"), bmp24(600, 520));
    // Loaded without a cache, so the reference cannot come from the entries under test.
    const QImage whole = loadPicture(path).image;
    const QImage corner = whole.copy(0, 0, 512, 384);
    const PictureShow slot = PictureShow::stretched(QSize(64, 64));
    // Each order gets a fresh cache. With the slot first, a cache that looked at the path alone
    // would hand the 64 by 64 image to the cell; with the cell first, the slot would get the
    // corner.
    for (bool slotFirst : {true, false}) {
        PictureCache cache;
        if (slotFirst)
            QCOMPARE(loadPicture(path, slot, &cache).image.size(), QSize(64, 64));
        const Picture cell = loadPicture(path, PictureShow::onCanvas(), &cache);
        QCOMPARE(cell.image, corner);
        const Picture shrunk = loadPicture(path, slot, &cache);
        QCOMPARE(shrunk.image.size(), QSize(64, 64));
        QCOMPARE(cache.count(), 2);
        // Both are asked for once more: the same addresses show that neither entry pushed out or
        // replaced the other.
        QCOMPARE(loadPicture(path, PictureShow::onCanvas(), &cache).image.constBits(), cell.image.constBits());
        QCOMPARE(loadPicture(path, slot, &cache).image.constBits(), shrunk.image.constBits());
    }
}

void TestPicture::cacheReadsAChangedFileAgain_data()
{
    // The word picks the branch in the test; one that is not listed there is treated as "pipe".
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place, same size") << "modify";
    QTest::newRow("replaced by another file") << "replace";
    QTest::newRow("removed") << "remove";
    QTest::newRow("replaced by a bad file") << "corrupt";
    QTest::newRow("replaced by a named pipe") << "pipe";
}

void TestPicture::cacheReadsAChangedFileAgain()
{
    QFETCH(QString, change);
    const QString name = QStringLiteral("muda-%1.bmp").arg(change);
    const QString path = write(name, bmpSolid(8, 8, QColor(10, 10, 10)));
    PictureCache cache;
    const Picture before = loadPicture(path, PictureShow::onCanvas(), &cache);
    QCOMPARE(before.image.pixel(0, 0), qRgb(10, 10, 10));

    // Stays empty for the changes after which the load must succeed; the others set the message
    // they must give.
    QString expected;
    if (change == QLatin1String("modify")) {
        // The same file is overwritten with as many bytes, so neither its identity nor its size
        // shows the change, only its time.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(bmpSolid(8, 8, QColor(20, 20, 20))) > 0);
        file.close();
        // File times can be coarser than the test: make the change visible in them.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Set through a file opened anew, after the write was closed, so that no late flush can
        // move the time back. QFile needs the file open for this.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("replace")) {
        const QString other = write(name + QStringLiteral(".novo"), bmpSolid(8, 8, QColor(20, 20, 20)));
        // The system's rename puts the new file over the old one in one step; QFile::rename would
        // refuse because the target exists. The size is the same, but it is another file.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (change == QLatin1String("remove")) {
        // The decoded pixels may still be in the cache, but a file that is gone must be reported,
        // not served from memory.
        QVERIFY(QFile::remove(path));
        expected = cannotOpenFileMessage(path, QStringLiteral("No such file or directory"));
    } else if (change == QLatin1String("corrupt")) {
        const QString other = write(name + QStringLiteral(".novo"), pngBytes());
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        expected = QStringLiteral("Bitmap image is not valid");
    } else {
        // The name must be free before mkfifo can use it.
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        expected = cannotOpenFileMessage(path, notRegularFileReason(S_IFIFO));
    }

    QString message;
    Picture after;
    try {
        after = loadPicture(path, PictureShow::onCanvas(), &cache);
    } catch (const PlatformError &e) {
        message = e.message();
    }
    QCOMPARE(message, expected);
    if (expected.isEmpty()) {
        QCOMPARE(after.image.pixel(0, 0), qRgb(20, 20, 20));
        // The new key shows that the picture was decoded again.
        QVERIFY(after.image.cacheKey() != before.image.cacheKey());
    }
    // What was handed out before is untouched.
    QCOMPARE(before.image.pixel(0, 0), qRgb(10, 10, 10));
}

void TestPicture::cacheStaysWithinItsLimit()
{
    // Room for about three 128 by 128 pictures (64 KB each).
    PictureCache cache(200 * 1024);
    // Keeps every loaded picture alive, so dropping a cache entry must not harm a picture already
    // handed out, and the old keys stay valid for comparison.
    QList<Picture> held;
    for (int n = 0; n < 6; ++n) {
        const QString path = write(QStringLiteral("lru%1.bmp").arg(n), bmpSolid(128, 128, QColor(n, 0, 0)));
        held.append(loadPicture(path, PictureShow::onCanvas(), &cache));
        QVERIFY(cache.bytesHeld() <= cache.byteLimit());
        // The first stays in use, so it is never the least recently used.
        const Picture again = loadPicture(mDir.filePath(QStringLiteral("lru0.bmp")), PictureShow::onCanvas(), &cache);
        QCOMPARE(again.image.cacheKey(), held.first().image.cacheKey());
    }
    QCOMPARE(cache.count(), 3);
    // An early one was let go: loading it decodes anew.
    const Picture reloaded = loadPicture(mDir.filePath(QStringLiteral("lru1.bmp")), PictureShow::onCanvas(), &cache);
    QVERIFY(reloaded.image.cacheKey() != held.at(1).image.cacheKey());
    // Another key but equal pixels: a new decode of the same file.
    QCOMPARE(reloaded.image, held.at(1).image);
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
        // The control lets the exception through to its caller, who has to report it; the picture
        // it shows must not change.
        control.loadFromFile(bad);
    } catch (const PlatformError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Bitmap image is not valid"));
    QCOMPARE(control.picture().image, before);
    // The control does not stretch, so at exactly the picture's size the grab holds the picture
    // and no background.
    control.resize(6, 4);
    QCOMPARE(control.grab().toImage().convertToFormat(QImage::Format_RGB32), before);

    control.setPicture(Picture());
    QVERIFY(control.picture().isEmpty());
    // Asks only that the old colour is gone, whatever background the empty control shows.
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
    // The count must stay at 1: the right button is not a click.
    QCOMPARE(clicks.count(), 1);
    // Pressed inside, released after the pointer left the control.
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The control is 40 wide, so x = 60 lies outside it and the release must not complete the
    // click.
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    QCOMPARE(clicks.count(), 1);
}

// The control and label tests need widgets and pixmaps, so this program runs with a full
// application object. The moc output is included below because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestPicture)
#include "test_picture.moc"
