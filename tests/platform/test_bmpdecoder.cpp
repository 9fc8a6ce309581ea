/*
 * Builds bitmap files in memory together with the pictures they must give, and checks the
 * program's decoder against them. A Form says how a file is stored; makeFixture and runFixture
 * turn it into bytes plus expected pixels, while patternFile gives bytes alone for the shrinking
 * tests, which take the whole decoding as their reference. Several tests also compare with Qt's
 * reader, and two of them with python3-pil in a separate process, so they fail where that cannot
 * run. CountingBytes stands between file and decoder where the amount read matters. Qt Test runs a
 * slot ending in _data first and feeds its rows to the slot of the same name.
 */
#include "support/bmpfixtures.h"
#include "support/filebytes.h"
#include "support/lebytes.h"
#include "pictures/bmpdecoder.h"
#include "pictures/pixelimage.h"
#include "pictures/error.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <functional>

using namespace quadrivo;

namespace {

// Tolerances are 0 or more, so a negative value can share their column and mean that no picture is
// expected at all.
constexpr int refusesFile = -1;
// Values of the header's compression field. They are written to the file as they stand, so they
// must keep these numbers.
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

void put16(QByteArray &out, quint16 v) { testsupport::append16(out, v); }
void put32(QByteArray &out, quint32 v) { testsupport::append32(out, v); }

// The pattern the truecolour fixtures hold; alpha is used only where the form has an alpha mask.
QRgb patternColour(int x, int y)
{
    // Each channel mixes x and y with different factors, so a flipped row order, a shifted column
    // or two swapped channels shows up as a wrong pixel. Pixel (1, 0) gives red 37, green 5, blue
    // 3 and alpha 69.
    return qRgba((x * 37 + y * 11) & 0xff, (y * 53 + x * 5) & 0xff, (x * y * 7 + 3) & 0xff,
                 (x * 29 + y * 17 + 40) & 0xff);
}

// With 16 colours, row 0 runs 0, 3, 6, 9 and so on, while row 1 divides x by 3 first and gives 5,
// 5, 5, 8, 8, 8. The remainder keeps the index inside the palette, so `colours` must not be 0.
int patternIndex(int x, int y, int colours)
{
    // Runs of equal indices on some rows, different ones on others, for the run-length writers.
    return ((y % 2 ? x / 3 : x) * 3 + y * 5) % colours;
}

// Used both for the palette written to the file and for the expected pixels, so the two cannot
// drift apart. Entry 1, for example, is red 67, green 31, blue 242.
QRgb paletteColour(int i)
{
    // Entry 0 is black: pixels that run-length data skips then read the same in every decoder.
    return i == 0 ? qRgb(0, 0, 0) : qRgb((i * 67) & 0xff, (i * 31) & 0xff, 255 - ((i * 13) & 0xff));
}

// How a fixture is stored.
struct Form
{
    // 12 selects the short core header with 16-bit sizes and three-byte palette entries; any other
    // value is written as the 40-byte layout, padded with zeros up to this size.
    int infoSize = 40;
    int bits = 24;
    quint32 compression = BI_RGB;
    // Empty means the default layout of the depth. Alpha is expected only at 32 bits with a fourth
    // mask that is not 0.
    QList<quint32> masks;   // red, green, blue[, alpha]: where the header form keeps them
    // Written to the file as a negative height.
    bool topDown = false;
    // At 24 bits, 13 pixels take 39 bytes and are padded to 40, so even the default form has a
    // padding byte in each row.
    int width = 13;
    int height = 7;
    int colours = 0;        // palette entries written (0: all that the depth can index)
};

// Finds where a mask starts and how wide it is: 0x07e0 gives shift 5 and width 6. The set bits
// must be contiguous, because the width is the distance from the lowest to the highest of them.
int channelWidth(quint32 mask, int *shift)
{
    *shift = 0;
    // A zero mask has no lowest set bit, so the loop below would never meet its end condition and
    // would shift past the width of the type.
    if (!mask)
        return 0;
    while (!((mask >> *shift) & 1))
        ++*shift;
    int bits = 0;
    for (quint32 m = mask >> *shift; m; m >>= 1)
        ++bits;
    return bits;
}

// An 8-bit level stored in a mask of at most 8 bits, and what reading it back gives: the stored
// value scaled by 256 / 2^bits.
quint32 storeLevel(int level, quint32 mask, int *readBack)
{
    // In the mask 0x7c00 the level 203 is stored as 203 >> 3 = 25 and reads back as 200: the three
    // low bits are lost, and the expected picture has to show that loss.
    int shift;
    const int width = channelWidth(mask, &shift);
    // An absent channel stores nothing and reads back as 0.
    if (width == 0) {
        *readBack = 0;
        return 0;
    }
    // A mask wider than 8 bits would make this shift count negative, hence the limit stated above.
    const int value = level >> (8 - width);
    *readBack = value << (8 - width);
    return quint32(value) << shift;
}

// Puts the file header, information header, masks, palette and pixels together. `colours` is the
// number of palette entries written here, while f.colours is what the header claims, where 0
// stands for all that the depth allows.
QByteArray fileOf(const Form &f, const QByteArray &pixels, int colours)
{
    QByteArray info;
    // The core header has no compression, size or colour count fields, so the compression and
    // masks of a Form are ignored here, and so is topDown: the height is written as it is.
    if (f.infoSize == 12) {
        put32(info, 12);
        put16(info, quint16(f.width));
        put16(info, quint16(f.height));
        put16(info, 1);
        put16(info, quint16(f.bits));
    } else {
        put32(info, quint32(f.infoSize));
        put32(info, quint32(f.width));
        // The cast wraps a negative height to its two's complement form, which a reader gets back
        // by taking the field as signed.
        put32(info, quint32(f.topDown ? -f.height : f.height));
        put16(info, 1);
        put16(info, quint16(f.bits));
        put32(info, f.compression);
        put32(info, quint32(pixels.size()));
        put32(info, 2835);
        put32(info, 2835);
        put32(info, f.colours ? quint32(f.colours) : 0);
        put32(info, 0);
        // At offset 40 both cases coincide: with infoSize 40 the masks follow the header and make
        // `info` 52 bytes long, with infoSize 56 they are part of the header.
        for (quint32 m : f.masks)   // after a 40-byte header, or inside the longer ones
            put32(info, m);
        // Does nothing for a 40-byte header, whose masks may already have taken `info` past that
        // size.
        while (info.size() < f.infoSize)
            info.append(char(0));
    }
    // Palette entries are stored blue first.
    for (int i = 0; i < colours; ++i) {
        const QRgb c = paletteColour(i);
        info.append(char(qBlue(c)));
        info.append(char(qGreen(c)));
        info.append(char(qRed(c)));
        // Core header entries have three bytes, the others four. The filler is neither 0 nor 255,
        // so a decoder that took it for alpha would give visibly different pixels.
        if (f.infoSize != 12)
            info.append(char(0x7f));   // the reserved byte, never a colour
    }
    // The file header is 14 bytes: the two letters, the file size, four reserved bytes and the
    // offset of the pixels.
    QByteArray out("BM");
    put32(out, quint32(14 + info.size() + pixels.size()));
    put32(out, 0);
    // `info` holds the masks and the palette by now, so the offset skips them too: a 40-byte
    // header with 256 colours puts the pixels at 14 + 40 + 1024 = 1078.
    put32(out, quint32(14 + info.size()));
    return out + info + pixels;
}

// A fixture and the picture a decoder must make of it.
struct Fixture
{
    QByteArray bytes;
    QImage expected;
};

// Writes the pixels in file order and, in the same pass, sets the expected picture in screen
// order. The expected colours are those left after storing, not the pattern's own, wherever the
// depth loses bits.
Fixture makeFixture(const Form &f)
{
    const bool palette = f.bits <= 8;
    // The same count limits the indices and sizes the palette, so a fixture with 20 colours has no
    // pixel that points past its table.
    const int colours = palette ? (f.colours ? f.colours : 1 << f.bits) : 0;
    // Decides both whether the fourth channel is stored and which format the expected picture has.
    const bool alpha = f.bits == 32 && f.masks.size() == 4 && f.masks.at(3) != 0;
    QImage expected(f.width, f.height, QImage::Format_ARGB32);
    QByteArray pixels;
    // Rows are rounded up to a multiple of 4 bytes: 33 pixels of 1 bit need two 32-bit words, so 8
    // bytes.
    const int stride = ((f.width * f.bits + 31) / 32) * 4;
    for (int r = 0; r < f.height; ++r) {
        // `r` counts rows in the file and `y` rows on the screen. Bottom-up with 7 rows, the first
        // row written is y = 6.
        const int y = f.topDown ? r : f.height - 1 - r;
        if (palette) {
            QList<int> indices;
            for (int x = 0; x < f.width; ++x) {
                indices.append(patternIndex(x, y, colours));
                expected.setPixel(x, y, paletteColour(indices.last()));
            }
            // Run-length rows have no fixed length and no padding, so they leave the loop before
            // the stride is used.
            if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
                pixels.append(testsupport::rleRow(indices, f.compression == BI_RLE4));
                // Zero, zero ends a line and zero, one ends the bitmap, which replaces the line
                // end after the last row. The explicit length is needed because a byte of 0 would
                // otherwise end the string at once.
                pixels.append(QByteArray(r + 1 < f.height ? "\0\0" : "\0\1", 2));
                continue;
            }
            // The row starts as zeros because the pixels are combined into it with OR; this also
            // clears the padding.
            QByteArray row(stride, '\0');
            for (int x = 0; x < f.width; ++x) {
                const int v = indices.at(x);
                const int bit = x * f.bits;
                // The leftmost pixel goes to the highest bits. At 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0; at 1 bit, pixel 10 lands in byte 1, shifted by 5.
                row[bit / 8] = char(row.at(bit / 8) | (v << (8 - f.bits - bit % 8)));
            }
            pixels.append(row);
            continue;
        }
        QByteArray row;
        for (int x = 0; x < f.width; ++x) {
            const QRgb c = patternColour(x, y);
            // At 24 bits the masks are only written to the header and have no part in the pixels,
            // so such rows check that a decoder ignores them.
            if (f.bits == 24 || (f.bits == 32 && f.masks.isEmpty())) {
                row.append(char(qBlue(c)));
                row.append(char(qGreen(c)));
                row.append(char(qRed(c)));
                // Neither 0 nor 255, so taking this byte for alpha would show up in the
                // comparison.
                if (f.bits == 32)
                    row.append(char(0x5a));   // unused byte
                // The pattern's own alpha is dropped, since these forms store none and must come
                // out opaque.
                expected.setPixel(x, y, c | 0xff000000u);
                continue;
            }
            // 16 bits without masks means five bits a channel with the top bit unused.
            const QList<quint32> masks = f.masks.isEmpty()
                                             ? QList<quint32>{0x7c00, 0x03e0, 0x001f}
                                             : f.masks;
            // The last entry stays 255 when there is no alpha mask, so the expected pixel is
            // opaque.
            int back[4] = {0, 0, 0, 255};
            // The calls write to different entries of `back`, so the order in which the operands
            // are evaluated does not matter.
            quint32 v = storeLevel(qRed(c), masks.at(0), &back[0])
                        | storeLevel(qGreen(c), masks.at(1), &back[1])
                        | storeLevel(qBlue(c), masks.at(2), &back[2]);
            if (alpha)
                v |= storeLevel(qAlpha(c), masks.at(3), &back[3]);
            if (f.bits == 16)
                put16(row, quint16(v));
            else
                put32(row, v);
            expected.setPixel(x, y, qRgba(back[0], back[1], back[2], back[3]));
        }
        // Pads to the stride; the row is never longer than that, because the stride was rounded up
        // from the same width and depth.
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    // difference() also compares formats, so the conversion fixes what the decoder must return:
    // premultiplied when there is alpha, RGB32 otherwise.
    return {fileOf(f, pixels, colours),
            expected.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                           : QImage::Format_RGB32)};
}

