/*
 * Builds small EMF and WMF files in memory, damages them or pushes them to a limit, and checks
 * that each one either draws the expected pixels or is refused with a single message. Bytes go in
 * by one of two ways: written to a temporary directory and read by loadPicture, or handed straight
 * to renderMetafile. loadError and renderError turn the exception of either way into a string, so
 * a test compares with an empty string for success and with invalidMessage for refusal. A slot
 * ending in _data runs before its namesake, which Qt Test then calls once per row, and the two
 * must agree on column names and types.
 */
#include "pictures/picture.h"
#include "pictures/picturecache.h"
#include "pictures/error.h"
#include "pictures/metafile.h"
#include "pictures/metafilerecords.h"
#include "support/filebytes.h"
#include "support/metafilefixtures.h"
#include "support/runawaymetafiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <vector>

using namespace quadrivo;
using namespace testsupport;

namespace {

// Compared as a whole string, so a change of wording in the library has to be made here too.
const QString invalidMessage = QStringLiteral("Metafile image is not valid");

// The message of the failure, or an empty string when the picture loaded.
QString loadError(const QString &path, Picture *out = nullptr)
{
    try {
        // The copy to out happens only after a load that did not throw; after a refusal the
        // caller's picture is unchanged. Exceptions other than PlatformError are not turned into a
        // message and leave the helper.
        const Picture p = loadPicture(path);
        if (out)
            *out = p;
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

// The counterpart of loadError without a file: there is no name to tell the format by, so the
// caller says it, true for EMF and false for WMF.
QString renderError(const QByteArray &bytes, bool enhanced, QImage *out = nullptr)
{
    try {
        const QImage image = renderMetafile(bytes, enhanced);
        if (out)
            *out = image;
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

QByteArray drawing(bool enhanced, const MetafileDrawing &d)
{
    return enhanced ? emfDrawing(d) : wmfDrawing(d);
}

// Not a named colour, so a converter that rounds colours to names shows.
const MetafileDrawing sample{QSize(40, 30), QRect(10, 5, 20, 15), QColor(18, 52, 86), QPoint()};

// The array is taken by value, so the caller's copy stays intact and calls can be nested to change
// several fields. The offset must leave four bytes in the array, since the write is not
// bounds-checked. A WMF checksum is left as it was.
QByteArray with32(QByteArray bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

QByteArray with16(QByteArray bytes, int offset, quint16 value, bool checksum = true)
{
    // The type of value decides the width: a quint16 writes two bytes, low byte first.
    qToLittleEndian(value, bytes.data() + offset);
    // The placeable header's checksum covers the fields before it. Renewing it after such a change
    // means that a refused file is refused for the changed field and not for a stale checksum.
    if (checksum && offset < wmfoffsets::checksum)
        fixWmfChecksum(bytes);
    return bytes;
}

// The offset of the first record of that EMF type, or of that WMF function.
int emfRecordAt(const QByteArray &emf, quint32 type)
{
    // An EMF record starts with its type and then its size in bytes, four bytes each. The walk
    // trusts that size, so it is meant for intact fixtures: a size of 0 would never advance.
    for (int at = 0; at + 8 <= emf.size();) {
        if (qFromLittleEndian<quint32>(emf.constData() + at) == type)
            return at;
        at += int(qFromLittleEndian<quint32>(emf.constData() + at + 4));
    }
    return -1;
}

int wmfRecordAt(const QByteArray &wmf, quint16 function)
{
    // Records start after the 22 bytes of the placeable header and the 18 of the standard one, at
    // offset 40, so the file must have been built with its placeable header.
    for (int at = 22 + 18; at + 6 <= wmf.size();) {
        if (qFromLittleEndian<quint16>(wmf.constData() + at + 4) == function)
            return at;
        // WMF sizes count 16-bit words, hence the doubling: a record of size 8 is 16 bytes long.
        // The function number comes after the four-byte size.
        at += 2 * int(qFromLittleEndian<quint32>(wmf.constData() + at));
    }
    return -1;
}

// An EMF polygon record whose point count claims more points than the record holds, put in
// before EMR_EOF.
QByteArray emfWithOverlongPolygon()
{
    QByteArray emf = emfDrawing(sample);
    const int eof = emfRecordAt(emf, EMR_EOF);
    QByteArray polygon;
    // Eleven fields of 4 bytes make the stated 44, so the record's size is true. Only the count is
    // not: after type, size and bounds it claims 1000000 points, 8000000 bytes, where the two
    // points that follow take 16.
    const quint32 fields[] = {EMR_POLYGON, 44, 0, 0, 10, 10, 1000000, 0, 0, 10, 10};
    for (quint32 f : fields) {
        char b[4];
        qToLittleEndian(f, b);
        polygon.append(b, 4);
    }
    emf.insert(eof, polygon);
    // The header must state the new length; otherwise the file could be refused for its size and
    // the polygon count would go untested.
    return with32(emf, emfoffsets::nBytes, quint32(emf.size()));
}

// A WMF polygon with a point count far beyond its record, put in before META_EOF.
QByteArray wmfWithOverlongPolygon()
{
    QByteArray wmf = wmfDrawing(sample);
    const int eof = wmfRecordAt(wmf, META_EOF);
    QByteArray polygon;
    // The two points (1, 1) and (5, 5) fill the record to its 8 words, while 30000 points of two
    // words each would need 120000 bytes.
    const quint16 words[] = {8, 0, META_POLYGON, 30000, 1, 1, 5, 5};   // size 8 words, count 30000
    for (quint16 w : words) {
        char b[2];
        qToLittleEndian(w, b);
        polygon.append(b, 2);
    }
    wmf.insert(eof, polygon);
    return wmf;
}

// Allows one level of rounding in each channel: (18, 52, 86) matches (19, 51, 86) but not (20, 52,
// 86).
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1
           && qAbs(qBlue(a) - qBlue(b)) <= 1 && qAbs(qAlpha(a) - qAlpha(b)) <= 1;
}

} // namespace

// Qt Test runs the private slots, initTestCase first. Helpers such as write belong in the plain
// private section, or they could be taken for tests.
class TestMetafile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void drawsAtNaturalSize_data();
    void drawsAtNaturalSize();
    void wmfWithoutPlaceableHeader();
    void keepsOnlyWhatIsShown_data();
    void keepsOnlyWhatIsShown();
    void invalidFiles_data();
    void invalidFiles();
    void everyShorterCopyIsRefused_data();
    void everyShorterCopyIsRefused();
    void damagedBytesNeverCrash_data();
    void damagedBytesNeverCrash();
    void filesWithinTheLimitsDraw_data();
    void filesWithinTheLimitsDraw();
    void textAddsNoMarkup();
    void bitmapPixelsDoNotDependOnEarlierPictures_data();
    void bitmapPixelsDoNotDependOnEarlierPictures();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Holds the files of all the tests and is removed, with its contents, when the test object is
    // destroyed.
    QTemporaryDir mDir;
};

void TestMetafile::initTestCase()
{
    // A failure here keeps Qt Test from running the other tests, which have nowhere to write
    // without the directory.
    QVERIFY(mDir.isValid());
}

QString TestMetafile::write(const QString &name, const QByteArray &bytes)
{
    return testsupport::writeFixture(mDir.filePath(name), bytes);
}

void TestMetafile::drawsAtNaturalSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("colour");

    // Higher than wide, with the rectangle low in the picture, so swapped axes would show.
    const MetafileDrawing tall{QSize(17, 64), QRect(2, 40, 12, 20), QColor(201, 31, 61), QPoint()};
    // The picture's corner away from the logical origin: the frame, not 0, is the top-left.
    const MetafileDrawing moved{QSize(30, 20), QRect(5, 5, 10, 10), QColor(0, 200, 100),
                                QPoint(300, 150)};
    QTest::newRow("emf") << "desenho.emf" << emfDrawing(sample) << sample.pixels << sample.rect
                         << sample.colour;
    QTest::newRow("emf, extension in capitals") << "DESENHO.EMF" << emfDrawing(sample)
                                                << sample.pixels << sample.rect << sample.colour;
    QTest::newRow("emf, tall") << "alto.emf" << emfDrawing(tall) << tall.pixels << tall.rect
                               << tall.colour;
    QTest::newRow("emf, frame away from the origin") << "longe.emf" << emfDrawing(moved)
                                                     << moved.pixels << moved.rect << moved.colour;
    QTest::newRow("wmf") << "desenho.wmf" << wmfDrawing(sample) << sample.pixels << sample.rect
                         << sample.colour;
    QTest::newRow("wmf, extension in mixed case") << "desenho.Wmf" << wmfDrawing(sample)
                                                  << sample.pixels << sample.rect << sample.colour;
    QTest::newRow("wmf, tall") << "alto.wmf" << wmfDrawing(tall) << tall.pixels << tall.rect
                               << tall.colour;
    QTest::newRow("wmf, box away from the origin") << "longe.wmf" << wmfDrawing(moved)
                                                   << moved.pixels << moved.rect << moved.colour;

    // 4096 pixels is the largest side accepted; invalidFiles has the matching rows for 4097. The
    // rectangle lies near the right edge, at x 4000 to 4019, so a picture cut short or squeezed
    // would fail.
    const MetafileDrawing widest{QSize(4096, 8), QRect(4000, 2, 20, 4), QColor(90, 10, 130), QPoint()};
    QTest::newRow("emf, 4096 pixels wide") << "largo.emf" << emfDrawing(widest) << widest.pixels
                                           << widest.rect << widest.colour;
    QTest::newRow("wmf, 4096 pixels wide") << "largo.wmf" << wmfDrawing(widest) << widest.pixels
                                           << widest.rect << widest.colour;

    // 48 units per inch: the same box is twice as large at 96 pixels per inch.
    QByteArray halfInch = with16(wmfDrawing(sample), wmfoffsets::inch, 48);
    // The box is 40 units wide, and 40 * 96 / 48 gives 80 pixels. The rectangle at (10, 5) of 20 x
    // 15 is likewise expected at (20, 10) with 40 x 30.
    QTest::newRow("wmf, 48 units per inch")
        << "meio.wmf" << halfInch << sample.pixels * 2
        << QRect(sample.rect.topLeft() * 2, sample.rect.size() * 2) << sample.colour;
}

void TestMetafile::drawsAtNaturalSize()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRect, rect);
    QFETCH(QColor, colour);

