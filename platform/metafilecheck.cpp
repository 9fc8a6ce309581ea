#include "platform/metafilecheck.h"

#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/error.h"

namespace quadrivo {

namespace {

namespace limits = metafilelimits;

constexpr int maxSide = 4096;
// Bitmaps inside records: the pixels a decoder may be asked to unpack.
constexpr qint64 maxDibPixels = qint64(maxSide) * maxSide;

[[noreturn]] void invalid()
{
    raise(QStringLiteral("Metafile image is not valid"));
}

void require(bool ok)
{
    if (!ok)
        invalid();
}

// Little-endian fields of a byte range, every read checked against the range's end.
class Bytes
{
public:
    Bytes(const char *data, qint64 size) : mData(data), mSize(size) {}
    qint64 size() const { return mSize; }
    const uchar *data() const { return reinterpret_cast<const uchar *>(mData); }
    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= mSize && count <= mSize - offset;
    }
    quint8 u8(qint64 offset) const
    {
        require(has(offset, 1));
        return quint8(mData[offset]);
    }
    quint16 u16(qint64 offset) const
    {
        require(has(offset, 2));
        return qFromLittleEndian<quint16>(mData + offset);
    }
    qint16 i16(qint64 offset) const { return qint16(u16(offset)); }
    quint32 u32(qint64 offset) const
    {
        require(has(offset, 4));
        return qFromLittleEndian<quint32>(mData + offset);
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    Bytes sub(qint64 offset, qint64 count) const
    {
        require(has(offset, count));
        return Bytes(mData + offset, count);
    }

private:
    const char *mData;
    qint64 mSize;
};

// What the records of one file ask of the libraries so far, against the limits.
struct Budget
{
    qint64 records = 0;
    qint64 points = 0;
    qint64 text = 0;   // EMF: characters; WMF: the squares of the strings' lengths
    qint64 bitmapPixels = 0;
    int saveDepth = 0;

    void record() { require(++records <= limits::records); }
    void addPoints(qint64 count)
    {
        require(count >= 0 && count <= limits::points);
        points += count;
        require(points <= limits::points);
    }
    void addText(qint64 chars, bool squared)
    {
        require(chars >= 0 && chars <= (squared ? limits::wmfTextPerRecord : limits::emfTextPerRecord));
        text += squared ? chars * chars : chars;
        require(text <= (squared ? limits::wmfTextSquares : limits::emfText));
    }
    void save() { require(++saveDepth <= limits::saveDepth); }
    // A negative value goes back that many states; a positive one names a state by number.
    void restore(qint64 value)
    {
        require(value >= -limits::saveDepth && value <= limits::saveDepth);
        if (value < 0)
            saveDepth = std::max(0, saveDepth + int(value));
    }
};

// The size stated inside a PNG's or JPEG's own header, or an empty size when the bytes are
// neither.
QSize embeddedImageSize(const Bytes &image)
{
    auto be16 = [&](qint64 at) { return int(image.u8(at)) << 8 | image.u8(at + 1); };
    auto be32 = [&](qint64 at) { return qint64(be16(at)) << 16 | be16(at + 2); };
    if (image.has(0, 24) && image.u32(0) == 0x474E5089u && image.u32(12) == 0x52444849u) {
        const qint64 w = be32(16), h = be32(20);   // "\x89PNG", then IHDR
        return w > 0 && h > 0 && w <= 65536 && h <= 65536 ? QSize(int(w), int(h)) : QSize();
    }
    if (!image.has(0, 4) || image.u8(0) != 0xFF || image.u8(1) != 0xD8)
        return QSize();
    // JPEG: segments up to the first start-of-frame, which holds the height and the width.
    for (qint64 at = 2; image.has(at, 4) && image.u8(at) == 0xFF;) {
        const quint8 marker = image.u8(at + 1);
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)   // scan data or the end: no frame before it
            return QSize();
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (!image.has(at + 5, 4))
                return QSize();
            const int h = be16(at + 5), w = be16(at + 7);
            return w > 0 && h > 0 ? QSize(w, h) : QSize();
        }
        at += 2 + be16(at + 2);
    }
    return QSize();
}