// A run-length file of the given rows of data, and the picture it must give: `rows` from the top,
// one character a pixel, a hexadecimal palette index or "." for a pixel the data never writes.
Fixture runFixture(int bits, const QByteArray &data, const QStringList &rows, bool topDown = false)
{
    // `data` is in file order but `rows` is in screen order. Unless topDown is set, the first line
    // of data therefore belongs to the last string.
    Form f;
    f.bits = bits;
    f.compression = bits == 8 ? BI_RLE8 : BI_RLE4;
    // The width comes from the first string alone, so the others must be at least as long or the
    // loop below reads past their end.
    f.width = int(rows.first().size());
    f.height = int(rows.size());
    f.topDown = topDown;
    QImage expected(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // An unwritten pixel must be opaque black. That is the colour of palette entry 0 as
            // well, so "." and "0" give the same pixel and differ only for the reader.
            const QChar c = rows.at(y).at(x);
            expected.setPixel(x, y, c == u'.' ? 0xff000000u
                                              : paletteColour(QString(c).toInt(nullptr, 16)));
        }
    // Writes the full palette, 256 or 16 entries, so no index in the data can fall outside it.
    return {fileOf(f, data, 1 << bits), expected};
}

// An invalid size, the default, asks for the whole picture. The temporary holding the bytes lives
// until the call has returned.
QImage decode(const QByteArray &bytes, QSize keep = QSize())
{
    return decodeBitmap(MemoryBitmapBytes(bytes), keep);
}