    Picture picture;
    QCOMPARE(loadError(write(name, bytes), &picture), QString());
    const QImage &image = picture.image;
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_RGB32);

    // A pixel of anti-aliasing is allowed at the rectangle's edges.
    const QRect inside = rect.adjusted(1, 1, -1, -1);
    // For the rectangle at (10, 5) of 20 x 15, inside covers x 11 to 28 and y 6 to 18, and outside
    // covers x 9 to 30 and y 4 to 20. Pixels between the two are not checked; beyond them white
    // must be exact, while the fill may be off by one level.
    const QRect outside = rect.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (inside.contains(x, y) && !near(pixel, colour.rgb()))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) inside is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            // What the drawing leaves unpainted is white.
            if (!outside.contains(x, y) && pixel != qRgb(255, 255, 255))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) outside is %3").arg(x).arg(y).arg(pixel, 8, 16)));
        }
    }
}

void TestMetafile::wmfWithoutPlaceableHeader()
{
    // Without the placeable header the file states no size; the drawing still comes out, the
    // rectangle's colour in the middle of the picture.
    const MetafileDrawing d{QSize(40, 40), QRect(10, 10, 20, 20), QColor(250, 200, 1), QPoint()};
    Picture picture;
    QCOMPARE(loadError(write(QStringLiteral("sem cabeçalho.wmf"), wmfDrawing(d, false)), &picture),
             QString());
    const QImage &image = picture.image;
    QVERIFY(!image.isNull());
    QVERIFY(image.width() <= 4096 && image.height() <= 4096);
    // The rectangle covers units 10 to 30 of 40 both ways, so the centre is well inside it at
    // whatever scale was chosen, away from softened edges, and the colour can be compared exactly.
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), d.colour.rgb());
}