// Every colour index of a bitmap with a colour table is below the table's size: the decoders
// read past the table for larger ones. Uncompressed rows, or run-length codes (RLE8, RLE4).
void checkColourIndexes(const Bytes &bits, qint64 width, qint64 height, qint64 bitCount,
                        qint64 compression, qint64 colours)
{
    if (colours >= (qint64(1) << bitCount))
        return;
    if (compression == 0) {
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        const int perByte = int(8 / bitCount);
        const uchar mask = uchar((1 << bitCount) - 1);
        for (qint64 y = 0; y < height; ++y) {
            const uchar *row = bits.data() + y * stride;
            for (qint64 x = 0; x < width; ++x) {
                const int shift = int(8 - bitCount * (x % perByte + 1));
                require(((row[x / perByte] >> shift) & mask) < colours);
            }
        }
        return;
    }
    // Runs: a count and the index (RLE4: two indexes taking turns); escapes 0 0 (end of line),
    // 0 1 (end), 0 2 dx dy (a jump), 0 n (n indexes as they are, padded to 16 bits).
    auto index = [&](quint8 pair, qint64 k) { return bitCount == 8 ? pair : (k % 2 ? pair & 15 : pair >> 4); };
    for (qint64 at = 0; bits.has(at, 2);) {
        const quint8 count = bits.u8(at), value = bits.u8(at + 1);
        at += 2;
        if (count > 0) {
            for (qint64 k = 0; k < std::min<qint64>(count, bitCount == 8 ? 1 : 2); ++k)
                require(index(value, k) < colours);
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            at += 2;
        } else if (value > 2) {
            const qint64 bytes = bitCount == 8 ? value : (value + 1) / 2;
            for (qint64 k = 0; k < value; ++k)
                require(index(bits.u8(at + (bitCount == 8 ? k : k / 2)), k) < colours);
            at += (bytes + 1) / 2 * 2;
        }
    }
}

// A device-independent bitmap as both formats embed it: the information header (with its colour
// table) and the pixel bits, which may be apart. Uncompressed bits must cover every row.
void checkDib(const Bytes &info, const Bytes &bits, Budget &budget)
{
    const quint32 headerSize = info.u32(0);
    qint64 width, height, bitCount, compression = 0, coloursUsed = 0;
    if (headerSize == 12) {   // BITMAPCOREHEADER
        width = info.u16(4);
        height = info.u16(6);
        bitCount = info.u16(10);
    } else {
        require(headerSize >= 40 && headerSize <= quint32(info.size()));
        width = info.i32(4);
        height = info.i32(8);
        bitCount = info.u16(14);
        compression = info.u32(16);
        coloursUsed = info.u32(32);
    }
    require(headerSize <= quint32(info.size()));
    width = std::llabs(width);
    height = std::llabs(height);
    require(width > 0 && height > 0 && width <= 65536 && height <= 65536
            && width * height <= maxDibPixels);
    budget.bitmapPixels += width * height;
    require(budget.bitmapPixels <= limits::bitmapPixels);
    require(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24
            || bitCount == 32);
    require(compression <= 5);   // RGB, RLE8, RLE4, BITFIELDS, JPEG, PNG
    // A colour table: the entries a bitmap of up to 8 bits uses, or the biClrUsed entries of a
    // deeper one (which the WMF player allocates whatever the depth).
    const qint64 colours = bitCount <= 8 ? (coloursUsed ? coloursUsed : (qint64(1) << bitCount))
                                         : coloursUsed;
    require(colours <= 256);
    require(headerSize + colours * (headerSize == 12 ? 3 : 4) <= info.size());
    if (compression == 0 || compression == 3) {
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        require(stride * height <= bits.size());
    } else {
        require(bits.size() > 0);
    }
    if (compression == 4 || compression == 5) {
        // Decoded at the size inside, whatever the header says.
        const QSize inside = embeddedImageSize(bits);
        require(!inside.isEmpty() && inside.width() <= width && inside.height() <= height);
    } else if (bitCount <= 8 && compression <= 2) {
        require(compression == 0 || compression == (bitCount == 8 ? 1 : 2));
        checkColourIndexes(bits, width, height, bitCount, compression, colours);
    }
}