// An empty string means that the decoding succeeded. Only PlatformError becomes text; another
// exception leaves the function and fails the test.
QString decodeError(const QByteArray &bytes, QSize keep = QSize())
{
    try {
        decode(bytes, keep);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

// Qt's own reader, converted the way the program shows pictures; null when it refuses the file.
QImage qtDecode(const QByteArray &bytes)
{
    // The conversion brings Qt's result to one of the two formats that difference() will find in
    // the decoder's picture.
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        return QImage();
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QString python()
{
    // The system's interpreter, where python3-pil is installed, ahead of any other on the path.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// python3-pil's decoding of the file, premultiplied where it sees alpha, or a null picture
// when it refuses the file. `error` tells when Python itself could not run it.
QImage pilDecode(const QString &path, QString *error)
{
    // The script writes one line with width, height and an alpha flag, then four bytes a pixel. A
    // file PIL cannot read gives the single word "refused" and exit code 0, while a missing PIL
    // fails at the import, outside the try, and exits with an error. That separates a refused file
    // from a broken installation.
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "try:\n"
        "    im = Image.open(sys.argv[1]); im.load()\n"
        "except Exception as e:\n"
        "    sys.stdout.buffer.write(b'refused\\n'); sys.exit(0)\n"
        "alpha = 1 if im.mode in ('RGBA', 'LA', 'PA') else 0\n"
        "im = im.convert('RGBA')\n"
        "sys.stdout.buffer.write(b'%d %d %d\\n' % (im.width, im.height, alpha) + im.tobytes())\n");
    QProcess process;
    // The path is passed as an argument of its own and no shell is involved, so the spaces in the
    // directory name need no quoting.
    process.start(python(), {QStringLiteral("-c"), script, path});
    // Also covers an interpreter that did not start or ran for more than 30 seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error = QStringLiteral("python3 with PIL did not run: %1")
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return QImage();
    }
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype eol = out.indexOf('\n');
    const QList<QByteArray> head = out.left(eol).split(' ');
    // "refused" splits into one part, not three. The null picture goes back with `error`
    // untouched, which the callers read as a refusal.
    if (head.size() != 3)
        return QImage();
    const int w = head.at(0).toInt(), h = head.at(1).toInt();
    const bool alpha = head.at(2) == "1";
    const uchar *rgba = reinterpret_cast<const uchar *>(out.constData() + eol + 1);
    // Checked before the loop below walks through the bytes with a bare pointer. The product is
    // taken in qsizetype, not in int.
    if (out.size() - eol - 1 != qsizetype(w) * h * 4) {
        *error = QStringLiteral("python3 gave a short picture");
        return QImage();
    }
    QImage image(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, rgba += 4) {
            const QRgb c = qRgba(rgba[0], rgba[1], rgba[2], alpha ? rgba[3] : 255);
            // setPixel stores the value as given in a premultiplied picture, so the multiplication
            // has to be done here.
            image.setPixel(x, y, alpha ? qPremultiply(c) : c);
        }
    return image;
}

// Declared ahead because difference() uses it before its definition.
bool near(QRgb a, QRgb b, int tolerance);

// The first pixel where two pictures differ by more than `tolerance` in a channel, for the
// failure message; empty when there is none.
QString difference(const QImage &actual, const QImage &expected, int tolerance = 0)
{
    // Size and format come first: the loop takes its bounds from `actual` alone and would read
    // outside a smaller expected picture.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    if (actual.format() != expected.format())
        return QStringLiteral("format %1, expected %2").arg(actual.format()).arg(expected.format());
    // Stops at the first difference in reading order. Two null pictures have the same size and
    // format and no pixels, so they count as equal.
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (!near(actual.pixel(x, y), expected.pixel(x, y), tolerance))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y).arg(actual.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
    return QString();
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // The channel functions return int, so the differences can be negative before std::abs takes
    // their size.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance
           && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Counts what the decoder asks for.
class CountingBytes : public BitmapBytes
{
public:
    explicit CountingBytes(QByteArray data) : mBytes(std::move(data)) {}
    qint64 size() const override { return mBytes.size(); }
    bool read(qint64 offset, char *into, qint64 length) const override
    {
        // Recorded before the read is passed on, so a request that fails is counted too.
        offsets.append(offset);
        bytesRead += length;
        return mBytes.read(offset, into, length);
    }

    // One entry for each call, so its length is the number of reads. Both records are mutable
    // because read() is const in the interface.
    mutable QList<qint64> offsets;
    mutable qint64 bytesRead = 0;

private:
    MemoryBitmapBytes mBytes;
};

// A header of any size over run-length data that is only the end-of-bitmap code, so that no
// row data is needed for it to be read.
QByteArray emptyRunsOfSize(qint64 width, qint64 height, int bits = 8)
{
    // The file is built at the default size and the header is changed afterwards. The two bytes of
    // data stay the same, so even a picture of 33554432 pixels needs a file of only about a
    // kilobyte.
    Form f;
    f.bits = bits;
    f.compression = bits == 8 ? BI_RLE8 : BI_RLE4;
    QByteArray bytes = fileOf(f, QByteArray("\0\1", 2), 1 << bits);
    // Width and height are at offsets 4 and 8 of the information header, which begins at 14. A
    // negative value passes through the cast as two's complement, so -4096 gives a top-down
    // picture of 4096 rows.
    qToLittleEndian<quint32>(quint32(width), bytes.data() + 18);
    qToLittleEndian<quint32>(quint32(height), bytes.data() + 22);
    return bytes;
}

QImage decodeShrunk(const BitmapBytes &bytes, QSize to)
{
    return decodeBitmapShrunk(bytes, to);
}

QString shrunkError(const QByteArray &bytes, QSize to)
{
    // The same convention as decodeError: an empty string is success.
    try {
        decodeShrunk(MemoryBitmapBytes(bytes), to);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

// Pictures with detail for the shrinking: pixel (x, y) of a width x height picture.
enum class Pattern { Gradient, Checkers1, Checkers3, Checkers7, Checkers64, Rings, Noise };

QRgb patternPixel(Pattern pattern, int x, int y, int width, int height)
{
    // Neighbouring cells differ in alpha as well as colour, 255 against 60, so with alpha an
    // average taken on colours that are not premultiplied comes out wrong. With cells of 3, pixel
    // (4, 0) gives 4 / 3 + 0 = 1, which is odd and so the opaque colour.
    auto checkers = [&](int cell) {
        return ((x / cell + y / cell) % 2) ? qRgba(250, 240, 10, 255) : qRgba(5, 20, 200, 60);
    };
    switch (pattern) {
    case Pattern::Gradient:
        // std::max keeps the divisors above 0 for pictures of one row or column. Alpha falls from
        // 255 in the top row to 0 in the bottom one.
        return qRgba(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                     (x + y) * 255 / std::max(1, width + height - 2), 255 - y * 255 / std::max(1, height - 1));
    case Pattern::Checkers1:
        return checkers(1);
    case Pattern::Checkers3:
        return checkers(3);
    case Pattern::Checkers7:
        return checkers(7);
    case Pattern::Checkers64:
        return checkers(64);
    case Pattern::Rings: {
        // The squared distance from a point off the centre, a third of the way across. Rings get
        // thinner with distance, so one picture holds both coarse detail and detail finer than a
        // pixel.
        const int v = ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) / 97;
        return qRgba((v * 37) & 0xff, (v * 11) & 0xff, (v & 1) * 255, 128 + (v & 127));
    }
    case Pattern::Noise: {
        // A hash of the position in unsigned arithmetic, which wraps in a defined way: the noise
        // is the same in every run, and a failure can be repeated.
        quint32 h = quint32(x) * 0x9e3779b1u ^ quint32(y) * 0x85ebca77u;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 13;
        return qRgba(h & 0xff, (h >> 8) & 0xff, (h >> 16) & 0xff, h >> 24);
    }
    }
    return 0;
}

// A bitmap of `f`'s size, depth (8: the palette index is the pattern's grey level; 16: 5-5-5;
// 24; 32 without masks: the fourth byte unused; 32 with four masks: with alpha) and row order.
QByteArray patternFile(const Form &f, Pattern pattern)
{
    // Unlike makeFixture this gives no expected picture; the tests that use it compare two ways of
    // decoding the same bytes. Run-length forms are not handled here.
    QByteArray pixels;
    const int stride = ((f.width * f.bits + 31) / 32) * 4;
    for (int r = 0; r < f.height; ++r) {
        const int y = f.topDown ? r : f.height - 1 - r;
        QByteArray row;
        row.reserve(stride);
        for (int x = 0; x < f.width; ++x) {
            const QRgb c = patternPixel(pattern, x, y, f.width, f.height);
            if (f.bits == 8) {
                // The grey level serves as index into the palette of paletteColour, so levels next
                // to each other become quite different colours.
                row.append(char(qGray(c)));
            } else if (f.bits == 16) {
                // Keeps the top five bits of each channel: red 250, green 240 and blue 10 become
                // 31, 30 and 1, stored as 31744 + 960 + 1 = 32705.
                put16(row, quint16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3));
            } else if (f.bits == 32 && !f.masks.isEmpty()) {
                // Writes the QRgb unchanged, so the masks of the form must be 0xff0000, 0xff00,
                // 0xff and 0xff000000 to describe it correctly.
                put32(row, c);
            } else {
                row.append(char(qBlue(c)));
                row.append(char(qGreen(c)));
                row.append(char(qRed(c)));
                if (f.bits == 32)
                    row.append(char(0x5a));
            }
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    return fileOf(f, pixels, f.bits <= 8 ? 1 << f.bits : 0);
}

} // namespace

// Lets a Fixture travel in the test tables, which keep their values by meta type. The macro has to
// stand outside every namespace and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(Fixture)

class TestBmpDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decodesEveryForm_data();
    void decodesEveryForm();
    void runLengthEdges_data();
    void runLengthEdges();
    void keepsTheTopLeftCorner_data();
    void keepsTheTopLeftCorner();
    void smallKeepReadsOnlyItsBytes();
    void wholeRowsReadInBlocks_data();
    void wholeRowsReadInBlocks();
    void sizeLimits_data();
    void sizeLimits();
    void refusals_data();
    void refusals();
    void shrinksAsTheSmoothScaleDoes_data();
    void shrinksAsTheSmoothScaleDoes();
    void smallPicturesAreNotShrunk_data();
    void smallPicturesAreNotShrunk();

private:
    QString writeFile(const QByteArray &bytes);

    // The spaces and accented letters in the name mean that every path given to Python carries
    // them as well. The directory is removed together with the test object.
    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/pasta ção XXXXXX")};
    int mFiles = 0;
};

void TestBmpDecoder::initTestCase()
{
    // Qt Test runs this slot first and skips the tests when it fails, so writeFile can rely on the
    // directory.
    QVERIFY(mDir.isValid());
}

QString TestBmpDecoder::writeFile(const QByteArray &bytes)
{
    // The counter gives each file a name of its own, starting at 1.bmp, so no row overwrites the
    // file of an earlier one.
    return testsupport::writeFixture(mDir.filePath(QStringLiteral("%1.bmp").arg(++mFiles)), bytes);
}

void TestBmpDecoder::decodesEveryForm_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<bool>("qtReads");    // Qt's reader takes the file (and is compared)
    // How far python3-pil's colours may be from ours, or refusesFile. Its 9.4 release widens
    // 16-bit channels as value x 255 / 31 where Qt's reader, and so this one, scales by 8;
    // it refuses the 52- and 56-byte headers and misreads odd absolute stretches of RLE4.
    QTest::addColumn<int>("pilTolerance");

    // The fixture is built while the table is filled, so the row holds finished bytes and pixels
    // and not the Form.
    auto row = [](const char *name, Form f, bool qt, int pil) {
        QTest::newRow(name) << makeFixture(f) << qt << pil;
    };
    auto form = [](int infoSize, int bits, quint32 compression = BI_RGB,
                   QList<quint32> masks = {}) {
        Form f;
        f.infoSize = infoSize;
        f.bits = bits;
        f.compression = compression;
        f.masks = masks;
        return f;
    };
    auto topDown = [](Form f) {
        f.topDown = true;
        return f;
    };
    auto sized = [](Form f, int w, int h) {
        f.width = w;
        f.height = h;
        return f;
    };
    // Named after the order of the bytes in the file: the value is stored lowest byte first, so
    // blue under 0x0000ff comes first.
    const QList<quint32> bgr = {0xff0000, 0x00ff00, 0x0000ff};
    const QList<quint32> rgb = {0x0000ff, 0x00ff00, 0xff0000};
    const QList<quint32> bgra = {0xff0000, 0x00ff00, 0x0000ff, 0xff000000};
    // A fourth mask of 0 is present but selects nothing, so the picture must come out opaque and
    // in RGB32.
    const QList<quint32> bgrNoAlpha = {0xff0000, 0x00ff00, 0x0000ff, 0};
    const QList<quint32> m565 = {0xf800, 0x07e0, 0x001f};
    const QList<quint32> m555 = {0x7c00, 0x03e0, 0x001f, 0};

    row("24 bits, 40-byte header", form(40, 24), true, 0);
    row("24 bits, top-down", topDown(form(40, 24)), true, 0);
    row("24 bits, width 1", sized(form(40, 24), 1, 5), true, 0);
    row("24 bits, core header", form(12, 24), true, 0);
    row("24 bits, 52-byte header", form(52, 24, BI_RGB, bgr), false, refusesFile);
    row("24 bits, 56-byte header", form(56, 24, BI_RGB, bgrNoAlpha), false, refusesFile);
    row("24 bits, 64-byte header", form(64, 24), true, 0);
    row("24 bits, 108-byte header", form(108, 24, BI_RGB, bgrNoAlpha), true, 0);
    row("24 bits, 124-byte header", topDown(form(124, 24, BI_RGB, bgrNoAlpha)), true, 0);
    row("32 bits", form(40, 32), true, 0);
    row("32 bits, top-down", topDown(form(40, 32)), true, 0);
    row("32 bits, bit fields", form(40, 32, BI_BITFIELDS, bgr), true, 0);
    row("32 bits, bit fields in RGB order", form(40, 32, BI_BITFIELDS, rgb), true, refusesFile);
    row("32 bits, bit fields with alpha", form(40, 32, BI_ALPHABITFIELDS, bgra), false, refusesFile);
    row("32 bits, 52-byte header with masks", form(52, 32, BI_BITFIELDS, bgr), false, refusesFile);
    row("32 bits, 56-byte header with masks", form(56, 32, BI_BITFIELDS, bgra), false, refusesFile);
    row("32 bits, 108-byte header with alpha", form(108, 32, BI_BITFIELDS, bgra), true, 0);
    row("32 bits, 124-byte header with alpha", topDown(form(124, 32, BI_BITFIELDS, bgra)), true, 0);
    row("32 bits, 108-byte header, no alpha", form(108, 32, BI_BITFIELDS, bgrNoAlpha), true, 0);
    // PIL widens the largest five-bit value to 255 where the decoder gives 31 x 8 = 248, hence 7.
    // Smaller values differ less.
    row("16 bits, 5-5-5", form(40, 16), true, 7);
    row("16 bits, 5-5-5 top-down", topDown(form(40, 16)), true, 7);
    row("16 bits, 5-6-5 bit fields", form(40, 16, BI_BITFIELDS, m565), true, 7);
    // The 56-byte header has room for four masks, so the absent alpha is written as an explicit 0.
    row("16 bits, 5-6-5 in a 56-byte header", form(56, 16, BI_BITFIELDS, m565 + QList<quint32>{0}),
        false, refusesFile);
    row("16 bits, 5-5-5 in a 108-byte header", form(108, 16, BI_BITFIELDS, m555), true, 7);
    row("8 bits", form(40, 8), true, 0);
    row("8 bits, top-down", topDown(form(40, 8)), true, 0);
    row("8 bits, core header", form(12, 8), true, 0);
    // Both the header and the table hold 20 entries, so the pixels start earlier than with a full
    // palette of 256.
    Form few = form(40, 8);
    few.colours = 20;
    row("8 bits, 20 colours", few, true, 0);
    row("4 bits", form(40, 4), true, 0);
    row("4 bits, core header", sized(form(12, 4), 9, 4), true, 0);
    row("4 bits, top-down", topDown(form(40, 4)), true, 0);
    row("1 bit", sized(form(40, 1), 21, 5), true, 0);
    // One pixel more than a 32-bit word holds, so each row takes a second word for a single bit.
    row("1 bit, width 33", sized(form(40, 1), 33, 3), true, 0);
    row("1 bit, core header", sized(form(12, 1), 21, 5), true, 0);
    row("RLE8", sized(form(40, 8, BI_RLE8), 29, 9), true, 0);
    row("RLE8, top-down", topDown(sized(form(40, 8, BI_RLE8), 29, 9)), true, 0);
    row("RLE8, 124-byte header", form(124, 8, BI_RLE8, bgrNoAlpha), true, 0);
    // The odd width of 29 leads to odd absolute stretches, which PIL misreads; the row below, of
    // even width, is compared with it.
    row("RLE4", sized(form(40, 4, BI_RLE4), 29, 9), true, refusesFile);
    row("RLE4, even width", sized(form(40, 4, BI_RLE4), 30, 4), true, 0);
    row("RLE4, top-down", topDown(sized(form(40, 4, BI_RLE4), 17, 5)), true, refusesFile);
}

void TestBmpDecoder::decodesEveryForm()
{
    QFETCH(Fixture, fixture);
    QFETCH(bool, qtReads);
    QFETCH(int, pilTolerance);

    // The expected picture, worked out without any decoder, is checked first; the two other
    // readers then confirm the fixture itself.
    const QImage image = decode(fixture.bytes);
    QCOMPARE(difference(image, fixture.expected), QString());

    const QImage qt = qtDecode(fixture.bytes);
    // Holds in both directions: a row marked false fails if Qt starts to read that form, and its
    // flag then has to change.
    QCOMPARE(!qt.isNull(), qtReads);
    if (qtReads)
        QCOMPARE(difference(image, qt), QString());

    QString error;
    const QImage pil = pilDecode(writeFile(fixture.bytes), &error);
    // A Python that cannot run is a failure and not a skipped comparison.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pil.isNull(), pilTolerance == refusesFile);
    if (!pil.isNull())
        QCOMPARE(difference(image, pil, pilTolerance), QString());
}

void TestBmpDecoder::runLengthEdges_data()
{
    QTest::addColumn<Fixture>("fixture");
    // What python3-pil makes of the file. Its 9.4 release refuses run-length data that ends
    // before the last pixel ("not enough image data"), gives palette entry 0 (black here) to the
    // pixels a line end skips, reads two bytes too many after a delta, and takes a line end at
    // the start of a row as no line at all: where it differs, the expected picture decides.
    QTest::addColumn<int>("pil");

    // The lengths are given explicitly here and below because the codes contain zero bytes, which
    // would end a plain string.
    const QByteArray eob("\0\1", 2);
    const QByteArray eol("\0\0", 2);
    // Splits at the slashes, the top row of the picture first.
    auto rows = [](const char *text) { return QString::fromLatin1(text).split(u'/'); };
    // `differs` asks for no comparison of pixels, only that Python ran.
    const int same = 0, refuses = 1, differs = 2;

    QTest::newRow("only the end of bitmap")
        << runFixture(8, eob, rows("....../....../....../......")) << refuses;
    QTest::newRow("no data at all")
        << runFixture(8, QByteArray(), rows("....../....../......")) << refuses;
    // Six pixels of index 5, a line end, then three of index 7. The file is bottom-up, so the
    // fives are the last string, and the top row never gets any data.
    QTest::newRow("data stops after a run")
        << runFixture(8, QByteArray("\6\5", 2) + eol + QByteArray("\3\7", 2),
                      rows("....../777.../555555")) << refuses;
    // A single zero is half a code: nothing can be told from it, and what was decoded before it
    // stays.
    QTest::newRow("data stops inside a code")
        << runFixture(8, QByteArray("\6\5", 2) + eol + QByteArray("\0", 1),
                      rows("....../....../555555")) << refuses;
    // The code promises five indices and two follow. Those two must still be drawn.
    QTest::newRow("data stops inside an absolute stretch")
        << runFixture(8, QByteArray("\0\5\1\2", 4), rows("....../....../12....")) << refuses;
    // The delta has its horizontal step but not the vertical one, so it has no effect.
    QTest::newRow("data stops inside a delta")
        << runFixture(8, QByteArray("\2\3\0\2\1", 5), rows("....../....../33....")) << refuses;
    QTest::newRow("line ends early")
        << runFixture(8, QByteArray("\3\5", 2) + eol + QByteArray("\6\1", 2) + eob,
                      rows("111111/555...")) << same;
    // After two pixels the delta moves one right and one up, so the run of two begins at column 3
    // of the middle row. The line end then goes on from that row to the top one.
    QTest::newRow("delta inside the picture")
        << runFixture(8, QByteArray("\2\3\0\2\1\1\2\4", 8) + eol + QByteArray("\6\1", 2) + eob,
                      rows("111111/...44./33....")) << differs;
    // The escape \11 is octal, so the delta moves up 9 rows in a picture of 3. The run after it
    // must write nothing.
    QTest::newRow("delta past the top")
        << runFixture(8, QByteArray("\2\3\0\2\0\11\6\5", 8) + eob,
                      rows("....../....../33....")) << differs;
    // From column 2 the delta goes 7 to the right, to column 9 in a row of 6, and the run there is
    // dropped.
    QTest::newRow("delta past the right edge")
        << runFixture(8, QByteArray("\2\3\0\2\7\0\2\5", 8) + eob,
                      rows("....../....../33....")) << differs;
    // Of the second run only two pixels fit in the six columns; the rest must not spill into
    // another row.
    QTest::newRow("run past the end of the last row")
        << runFixture(8, QByteArray("\6\1", 2) + eol + QByteArray("\4\3\4\5", 4) + eob,
                      rows("333355/111111")) << same;
    // The same overrun in the first row: the part that fits is drawn, but the line end and the run
    // after it are no longer carried out, so the top row stays black.
    QTest::newRow("run past the row's end ends the decoding")
        << runFixture(8, QByteArray("\4\3\4\5", 4) + eol + QByteArray("\6\1", 2) + eob,
                      rows("....../333355")) << differs;
    // Six indices in a row of five: five are drawn, and as with a run, decoding ends there.
    QTest::newRow("absolute stretch past the row's end")
        << runFixture(8, QByteArray("\0\6\1\2\3\4\5\6", 8) + eol + QByteArray("\5\7", 2) + eob,
                      rows("...../12345")) << differs;
    // Two line ends move past the second and last row, so the next run has no row to go to.
    QTest::newRow("run after the last row")
        << runFixture(8, QByteArray("\4\3", 2) + eol + eol + QByteArray("\4\5", 2) + eob,
                      rows("..../3333")) << differs;
    QTest::newRow("top-down, line ends early")
        << runFixture(8, QByteArray("\4\3", 2) + eol + QByteArray("\2\1", 2) + eol
                             + QByteArray("\4\2", 2) + eob,
                      rows("3333/11../2222"), true) << same;
    QTest::newRow("top-down, data stops early")
        << runFixture(8, QByteArray("\4\3", 2) + eol + QByteArray("\2\1", 2),
                      rows("3333/11../...."), true) << refuses;
    QTest::newRow("RLE4, only the end of bitmap")
        << runFixture(4, eob, rows("...../.....")) << refuses;
    // A run in RLE4 alternates the two halves of its byte: five pixels of 0x12 read 1, 2, 1, 2, 1.
    // The absolute stretch promises four pixels in two bytes and has one, which gives the first
    // two.
    QTest::newRow("RLE4, data stops early")
        << runFixture(4, QByteArray("\5\x12", 2) + eol + QByteArray("\0\4\x34", 3),
                      rows("34.../12121")) << refuses;
    QTest::newRow("RLE4, line ends early")
        << runFixture(4, QByteArray("\3\x12", 2) + eol + QByteArray("\0\4\x34\x56", 4) + eol + eob,
                      rows("3456./121..")) << same;
    // The delta moves to column 2 of 5, so three of the seven pixels fit: 5, 6, 5.
    QTest::newRow("RLE4, delta and a run past the row's end")
        << runFixture(4, QByteArray("\0\2\2\0\7\x56", 6) + eob, rows("...../..565")) << differs;
}

void TestBmpDecoder::runLengthEdges()
{
    QFETCH(Fixture, fixture);
    QFETCH(int, pil);

    const QImage first = decode(fixture.bytes);
    QCOMPARE(difference(first, fixture.expected), QString());

    // The same file decodes to the same pixels again, with the freed memory now holding
    // something else, so no pixel can come from what the memory held.
    {
        // Sixteen times the pixels of the picture, filled with a value that is not the black
        // expected for unwritten pixels.
        QImage junk(first.size() * 4, QImage::Format_RGB32);
        junk.fill(0x5a5a5a5a);
    }
    QCOMPARE(difference(decode(fixture.bytes), first), QString());

    QString error;
    const QImage pilImage = pilDecode(writeFile(fixture.bytes), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A row marked as the same must be read by PIL and agree pixel for pixel.
    if (pil == 0) {
        QVERIFY(!pilImage.isNull());
        QCOMPARE(difference(first, pilImage), QString());
    } else if (pil == 1 && !pilImage.isNull()) {
        // A later release that reads the file must read it as here.
        QCOMPARE(difference(first, pilImage), QString());
    }
}

void TestBmpDecoder::keepsTheTopLeftCorner_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("keep");

    auto file = [](int bits, quint32 compression, bool topDown, QList<quint32> masks = {}) {
        Form f;
        // Four masks go into a 108-byte header, which has a place for the alpha mask.
        f.infoSize = masks.size() == 4 ? 108 : 40;
        f.bits = bits;
        f.compression = compression;
        f.topDown = topDown;
        f.masks = masks;
        f.width = 23;
        f.height = 17;
        // Only the bytes are kept, because the test compares a cropped decoding with the whole
        // one.
        return makeFixture(f).bytes;
    };
    const QSize corner(5, 3);
    QTest::newRow("24 bits") << file(24, BI_RGB, false) << corner;
    QTest::newRow("24 bits, top-down") << file(24, BI_RGB, true) << corner;
    // 40 is more than the 23 columns, so the rows are whole and only their number is limited.
    QTest::newRow("24 bits, whole rows") << file(24, BI_RGB, false) << QSize(40, 4);
    QTest::newRow("24 bits, whole columns") << file(24, BI_RGB, false) << QSize(6, 40);
    QTest::newRow("24 bits, larger than the picture") << file(24, BI_RGB, false) << QSize(512, 384);
    QTest::newRow("24 bits, one column") << file(24, BI_RGB, false) << QSize(1, 40);
    QTest::newRow("24 bits, two columns") << file(24, BI_RGB, true) << QSize(2, 40);
    QTest::newRow("32 bits, one column") << file(32, BI_RGB, false) << QSize(1, 40);
    QTest::newRow("32 bits with alpha")
        << file(32, BI_BITFIELDS, false, {0xff0000, 0xff00, 0xff, 0xff000000}) << corner;
    QTest::newRow("16 bits") << file(16, BI_RGB, false) << corner;
    QTest::newRow("8 bits") << file(8, BI_RGB, false) << corner;
    // Seven pixels of 4 bits end in the middle of the fourth byte.
    QTest::newRow("4 bits, odd width kept") << file(4, BI_RGB, false) << QSize(7, 2);
    QTest::newRow("1 bit, inside the first byte") << file(1, BI_RGB, false) << QSize(3, 4);
    QTest::newRow("RLE8") << file(8, BI_RLE8, false) << corner;
    QTest::newRow("RLE8, top-down") << file(8, BI_RLE8, true) << corner;
    QTest::newRow("RLE4") << file(4, BI_RLE4, false) << QSize(9, 6);
}

void TestBmpDecoder::keepsTheTopLeftCorner()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, keep);

    const QImage whole = decode(bytes);
    const QImage kept = decode(bytes, keep);
    // What is asked for is cut to what exists: 40 by 4 of a picture of 23 by 17 gives 23 by 4.
    const QSize size = keep.boundedTo(whole.size());
    QCOMPARE(kept.size(), size);
    QCOMPARE(difference(kept, whole.copy(QRect(QPoint(0, 0), size))), QString());
}