void TestMetafile::invalidFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    // Each altered copy starts from one of these intact files, so the row's name tells which
    // single rule it breaks.
    const QByteArray emf = emfDrawing(sample);
    const QByteArray wmf = wmfDrawing(sample);
    const QByteArray text("This is not a metafile at all, only some text.\n");
    QByteArray noise;
    quint32 seed = 12345;
    // A fixed seed gives the same noise in every run, so a failure can be repeated. The unsigned
    // multiplication wraps by definition, and the top byte is used because the low bits of such a
    // generator repeat after short cycles.
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.append(char(seed >> 24));
    }

    QTest::newRow("emf: text") << "texto.emf" << text;
    QTest::newRow("emf: noise") << "ruído.emf" << noise;
    QTest::newRow("emf: a bitmap") << "bitmap.emf" << QByteArray("BM").append(100, '\0');
    QTest::newRow("emf: header cut short") << "curto.emf" << emf.left(60);
    // An EMR_EOF record without a palette is 20 bytes, so exactly the last record goes. The header
    // still states the full length.
    QTest::newRow("emf: EOF missing") << "sem fim.emf" << emf.left(emf.size() - 20);
    QTest::newRow("emf: nBytes beyond the file")
        << "nbytes.emf" << with32(emf, emfoffsets::nBytes, quint32(emf.size() + 4));
    // One more than the true signature, so a check that looks at only part of the field would let
    // it through.
    QTest::newRow("emf: wrong signature") << "assinatura.emf"
                                          << with32(emf, emfoffsets::signature, 0x464D4521);
    QTest::newRow("emf: not starting with the header") << "tipo.emf" << with32(emf, 0, 2);
    // Still positive as a signed 32-bit number and a multiple of 4, but adding 16 to it overflows.
    // A bounds check has to compare it with the bytes left, not with a sum.
    QTest::newRow("emf: header size past the file") << "tamanho.emf" << with32(emf, 4, 0x7FFFFFF0);
    {
        QByteArray empty = with32(emf, emfoffsets::frameRight, 0);
        empty = with32(empty, emfoffsets::boundsRight, 0);
        QTest::newRow("emf: zero-size frame and bounds") << "vazio.emf" << empty;
    }
    QTest::newRow("emf: zero-width bounds") << "limites.emf" << with32(emf, emfoffsets::boundsRight, 0);
    // The frame is measured in hundredths of a millimetre, 2540 to the inch, so a width in pixels
    // at 96 per inch is multiplied by 2540 / 96.
    QTest::newRow("emf: huge frame")
        << "enorme.emf" << with32(emf, emfoffsets::frameRight, 100000 * 2540 / 96);
    // The division gives 108399, rounded down and just short of 4097 pixels; the added 1 makes it
    // 108400, which is just over.
    QTest::newRow("emf: frame just over 4096 pixels")
        << "4097.emf" << with32(emf, emfoffsets::frameBottom, 4097 * 2540 / 96 + 1);
    {
        const int rect = emfRecordAt(emf, EMR_RECTANGLE);
        // The size field is 4 bytes into the record. A reader that steps by it would stand still
        // at 0.
        QTest::newRow("emf: record of size zero") << "zero.emf" << with32(emf, rect + 4, 0);
        QTest::newRow("emf: record size not a multiple of 4") << "impar.emf"
                                                              << with32(emf, rect + 4, 22);
        // An EMR_RECTANGLE takes 24 bytes. 16 is a multiple of 4, so it passes the alignment rule,
        // but it leaves room for only half of the box.
        QTest::newRow("emf: record shorter than its fields") << "campos.emf"
                                                             << with32(emf, rect + 4, 16);
        QTest::newRow("emf: a second header") << "dois.emf" << with32(emf, rect, 1);
    }
    QTest::newRow("emf: polygon count beyond its record") << "polígono.emf"
                                                          << emfWithOverlongPolygon();
    // The object index comes right after type and size, hence the 8.
    QTest::newRow("emf: object index beyond the handles")
        << "objeto.emf" << with32(emf, emfRecordAt(emf, EMR_SELECTOBJECT) + 8, 7);

    QTest::newRow("wmf: text") << "texto.wmf" << text;
    QTest::newRow("wmf: noise") << "ruído.wmf" << noise;
    // Two of the files the checks keep from the libraries (all of them: test_metafilecheck).
    QTest::newRow("wmf: flood fill") << "inundação.wmf" << wmfFloodFill();
    QTest::newRow("emf: colour index beyond the table") << "paleta.emf" << emfPaletteBitmap(2, 255);
    QTest::newRow("wmf: placeable key only") << "chave.wmf" << wmf.left(4);
    QTest::newRow("wmf: placeable header only") << "só.wmf" << wmf.left(22);
    // META_EOF is three words, so cutting 6 bytes removes just that record.
    QTest::newRow("wmf: EOF missing") << "sem fim.wmf" << wmf.left(wmf.size() - 6);
    QTest::newRow("wmf: wrong placeable key") << "chave errada.wmf"
                                              << with32(wmf, wmfoffsets::key, 0x9AC6CDD8);
    QTest::newRow("wmf: header type 3") << "tipo.wmf" << with16(wmf, wmfoffsets::headerType, 3);
    QTest::newRow("wmf: header size not 9") << "cabeçalho.wmf"
                                            << with16(wmf, wmfoffsets::headerSize, 12);
    {
        QByteArray empty = with16(wmf, wmfoffsets::right, 0);
        QTest::newRow("wmf: zero-width box") << "vazio.wmf" << empty;
        QTest::newRow("wmf: zero-size box") << "nada.wmf" << with16(empty, wmfoffsets::bottom, 0);
    }
    QTest::newRow("wmf: zero units per inch") << "polegada.wmf" << with16(wmf, wmfoffsets::inch, 0);
    // At one unit per inch, 30000 units are 2880000 pixels, though both numbers fit their 16-bit
    // fields.
    QTest::newRow("wmf: huge box") << "enorme.wmf"
                                   << with16(with16(wmf, wmfoffsets::right, 30000),
                                             wmfoffsets::inch, 1);
    QTest::newRow("wmf: box just over 4096 pixels")
        << "4097.wmf" << with16(wmf, wmfoffsets::right, 4097);
    {
        const int rect = wmfRecordAt(wmf, META_RECTANGLE);
        QTest::newRow("wmf: record of size zero") << "zero.wmf" << with32(wmf, rect, 0);
        QTest::newRow("wmf: record past the end") << "longo.wmf" << with32(wmf, rect, 1000);
        // A rectangle takes 7 words, three for size and function and four for the corners. With 5,
        // two of the corner values fall outside the record.
        QTest::newRow("wmf: rectangle without its corners") << "campos.wmf" << with32(wmf, rect, 5);
    }
    QTest::newRow("wmf: polygon count beyond its record") << "polígono.wmf"
                                                          << wmfWithOverlongPolygon();
    QTest::newRow("wmf: object index beyond the table")
        << "objeto.wmf" << with16(wmf, wmfRecordAt(wmf, META_SELECTOBJECT) + 6, 9, false);
}