// A DIB given as offsets and sizes inside an EMF record; no bitmap when both sizes are zero.
void checkEmfDib(const Bytes &record, qint64 at, Budget &budget)
{
    const quint32 offBmi = record.u32(at);
    const quint32 cbBmi = record.u32(at + 4);
    const quint32 offBits = record.u32(at + 8);
    const quint32 cbBits = record.u32(at + 12);
    if (cbBmi == 0 && cbBits == 0)
        return;
    require(offBmi >= 8 && offBits >= 8);
    checkDib(record.sub(offBmi, cbBmi), record.sub(offBits, cbBits), budget);
}

// The smallest size of the EMF records whose fixed fields the converter reads; 0 for records
// it skips or whose fields it does not read.
quint32 emfMinimumSize(quint32 type)
{
    static const quint16 sizes[] = {
        0,   88,  28,  28,  28,  28,  28,  32,  32,  16,    // 0-9
        16,  16,  16,  16,  20,  20,  12,  12,  12,  12,    // 10-19
        12,  12,  12,  32,  12,  12,  16,  16,  8,   24,    // 20-29
        24,  24,  24,  8,   12,  32,  36,  12,  28,  24,    // 30-39
        12,  28,  24,  24,  32,  40,  40,  40,  12,  16,    // 40-49
        20,  16,  8,   24,  16,  40,  28,  12,  12,  8,     // 50-59
        8,   8,   24,  24,  24,  8,   8,   12,  8,   0,     // 60-69
        12,  32,  40,  28,  28,  16,  100, 108, 128, 140,   // 70-79
        76,  80,  104, 76,  76,  28,  28,  28,  28,  28,    // 80-89
        32,  32,  28,  32,  32,  52,  0,   0,   12,  0,     // 90-99
        12,  12,  0,   0,   48,  0,   0,   0,   36,  0,     // 100-109
        0,   0,   0,   0,   108, 12,  108, 0,   36,  0,     // 110-119
    };
    return type < sizeof sizes / sizeof sizes[0] ? sizes[type] : 0;
}

// The converter writes text into the SVG as it is, inside CDATA sections, and a font's face name
// inside an attribute: a string that would end the section (or the attribute) is refused. The
// string is count characters of unit bytes from at; a face name ends at its first NUL.
void checkEmfString(const Bytes &r, qint64 at, qint64 count, int unit, bool faceName)
{
    auto character = [&](qint64 i) { return unit == 2 ? r.u16(at + 2 * i) : r.u8(at + i); };
    for (qint64 i = 0; i < count; ++i) {
        const quint32 c = character(i);
        if (faceName) {
            if (c == 0)
                return;
            require(c != '"' && c != '<' && c != '>' && c != '&');
        } else if (c == '>' && i >= 2) {
            require(character(i - 1) != ']' || character(i - 2) != ']');
        }
    }
}