void TestBmpDecoder::smallKeepReadsOnlyItsBytes()
{
    Form f;
    f.width = 1000;
    f.height = 800;
    const QByteArray bytes = makeFixture(f).bytes;
    // 1000 pixels of 3 bytes, already a multiple of 4, so there is no padding.
    const qint64 stride = 3000;
    // The 14-byte file header and the 40-byte information header; there is no palette at 24 bits.
    const qint64 pixelStart = 54;

    CountingBytes counted(bytes);
    const QImage kept = decodeBitmap(counted, QSize(64, 48));
    QCOMPARE(kept.size(), QSize(64, 48));
    QCOMPARE(difference(kept, decode(bytes).copy(0, 0, 64, 48)), QString());

    // One read for the headers, then 64 pixels of each of the last 48 rows of the file (the
    // top of the picture), and nothing else.
    QCOMPARE(counted.offsets.first(), 0);
    // The file is bottom-up, so the top 48 rows are its last ones: they start at 54 + 752 x 3000 =
    // 2256054.
    const qint64 firstKeptRow = pixelStart + (800 - 48) * stride;
    for (qsizetype i = 1; i < counted.offsets.size(); ++i)
        QVERIFY2(counted.offsets.at(i) >= firstKeptRow, qPrintable(QString::number(i)));
    // Leaves 2000 bytes for the headers, which makes 2000 + 9216 = 11216 bytes, in a file of
    // 2400054.
    QVERIFY2(counted.bytesRead <= 2000 + 48 * 64 * 3, qPrintable(QString::number(counted.bytesRead)));
    QVERIFY(counted.bytesRead * 100 < bytes.size());
}