void TestMetafile::invalidFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QCOMPARE(loadError(write(name, bytes)), invalidMessage);
}

void TestMetafile::everyShorterCopyIsRefused_data()
{
    QTest::addColumn<bool>("enhanced");
    QTest::newRow("emf") << true;
    QTest::newRow("wmf") << false;
}

void TestMetafile::everyShorterCopyIsRefused()
{
    // Both formats end in an end record, so every cut copy lacks it.
    QFETCH(bool, enhanced);
    const QByteArray bytes = drawing(enhanced, sample);
    // QCOMPARE returns from the test at the first length that is not refused.
    for (int length = 1; length < bytes.size(); ++length)
        QCOMPARE(renderError(bytes.left(length), enhanced), invalidMessage);
}

void TestMetafile::damagedBytesNeverCrash_data()
{
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<char>("value");
    // In the high byte of a little-endian field, 0xFF and 0x80 turn a size or count huge or
    // negative, while 0 can empty a field altogether.
    QTest::newRow("emf, bytes set to 0xFF") << true << char(0xFF);
    QTest::newRow("emf, bytes set to 0x80") << true << char(0x80);
    QTest::newRow("emf, bytes set to 0") << true << char(0);
    QTest::newRow("wmf, bytes set to 0xFF") << false << char(0xFF);
    QTest::newRow("wmf, bytes set to 0x80") << false << char(0x80);
    QTest::newRow("wmf, bytes set to 0") << false << char(0);
}