// Checks one EMF record's counts, offsets and object indexes against the record itself, and
// adds what it asks of the converter to the budget.
void checkEmfRecord(const Bytes &r, quint32 type, quint32 handles, Budget &budget)
{
    const qint64 size = r.size();
    require(size >= emfMinimumSize(type));
    auto fits = [&](qint64 end) { require(end >= 0 && end <= size); };
    auto createdIndex = [&](qint64 at) {
        const quint32 index = r.u32(at);
        require(index >= 1 && index < handles);
    };
    auto usedIndex = [&](qint64 at) {
        const quint32 index = r.u32(at);
        require((index & 0x80000000u) || index < handles);
    };
    // Counts of the poly-polygon records: the polygons' point counts must add up within cpts.
    auto polyCounts = [&](qint64 polys, qint64 points, qint64 pointSize) {
        fits(32 + 4 * polys + pointSize * points);
        qint64 total = 0;
        for (qint64 i = 0; i < polys; ++i)
            total += r.u32(32 + 4 * i);
        require(total <= points);
    };
    switch (type) {
    case 2: case 3: case 4: case 5: case 6:   // POLYBEZIER .. POLYLINETO
        fits(28 + 8 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case 85: case 86: case 87: case 88: case 89:   // the 16-bit forms
        fits(28 + 4 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case 7: case 8:   // POLYPOLYLINE, POLYPOLYGON
        polyCounts(r.u32(24), r.u32(28), 8);
        budget.addPoints(r.u32(28));
        break;
    case 90: case 91:
        polyCounts(r.u32(24), r.u32(28), 4);
        budget.addPoints(r.u32(28));
        break;
    case 56:   // POLYDRAW: points, then one type byte each
        fits(28 + 9 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case 92:
        fits(28 + 5 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case 33:   // SAVEDC
        budget.save();
        break;
    case 34:   // RESTOREDC
        budget.restore(r.i32(8));
        break;
    case 83: case 84: {   // EXTTEXTOUTA, EXTTEXTOUTW
        const qint64 chars = r.u32(44);
        const quint32 options = r.u32(52);
        const qint64 offString = r.u32(48);
        const qint64 offDx = r.u32((options & 0x100) ? 56 : 72);   // ETO_NO_RECT drops the rect
        budget.addText(chars, false);
        if (chars > 0) {
            require(offString >= 8 && offDx >= 8);
            fits(offString + chars * (type == 84 ? 2 : 1));
            fits(offDx + chars * 4 * ((options & 0x2000) ? 2 : 1));   // ETO_PDY: x and y
            checkEmfString(r, offString, chars, type == 84 ? 2 : 1, false);
        }
        break;
    }
    case 108: {   // SMALLTEXTOUT
        const qint64 chars = r.u32(16);
        const quint32 options = r.u32(20);
        const qint64 offString = 36 + ((options & 0x100) ? 0 : 16);
        const int unit = (options & 0x200) ? 1 : 2;
        budget.addText(chars, false);
        fits(offString + chars * unit);
        checkEmfString(r, offString, chars, unit, false);
        break;
    }
    case 70:   // COMMENT
        fits(12 + qint64(r.u32(8)));
        break;
    case 49:   // CREATEPALETTE
        createdIndex(8);
        fits(16 + 4 * qint64(r.u16(14)));
        break;
    case 50:   // SETPALETTEENTRIES
        usedIndex(8);
        fits(20 + 4 * qint64(r.u32(16)));
        break;
    case 71: case 72: case 73: case 74: case 75: {   // regions
        const qint64 at = type == 75 ? 8 : 24;
        const qint64 data = type == 75 ? 16 : type == 72 ? 40 : type == 71 ? 32 : 28;
        const qint64 cb = r.u32(at);
        fits(data + cb);
        if (cb > 0) {
            require(cb >= 32);
            require(32 + 16 * qint64(r.u32(data + 8)) <= cb);
        }
        if (type == 71 || type == 72)
            usedIndex(28);
        break;
    }
    case 118: {   // GRADIENTFILL
        const qint64 vertices = r.u32(24);
        const qint64 shapes = r.u32(28);
        fits(36 + 16 * vertices + shapes * (r.u32(32) == 2 ? 12 : 8));
        break;
    }
    case 76: case 77: case 114: case 116:   // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT
        checkEmfDib(r, 84, budget);
        break;
    case 78:   // MASKBLT
        checkEmfDib(r, 84, budget);
        checkEmfDib(r, 112, budget);
        break;
    case 79:   // PLGBLT
        checkEmfDib(r, 96, budget);
        checkEmfDib(r, 124, budget);
        break;
    case 80: case 81:   // SETDIBITSTODEVICE, STRETCHDIBITS
        checkEmfDib(r, 48, budget);
        break;
    case 93: case 94:   // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
        createdIndex(8);
        checkEmfDib(r, 16, budget);
        break;
    case 95:   // EXTCREATEPEN
        createdIndex(8);
        checkEmfDib(r, 12, budget);
        fits(52 + 4 * qint64(r.u32(48)));
        break;
    case 38: case 39:   // CREATEPEN, CREATEBRUSHINDIRECT
        createdIndex(8);
        break;
    case 82:   // EXTCREATEFONTINDIRECTW: the face name after the LOGFONTW's fixed fields
        createdIndex(8);
        checkEmfString(r, 40, 32, 2, true);
        break;
    case 37: case 40: case 48:   // SELECTOBJECT, DELETEOBJECT, SELECTPALETTE
        usedIndex(8);
        break;
    default:
        break;
    }
}

} // namespace

CheckedEmf checkEmf(const QByteArray &file)
{
    const Bytes all(file.constData(), file.size());
    require(all.has(0, 88));
    require(all.u32(0) == 1);   // EMR_HEADER
    const quint32 headerSize = all.u32(4);
    require(all.u32(40) == 0x464D4520);   // " EMF"
    const quint32 nBytes = all.u32(48);
    require(headerSize >= 88 && headerSize % 4 == 0 && nBytes >= headerSize
            && nBytes <= quint64(file.size()));
    const quint32 handles = all.u16(56);
    require(all.i32(72) > 0 && all.i32(76) > 0 && all.i32(80) > 0 && all.i32(84) > 0);

    // The converter draws in the reference device's pixels, from rclBounds' corner, so the bounds
    // must not be empty. The picture shows rclFrame, turned into those pixels through the device's
    // size in millimetres (micrometres where the header has them); rclBounds when the frame is
    // empty. Both rectangles include their right and bottom edges.
    const qint64 boundsLeft = all.i32(8);
    const qint64 boundsTop = all.i32(12);
    const qint64 boundsW = qint64(all.i32(16)) - boundsLeft + 1;
    const qint64 boundsH = qint64(all.i32(20)) - boundsTop + 1;
    require(boundsW > 1 && boundsH > 1);
    const qint64 frameW = qint64(all.i32(32)) - all.i32(24);
    const qint64 frameH = qint64(all.i32(36)) - all.i32(28);
    QSize size;
    QRectF view;
    if (frameW > 0 && frameH > 0) {
        size = pictureSize(frameW * 96.0 / 2540.0, frameH * 96.0 / 2540.0);
        double pxPerMmX = double(all.i32(72)) / all.i32(80);
        double pxPerMmY = double(all.i32(76)) / all.i32(84);
        if (headerSize >= 108 && all.i32(100) > 0 && all.i32(104) > 0) {
            pxPerMmX = all.i32(72) * 1000.0 / all.i32(100);
            pxPerMmY = all.i32(76) * 1000.0 / all.i32(104);
        }
        view = QRectF(all.i32(24) / 100.0 * pxPerMmX - boundsLeft,
                      all.i32(28) / 100.0 * pxPerMmY - boundsTop, frameW / 100.0 * pxPerMmX,
                      frameH / 100.0 * pxPerMmY);
    } else {
        size = pictureSize(double(boundsW), double(boundsH));
        view = QRectF(0, 0, double(boundsW), double(boundsH));
    }
    require(std::isfinite(view.x()) && std::isfinite(view.y()) && view.width() > 0
            && view.height() > 0 && std::isfinite(view.width()) && std::isfinite(view.height()));

    Budget budget;
    qint64 offset = 0;
    for (bool first = true;; first = false) {
        budget.record();
        require(offset + 8 <= nBytes);
        const quint32 type = all.u32(offset);
        const quint32 recordSize = all.u32(offset + 4);
        require(recordSize >= 8 && recordSize % 4 == 0 && recordSize <= nBytes - offset);
        require(first == (type == 1));   // one header, and first
        if (!first)
            checkEmfRecord(all.sub(offset, recordSize), type, handles, budget);
        offset += recordSize;
        if (type == 14)   // EMR_EOF
            break;
    }

    CheckedEmf checked{file.left(qsizetype(offset)), size, view};
    // The description is not drawn; blanking it keeps the converter from reading its strings.
    qToLittleEndian<quint32>(0, checked.bytes.data() + 60);   // nDescription
    qToLittleEndian<quint32>(0, checked.bytes.data() + 64);   // offDescription
    return checked;
}

namespace {

// WMF functions with their smallest parameter count in 16-bit words, for the records whose
// fixed parameters the player reads.
int wmfMinimumParams(quint16 function)
{
    switch (function) {
    case 0x0102: case 0x0103: case 0x0104: case 0x0105: case 0x0106: case 0x0107:
    case 0x0108: case 0x012A: case 0x012B: case 0x012C: case 0x012D: case 0x012E:
    case 0x0127: case 0x0139: case 0x01F0: case 0x0234:
        return 1;
    case 0x0201: case 0x0209: case 0x020A: case 0x020B: case 0x020C: case 0x020D:
    case 0x020E: case 0x020F: case 0x0211: case 0x0213: case 0x0214: case 0x0220:
    case 0x0228: case 0x0231: case 0x0149: case 0x00F7: case 0x0037: case 0x0142:
        return 2;
    case 0x02FC: case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418:
    case 0x0419: case 0x041B: case 0x041F: case 0x0429: case 0x0436:
        return 4;
    case 0x02FA: case 0x0548:
        return 5;
    case 0x061C: case 0x061D:
        return 6;
    case 0x0817: case 0x081A: case 0x0830:
        return 8;
    case 0x02FB:
        return 9;
    case 0x06FF:   // CREATEREGION: the region header
        return 11;
    default:
        return 0;
    }
}

// A DIB that fills the rest of a WMF record from the given byte.
void checkWmfDib(const Bytes &params, qint64 at, Budget &budget)
{
    const Bytes dib = params.sub(at, params.size() - at);
    const quint32 headerSize = dib.u32(0);
    qint64 colours = 0;
    if (headerSize == 12) {
        const int bits = dib.u16(10);
        colours = bits <= 8 ? 3 * (qint64(1) << bits) : 0;
    } else if (headerSize >= 40) {
        const int bits = dib.u16(14);
        const qint64 used = dib.u32(32);
        colours = 4 * (bits <= 8 ? (used ? used : qint64(1) << bits) : used);
        if (dib.u32(16) == 3 && headerSize == 40)   // BITFIELDS masks after the header
            colours += 12;
    }
    require(headerSize > 0 && headerSize + colours <= dib.size());
    checkDib(dib, dib.sub(headerSize + colours, dib.size() - headerSize - colours), budget);
}

// The player draws a font's glyphs at their size in pixels: the largest height or width of the
// file's fonts, and the largest pixels per logical unit a window extent sets (the picture's
// side over the extent; 96 per units-per-inch before any extent).
struct WmfFonts
{
    qint64 largest = 0;
    double scale = 1;
};

// Checks one WMF record's parameters against the record itself, and adds what it asks of the
// player to the budget. picture is the picture's size, or the largest one without the placeable
// header.
void checkWmfRecord(const Bytes &p, quint16 function, quint16 objects, Budget &budget,
                    WmfFonts &fonts, QSize picture)
{
    const qint64 words = p.size() / 2;
    require(words >= wmfMinimumParams(function));
    auto fits = [&](qint64 needed) { require(needed >= 0 && needed <= words); };
    switch (function) {
    case 0x0324: case 0x0325:   // POLYGON, POLYLINE
        fits(1 + 2 * qint64(p.u16(0)));
        budget.addPoints(p.u16(0));
        break;
    case 0x0538: {   // POLYPOLYGON
        const qint64 polys = p.u16(0);
        fits(1 + polys);
        qint64 points = 0;
        for (qint64 i = 0; i < polys; ++i)
            points += p.u16(2 + 2 * i);
        fits(1 + polys + 2 * points);
        budget.addPoints(points);
        break;
    }
    case 0x0521: {   // TEXTOUT: length, string, y, x
        const qint64 length = p.u16(0);
        fits(1 + (length + 1) / 2 + 2);
        budget.addText(length, true);
        break;
    }
    case 0x0A32: {   // EXTTEXTOUT: y, x, length, options, [rect], string, [dx]
        fits(4);
        const qint64 length = p.u16(4);
        const quint16 options = p.u16(6);
        fits(4 + ((options & 0x0006) ? 4 : 0) + (length + 1) / 2);
        budget.addText(length, true);
        break;
    }
    case 0x02FB:   // CREATEFONTINDIRECT: height, width, ...
        fonts.largest = std::max({fonts.largest, std::abs(qint64(p.i16(0))), std::abs(qint64(p.i16(2)))});
        break;
    case 0x020C:   // SETWINDOWEXT: y, x
        if (p.i16(0) != 0)
            fonts.scale = std::max(fonts.scale, picture.height() / std::abs(double(p.i16(0))));
        if (p.i16(2) != 0)
            fonts.scale = std::max(fonts.scale, picture.width() / std::abs(double(p.i16(2))));
        break;
    case 0x001E:   // SAVEDC
        budget.save();
        break;
    case 0x0127:   // RESTOREDC
        budget.restore(p.i16(0));
        break;
    case 0x0419: case 0x0548:   // FLOODFILL, EXTFLOODFILL
        invalid();
    case 0x0940:   // DIBBITBLT: raster operation, source and destination, then the DIB
        if (words > 9)
            checkWmfDib(p, 16, budget);
        break;
    case 0x0B41:   // DIBSTRETCHBLT
        if (words > 11)
            checkWmfDib(p, 20, budget);
        break;
    case 0x0F43:   // STRETCHDIB
        fits(11);
        checkWmfDib(p, 22, budget);
        break;
    case 0x0D33:   // SETDIBTODEV
        fits(9);
        checkWmfDib(p, 18, budget);
        break;
    case 0x0142:   // DIBCREATEPATTERNBRUSH
        fits(2);
        if (p.u16(0) != 3)   // BS_PATTERN carries an old-style bitmap the player skips
            checkWmfDib(p, 4, budget);
        break;
    case 0x00F7: case 0x0037: case 0x0436:   // CREATEPALETTE, SETPALENTRIES, ANIMATEPALETTE
        fits(2 + 2 * qint64(p.u16(2)));
        break;
    case 0x012D: case 0x01F0: case 0x0234: case 0x012C:   // select, delete, select palette, clip
        require(p.u16(0) < objects);
        break;
    default:
        break;
    }
}

} // namespace

CheckedWmf checkWmf(const QByteArray &file)
{
    const Bytes all(file.constData(), file.size());
    qint64 header = 0;
    QSize size;
    require(all.has(0, 18));
    if (all.u32(0) == 0x9AC6CDD7u) {
        require(all.has(0, 22 + 18));
        const qint64 width = std::abs(qint64(all.i16(10)) - all.i16(6));
        const qint64 height = std::abs(qint64(all.i16(12)) - all.i16(8));
        const quint16 inch = all.u16(14);
        require(width > 0 && height > 0 && inch > 0);
        size = pictureSize(width * 96.0 / inch, height * 96.0 / inch);
        header = 22;
    }
    const quint16 kind = all.u16(header);
    require((kind == 1 || kind == 2) && all.u16(header + 2) == 9);
    const quint16 version = all.u16(header + 4);
    require(version == 0x0100 || version == 0x0300);
    const quint16 objects = all.u16(header + 10);

    Budget budget;
    WmfFonts fonts;
    if (header)
        fonts.scale = 96.0 / all.u16(14);
    const QSize picture = header ? size : QSize(maxSide, maxSide);
    qint64 offset = header + 18;
    quint32 largest = 0;
    for (;;) {
        budget.record();
        require(all.has(offset, 6));
        const quint32 words = all.u32(offset);
        const quint16 function = all.u16(offset + 4);
        require(words >= 3 && qint64(words) * 2 <= all.size() - offset);
        checkWmfRecord(all.sub(offset + 6, qint64(words) * 2 - 6), function, objects, budget,
                       fonts, picture);
        largest = std::max(largest, words);
        offset += qint64(words) * 2;
        if (function == 0)   // META_EOF
            break;
    }
    require(fonts.largest * fonts.scale <= limits::wmfFontPixels);

    CheckedWmf checked{file.left(qsizetype(offset)), size};
    // The player sizes its record buffer from the header; make it what the records need.
    char *h = checked.bytes.data() + header;
    const quint32 totalWords = quint32((offset - header) / 2);
    qToLittleEndian<quint16>(quint16(totalWords & 0xFFFF), h + 6);
    qToLittleEndian<quint16>(quint16(totalWords >> 16), h + 8);
    qToLittleEndian<quint32>(largest, h + 12);
    return checked;
}

QSize pictureSize(double width, double height)
{
    require(std::isfinite(width) && std::isfinite(height));
    const double w = std::round(width);
    const double h = std::round(height);
    require(w >= 1 && h >= 1 && w <= maxSide && h <= maxSide);
    return QSize(int(w), int(h));
}

void checkConvertedSvg(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Invalid:
            invalid();
        case QXmlStreamReader::StartElement: {
            const QStringView element = xml.name();
            require(element.compare(u"style", Qt::CaseInsensitive) != 0
                    && element.compare(u"script", Qt::CaseInsensitive) != 0
                    && element.compare(u"foreignObject", Qt::CaseInsensitive) != 0);
            const bool image = element == u"image";
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                const QStringView value = attribute.value().trimmed();
                if (attribute.qualifiedName().endsWith(u"href", Qt::CaseInsensitive)) {
                    require(image ? value.startsWith(u"data:", Qt::CaseInsensitive)
                                  : value.startsWith(u'#'));
                }
                for (qsizetype at = value.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
                     at = value.indexOf(u"url(", at + 4, Qt::CaseInsensitive))
                    require(value.mid(at + 4).trimmed().startsWith(u'#'));
            }
            break;
        }
        default:
            break;
        }
    }
    require(!xml.hasError());
}

} // namespace quadrivo