void TestBmpDecoder::wholeRowsReadInBlocks_data()
{
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<QSize>("keep");
    // 301 by 500 pixels of 24 bits: 904-byte rows, 452,000 bytes of pixels, several blocks with
    // a shorter last one.
    QTest::newRow("bottom-up, whole") << false << QSize();
    QTest::newRow("top-down, whole") << true << QSize();
    QTest::newRow("bottom-up, most of each row, some rows") << false << QSize(200, 333);
    QTest::newRow("top-down, most of each row, some rows") << true << QSize(200, 333);
}

void TestBmpDecoder::wholeRowsReadInBlocks()
{
    QFETCH(bool, topDown);
    QFETCH(QSize, keep);
    Form f;
    f.width = 301;
    f.height = 500;
    f.topDown = topDown;
    const QByteArray bytes = makeFixture(f).bytes;

    CountingBytes counted(bytes);
    const QImage image = decodeBitmap(counted, keep);
    const QImage qt = qtDecode(bytes);
    // An invalid `keep` stands for the whole picture and must not be used as a limit.
    const QSize size = keep.isValid() ? keep.boundedTo(qt.size()) : qt.size();
    QCOMPARE(image.size(), size);
    QCOMPARE(difference(image, qt.copy(QRect(QPoint(0, 0), size))), QString());

    // The headers, then the kept rows in blocks of at most 64 KiB: a handful of reads, never
    // one a row, and nothing read twice.
    const qint64 stride = 904;
    // For 500 rows this gives 8 blocks, so at most 9 reads with the headers. The extra block
    // leaves room for blocks that end at a row, 72 rows of 904 bytes each, instead of at exactly
    // 64 KiB.
    const qint64 blocks = (size.height() * stride + 65535) / 65536 + 1;
    QVERIFY2(counted.offsets.size() <= 1 + blocks, qPrintable(QString::number(counted.offsets.size())));
    QVERIFY2(counted.bytesRead <= 2000 + size.height() * stride, qPrintable(QString::number(counted.bytesRead)));
}