void TestMetafile::damagedBytesNeverCrash()
{
    // Each byte in turn replaced: the file either still draws within the cap or is refused with
    // the message, and never takes the program down.
    QFETCH(bool, enhanced);
    QFETCH(char, value);
    const QByteArray bytes = drawing(enhanced, sample);
    for (int i = 0; i < bytes.size(); ++i) {
        // A fresh copy each time keeps the damage to one byte. Where the byte already had that
        // value the file is intact and simply draws, which is why both outcomes are accepted.
        QByteArray damaged = bytes;
        damaged[i] = value;
        QImage image;
        const QString error = renderError(damaged, enhanced, &image);
        if (error.isEmpty()) {
            QVERIFY(!image.isNull());
            QVERIFY(image.width() <= 4096 && image.height() <= 4096);
        } else {
            QCOMPARE(error, invalidMessage);
        }
    }
}

void TestMetafile::keepsOnlyWhatIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const MetafileDrawing large{QSize(2000, 1500), QRect(10, 10, 100, 100), QColor(20, 120, 220), QPoint()};
    QTest::newRow("emf") << "grande.emf" << emfDrawing(large);
    QTest::newRow("wmf") << "grande.wmf" << wmfDrawing(large);
}

// A metafile drawn large keeps, like a bitmap, only the corner the canvas can show, or only the
// scaled picture of a slot, and a second load of the unchanged file is the same shared image.
void TestMetafile::keepsOnlyWhatIsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = write(name, bytes);
    PictureCache cache;

    const Picture onCanvas = loadPicture(path, PictureShow::onCanvas(), &cache);
    QCOMPARE(onCanvas.image.size(), QSize(512, 384));
    // Shows that the corner is cut out and not scaled down. The rectangle spans 10 to 109 at
    // natural size; shrunk by 512 / 2000 it would end near 28, and this pixel would be white.
    QVERIFY(near(onCanvas.image.pixel(50, 50), qRgb(20, 120, 220)));
    QCOMPARE(onCanvas.image.pixel(200, 200), qRgb(255, 255, 255));
    // Equal addresses prove that the pixels are shared, not merely alike. onCanvas keeps its image
    // alive, so the address cannot have been reused, and constBits, unlike bits, does not detach.
    QCOMPARE(loadPicture(path, PictureShow::onCanvas(), &cache).image.constBits(), onCanvas.image.constBits());

    // The same file and cache as before, but another way of showing it: the cached canvas picture
    // must not be returned here. The 4:3 drawing is stretched to a square.
    const Picture slot = loadPicture(path, PictureShow::stretched(QSize(64, 64)), &cache);
    QCOMPARE(slot.image.size(), QSize(64, 64));
}

