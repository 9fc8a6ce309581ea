#include "pictures/metafilecheck.h"

#include <QXmlStreamReader>

#include <cmath>
#include <cstdlib>

#include "pictures/error.h"
#include "pictures/metafilecheckshared.h"

namespace quadrivo {

namespace metafilecheck {

namespace {

// Bitmaps inside records: the pixels a decoder may be asked to unpack.
constexpr qint64 maxDibPixels = qint64(maxSide) * maxSide;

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

} // namespace

void invalid()
{
    raise(QStringLiteral("Metafile image is not valid"));
}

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

} // namespace metafilecheck

using namespace metafilecheck;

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