void TestBmpDecoder::sizeLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");

    // Qt's reader takes a bitmap when width x height x 4 bytes is at most 128 MiB, whatever the
    // depth: 33554432 pixels.
    QTest::newRow("8192 x 4096, at the limit") << emptyRunsOfSize(8192, 4096) << true;
    // 33558528 pixels, one column of 4096 past the limit.
    QTest::newRow("8193 x 4096") << emptyRunsOfSize(8193, 4096) << false;
    QTest::newRow("5792 square") << emptyRunsOfSize(5792, 5792) << true;
    QTest::newRow("5793 square") << emptyRunsOfSize(5793, 5793) << false;
    QTest::newRow("33554432 x 1") << emptyRunsOfSize(33554432, 1) << true;
    QTest::newRow("1 x 33554433") << emptyRunsOfSize(1, 33554433) << false;
    QTest::newRow("top-down at the limit") << emptyRunsOfSize(8192, -4096) << true;
    QTest::newRow("top-down past the limit") << emptyRunsOfSize(8192, -4097) << false;
    QTest::newRow("4 bits past the limit") << emptyRunsOfSize(8193, 4096, 4) << false;
    QTest::newRow("largest width and height") << emptyRunsOfSize(2147483647, 2147483647) << false;
    // This height has no positive counterpart in 32 bits, so it has to be widened before its sign
    // is turned.
    QTest::newRow("most negative height") << emptyRunsOfSize(2, qint64(-2147483647) - 1) << false;
    QTest::newRow("negative width") << emptyRunsOfSize(-2, 2) << false;
    QTest::newRow("zero height") << emptyRunsOfSize(2, 0) << false;

    // Uncompressed headers: the same products in 64 bits, refused before any row is read.
    QByteArray huge24 = makeFixture(Form()).bytes;
    // In 32 bits the product of these two would wrap around to 1 and pass for a tiny picture.
    qToLittleEndian<quint32>(2147483647, huge24.data() + 18);
    qToLittleEndian<quint32>(2147483647, huge24.data() + 22);
    QTest::newRow("24 bits, 2147483647 square") << huge24 << false;
    Form core;
    core.infoSize = 12;
    QByteArray hugeCore = makeFixture(core).bytes;
    // The core header keeps 16-bit sizes at offsets 18 and 20. Their product, 4294836225, does not
    // fit a signed 32-bit integer.
    qToLittleEndian<quint16>(65535, hugeCore.data() + 18);
    qToLittleEndian<quint16>(65535, hugeCore.data() + 20);
    QTest::newRow("core header, 65535 square") << hugeCore << false;
}