// Real clip art stays far below the limits the checks set; files at each limit still draw.
void TestMetafile::filesWithinTheLimitsDraw_data()
{
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("emf: 1000 LINETO") << true << emfLineTos(1000);
    QTest::newRow("emf: SAVEDC nested 256 deep") << true << emfSaves(256, -256);
    QTest::newRow("emf: a PNG of its declared size")
        << true << emfPngBitmaps(1, QSize(64, 64), QSize(64, 64));
    QTest::newRow("emf: a PNG smaller than declared")
        << true << emfPngBitmaps(1, QSize(32, 64), QSize(64, 64));
    // A table of 16 colours has indexes 0 to 15, so this is the last valid one.
    QTest::newRow("emf: indexes within a 16-colour table") << true << emfPaletteBitmap(16, 15);
    QTest::newRow("emf: two strings of 8192 characters")
        << true << emfText(QString(8192, QLatin1Char('W')), 16, QStringLiteral("DejaVu Sans"), 2);
    // Markup characters alone are no reason for refusal; textAddsNoMarkup checks what they must
    // not achieve.
    QTest::newRow("emf: text with markup characters")
        << true << emfText(QStringLiteral("<b>&amp;]]</b> ]> ]]x>"));
    // 4 polygons of 25000 points; the WMF row reaches the same total with 2 of 50000.
    QTest::newRow("emf: 100,000 points") << true << emfPolygons(4, 25000);

    QTest::newRow("wmf: two TEXTOUT of 512 characters") << false << wmfText(512, 16, 2);
    QTest::newRow("wmf: a glyph 4096 high") << false << wmfText(1, 4096);
    QTest::newRow("wmf: SAVEDC nested 256 deep") << false << wmfSaves(256, -256);
    QTest::newRow("wmf: 100,000 points") << false << wmfPolygons(2, 50000);
    QTest::newRow("wmf: 24-bit bitmap") << false << wmfDeepBitmap(0);
}