void TestBmpDecoder::sizeLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);

    const QString invalid = QStringLiteral("Bitmap image is not valid");
    // Accepted or refused the same in a cell and in a stretched slot, and as Qt's reader does.
    QCOMPARE(decodeError(bytes, QSize(512, 384)), accepted ? QString() : invalid);
    // Refused files must fail with the same message on all three paths: cropped, whole and shrunk.
    if (!accepted) {
        QCOMPARE(decodeError(bytes), invalid);
        QCOMPARE(shrunkError(bytes, QSize(64, 64)), invalid);
    }
    QImage qt;
    QCOMPARE(qt.loadFromData(bytes, "BMP"), accepted);
}

void TestBmpDecoder::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray valid = makeFixture(Form()).bytes;   // 13 x 7, 24 bits, 40-byte header
    // The offsets count from the start of the file: 10 is the pixel offset, 14 the header size, 22
    // the height, 26 the planes, 28 the depth, 30 the compression. Each call changes a copy, so
    // `valid` stays intact for the next row.
    auto with16 = [&valid](int at, quint16 v) {
        QByteArray b = valid;
        qToLittleEndian(v, b.data() + at);
        return b;
    };
    auto with32 = [&valid](int at, quint32 v) {
        QByteArray b = valid;
        qToLittleEndian(v, b.data() + at);
        return b;
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("file header only") << valid.left(14);
    // Ends 16 bytes into a header of 40.
    QTest::newRow("information header cut") << valid.left(30);
    QTest::newRow("not BM") << QByteArray("BA" + valid.mid(2));
    // Each row is 39 bytes of colour and one of padding, so the byte missing here is only padding.
    // The file must be refused all the same.
    QTest::newRow("last row cut short") << valid.left(valid.size() - 1);
    // Eight rows of 40 bytes need 320 and the file has 280.
    QTest::newRow("one row more than the file holds") << with32(22, 8);
    QTest::newRow("pixel offset past the end") << with32(10, quint32(valid.size()));
    QTest::newRow("header size 16") << with32(14, 16);
    QTest::newRow("header size 200") << with32(14, 200);
    QTest::newRow("2 bits") << with16(28, 2);
    QTest::newRow("planes 2") << with16(26, 2);
    QTest::newRow("24 bits with bit fields") << with32(30, BI_BITFIELDS);
    QTest::newRow("24 bits with RLE8") << with32(30, BI_RLE8);
    QTest::newRow("JPEG compression") << with32(30, 4);
    Form eight;
    eight.bits = 8;
    QByteArray tooManyColours = makeFixture(eight).bytes;
    // Offset 46 holds the number of colours used; 8 bits can index no more than 256.
    qToLittleEndian<quint32>(300, tooManyColours.data() + 46);
    QTest::newRow("palette of 300 colours") << tooManyColours;
    QByteArray paletteCut = makeFixture(eight).bytes;
    // Leaves 25 entries of four bytes where the header implies 256.
    QTest::newRow("palette cut") << paletteCut.left(14 + 40 + 100);
    Form bitFields;
    bitFields.bits = 32;
    bitFields.compression = BI_BITFIELDS;
    bitFields.masks = {0xff0000, 0xff00, 0xff};
    // Stops halfway through the 12 bytes of masks.
    QTest::newRow("masks cut") << makeFixture(bitFields).bytes.left(14 + 40 + 6);
    // Large enough to be shrunk for a slot of 8 by 8: the rows fail while they are averaged.
    Form shrinkable;
    shrinkable.width = 40;
    shrinkable.height = 30;   // 16 rows at least
    const QByteArray large = makeFixture(shrinkable).bytes;
    QTest::newRow("shrinkable, last row cut short") << large.left(large.size() - 1);
    QByteArray oneRowMore = large;
    qToLittleEndian<quint32>(31, oneRowMore.data() + 22);
    QTest::newRow("shrinkable, one row more than the file holds") << oneRowMore;
    shrinkable.topDown = true;
    const QByteArray topDown = makeFixture(shrinkable).bytes;
    // In a top-down file the cut row is the bottom one, which a corner of 4 by 4 does not need. It
    // is refused there too, so the length has to be checked for the whole picture and not just for
    // the rows that are kept.
    QTest::newRow("shrinkable top-down, last row cut short") << topDown.left(topDown.size() - 1);
}

void TestBmpDecoder::refusals()
{
    QFETCH(QByteArray, bytes);
    const QString invalid = QStringLiteral("Bitmap image is not valid");
    QCOMPARE(decodeError(bytes), invalid);
    QCOMPARE(decodeError(bytes, QSize(4, 4)), invalid);
    QCOMPARE(shrunkError(bytes, QSize(8, 8)), invalid);
}

void TestBmpDecoder::shrinksAsTheSmoothScaleDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("to");

    // The members follow the order of the initialisers in the table below.
    struct Row
    {
        const char *name;
        int width, height, bits;
        bool topDown, alpha;
        Pattern pattern;
        QSize to;
    };
    const QSize slot(64, 64);
    const Row rows[] = {
        {"129 square, just over twice the slot, gradient", 129, 129, 24, false, false, Pattern::Gradient, slot},
        {"512 square, checkers of 1", 512, 512, 24, false, false, Pattern::Checkers1, slot},
        {"512 square, checkers of 3, top-down", 512, 512, 24, true, false, Pattern::Checkers3, slot},
        {"1000 square, checkers of 7", 1000, 1000, 24, false, false, Pattern::Checkers7, slot},
        {"1000 square, rings", 1000, 1000, 24, false, false, Pattern::Rings, slot},
        {"1024 square, noise", 1024, 1024, 24, false, false, Pattern::Noise, slot},
        {"1024 square, checkers of 64", 1024, 1024, 24, false, false, Pattern::Checkers64, slot},
        {"4096 square, rings", 4096, 4096, 24, false, false, Pattern::Rings, slot},
        {"4097 by 300, checkers of 7", 4097, 300, 24, false, false, Pattern::Checkers7, slot},
        {"130 by 3001, gradient, top-down", 130, 3001, 24, true, false, Pattern::Gradient, slot},
        {"8-bit palette, 777 by 555, rings", 777, 555, 8, false, false, Pattern::Rings, slot},
        {"8-bit palette, top-down, 600 square, noise", 600, 600, 8, true, false, Pattern::Noise, slot},
        {"16 bits, 333 by 401, gradient", 333, 401, 16, false, false, Pattern::Gradient, slot},
        {"32 bits, 999 by 1001, checkers of 3", 999, 1001, 32, false, false, Pattern::Checkers3, slot},
        {"32 bits, top-down, 700 square, rings", 700, 700, 32, true, false, Pattern::Rings, slot},
        {"32 bits with alpha, 640 square, gradient", 640, 640, 32, false, true, Pattern::Gradient, slot},
        {"32 bits with alpha, top-down, 513 square, noise", 513, 513, 32, true, true, Pattern::Noise, slot},
        {"32 bits with alpha, 1000 square, checkers of 7", 1000, 1000, 32, false, true, Pattern::Checkers7, slot},
        {"not square to not square, 1000 by 700 to 90 by 25", 1000, 700, 24, false, false, Pattern::Rings, QSize(90, 25)},
        {"to one pixel, 300 by 200", 300, 200, 24, false, false, Pattern::Noise, QSize(1, 1)},
        {"600 rows a result row, 210 by 4800 to 7 by 8", 210, 4800, 24, false, false, Pattern::Rings, QSize(7, 8)},
        {"600 rows a result row, 32 bits with alpha", 210, 4800, 32, true, true, Pattern::Gradient, QSize(7, 8)},
    };
    for (const Row &r : rows) {
        Form f;
        f.width = r.width;
        f.height = r.height;
        f.bits = r.bits;
        f.topDown = r.topDown;
        // patternFile stores whole QRgb values when masks are set, and these masks match that
        // layout. A 56-byte header is long enough to hold all four.
        if (r.alpha) {
            f.infoSize = 56;
            f.compression = BI_BITFIELDS;
            f.masks = {0xff0000, 0xff00, 0xff, 0xff000000};
        }
        QTest::newRow(r.name) << patternFile(f, r.pattern) << r.to;
    }
}

// A picture shrunk while it is decoded against the same picture decoded whole and scaled with
// Qt's smooth scaling, as slots were shown before: the same size and format, and close in every
// channel, on average and pixel by pixel.
void TestBmpDecoder::shrinksAsTheSmoothScaleDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, to);

    const QImage whole = decode(bytes);
    // The reference scales the decoder's own whole picture, so a difference here comes from the
    // shrinking and not from reading the pixels.
    const QImage before = whole.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CountingBytes counted(bytes);
    const QImage shrunk = decodeShrunk(counted, to);
    QCOMPARE(shrunk.size(), to);
    QCOMPARE(shrunk.format(), whole.format());
    // Every byte of the file read once, not more.
    QVERIFY2(counted.bytesRead <= bytes.size() + 2000, qPrintable(QString::number(counted.bytesRead)));

    qint64 total = 0;
    int largest = 0;
    for (int y = 0; y < to.height(); ++y) {
        // Both pictures have the same format with four bytes a pixel, so the bytes can be compared
        // directly: premultiplied where there is alpha, and with the fourth byte included.
        const auto *a = reinterpret_cast<const uchar *>(shrunk.constScanLine(y));
        const auto *b = reinterpret_cast<const uchar *>(before.constScanLine(y));
        for (int i = 0; i < to.width() * 4; ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            total += d;
            largest = std::max(largest, d);
        }
    }
    // Taken over channels, not pixels: for a slot of 64 by 64 the sum is divided by 16384.
    const double mean = double(total) / (to.width() * to.height() * 4);
    // Qt's scaling truncates where this rounds: they differ by at most 1.
    const QString stats = QStringLiteral("mean %1, largest %2").arg(mean).arg(largest);
    // The mean catches a slight shift over the whole picture, the largest value a single wrong
    // pixel that the mean would hide.
    QVERIFY2(mean <= 1.0, qPrintable(stats));
    QVERIFY2(largest <= 2, qPrintable(stats));
}

void TestBmpDecoder::smallPicturesAreNotShrunk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("to");
    Form tile;
    tile.width = 128;
    tile.height = 128;
    // Exactly twice the slot in both directions, which still counts as small; the shrinking test
    // starts at 129.
    QTest::newRow("128 square tile for a 64 px slot") << makeFixture(tile).bytes << QSize(64, 64);
    Form wide;
    wide.width = 4096;
    wide.height = 100;
    // The width is 64 times that of the slot, but 100 rows are fewer than twice 64. Being large in
    // one direction is not enough.
    QTest::newRow("4096 by 100: enlarged one way") << makeFixture(wide).bytes << QSize(64, 64);
    Form runs;
    runs.width = 300;
    runs.height = 300;
    runs.bits = 8;
    runs.compression = BI_RLE8;
    // More than twice the slot both ways, so it is the compression alone that keeps it whole.
    QTest::newRow("run-length data") << makeFixture(runs).bytes << QSize(64, 64);
    Form low;
    low.width = 40;
    low.height = 15;
    // Many times larger than the slot, yet one row short of the 16 that shrinking needs.
    QTest::newRow("15 rows") << makeFixture(low).bytes << QSize(2, 2);
}

// Pictures at most twice the slot, or not shrinkable, come out whole, for the caller to scale
// as before: the pixels of a 128 px tile in a 64 px slot stay exactly what they were.
void TestBmpDecoder::smallPicturesAreNotShrunk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, to);
    const QImage whole = decode(bytes);
    QCOMPARE(difference(decodeShrunk(MemoryBitmapBytes(bytes), to), whole), QString());
}

// Starts the tests with a core application and no window system, which is enough for QImage. The
// include after it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestBmpDecoder)
#include "test_bmpdecoder.moc"