void TestMetafile::filesWithinTheLimitsDraw()
{
    QFETCH(bool, enhanced);
    QFETCH(QByteArray, bytes);
    QImage image;
    QCOMPARE(renderError(bytes, enhanced, &image), QString());
    QCOMPARE(image.size(), QSize(200, 200));
}

// The converter writes EMF text into its SVG as it is: a string that ends the text's section and
// adds an image must not have a file outside the metafile drawn into the picture.
void TestMetafile::textAddsNoMarkup()
{
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = mDir.filePath(QStringLiteral("vermelho.png"));
    // The image has to exist: a link to a missing file would draw nothing, and the test would pass
    // without proving anything.
    QVERIFY(red.save(path));
    // The opening "]]>" closes the CDATA section, and the tail opens a new one. The SVG around it
    // thus stays well formed, and a parse error cannot hide the inserted image.
    const QString markup = QStringLiteral("]]></text><image width=\"200\" height=\"200\" x=\"0\" "
                                          "y=\"0\" xlink:href=\"%1\"/><text><![CDATA[").arg(path);
    // Tried as the whole string and again with a letter on each side, so the result does not hang
    // on the markup standing at the string's ends.
    for (const QString &text : {markup, QStringLiteral("a") + markup + QStringLiteral("b")}) {
        QImage image;
        const QString error = renderError(emfText(text), true, &image);
        if (!error.isEmpty()) {
            QCOMPARE(error, invalidMessage);
            continue;
        }
        // The red image would cover the whole 200 x 200 picture, so looking at every seventh pixel
        // is enough to find it.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                QVERIFY2(image.pixel(x, y) != qRgb(255, 0, 0), "the file was drawn");
    }
}

void TestMetafile::bitmapPixelsDoNotDependOnEarlierPictures_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("index");
    // Valid indexes run from 0 to one less than the table's size. 255 and 4 lie beyond their
    // tables, 4 by just one, while the last row is a valid index for comparison.
    QTest::newRow("index 255 of a 2-colour table") << 2 << 255;
    QTest::newRow("index 4 of a 4-colour table") << 4 << 4;
    QTest::newRow("index 1 of a 2-colour table") << 2 << 1;
}

// An 8-bit bitmap whose pixels name colours its table lacks: the picture is the same bytes
// (or the same refusal) whatever the process did before it. Between the two drawings, other
// bitmaps are drawn and freed memory of the sizes small pictures use is left holding a pattern,
// which a decoder reading memory it never wrote would show.
void TestMetafile::bitmapPixelsDoNotDependOnEarlierPictures()
{
    QFETCH(int, colours);
    QFETCH(int, index);
    const QByteArray bytes = emfPaletteBitmap(colours, quint8(index));
    QImage first;
    const QString firstError = renderError(bytes, true, &first);
    // Each of these uses the last index of its table, so it must draw; a refusal would mean that
    // nothing had been decoded between the two drawings.
    for (int other : {256, 200, 64})
        QVERIFY(renderError(emfPaletteBitmap(other, quint8(other - 1)), true).isEmpty());
    std::vector<std::unique_ptr<char[]>> blocks;
    // 64 sizes from 16 to 1024 bytes, 16 blocks of each. They are all held until the clear below,
    // because freeing them one at a time could hand out the same memory again and again.
    for (int size = 16; size <= 1024; size += 16) {
        for (int i = 0; i < 16; ++i) {
            blocks.emplace_back(new char[size]);
            std::memset(blocks.back().get(), 0x5A, size_t(size));
        }
    }
    blocks.clear();
    QImage second;
    const QString secondError = renderError(bytes, true, &second);
    QCOMPARE(secondError, firstError);
    // If both attempts were refused, both images are still null and compare equal, so the messages
    // above decide.
    QCOMPARE(second, first);
}

// Supplies main and the application object. As the Q_OBJECT class is defined in a .cpp file, its
// generated moc code has to be included here, after the class.
QTEST_MAIN(TestMetafile)
#include "test_metafile.moc"
