#include "platform/bmpdecoder.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace quadrivo {

bool MemoryBitmapBytes::read(qint64 offset, char *into, qint64 length) const
{
    if (offset < 0 || length < 0 || offset > mData.size() || length > mData.size() - offset)
        return false;
    std::memcpy(into, mData.constData() + offset, size_t(length));
    return true;
}

namespace {

quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// The checks Qt's decoder leaves out: it accepts a file whose pixel rows stop early and fills
// the rest of the picture with whatever the memory held.
bool bitmapHeaderIsSound(const QByteArray &data)
{
    constexpr qsizetype fileHeaderSize = 14;
    if (data.size() < fileHeaderSize + 4 || data.at(0) != 'B' || data.at(1) != 'M')
        return false;

    const qint64 pixelOffset = le32(data, 10);
    const qint64 infoSize = le32(data, fileHeaderSize);
    if (infoSize < 12 || data.size() < fileHeaderSize + infoSize)
        return false;

    const qsizetype info = fileHeaderSize;
    qint64 width, height, bitsPerPixel, compression = 0, coloursUsed = 0;
    qint64 paletteEntrySize = 4;
    if (infoSize == 12) {
        // The old core header: 16-bit sizes, 3-byte palette entries.
        width = le16(data, info + 4);
        height = le16(data, info + 6);
        bitsPerPixel = le16(data, info + 10);
        paletteEntrySize = 3;
    } else {
        if (infoSize < 40)
            return false;
        width = qint32(le32(data, info + 4));
        height = qint32(le32(data, info + 8));
        bitsPerPixel = le16(data, info + 14);
        compression = le32(data, info + 16);
        coloursUsed = le32(data, info + 32);
    }
    if (width <= 0 || height == 0)
        return false;

    constexpr qint64 BI_RGB = 0, BI_BITFIELDS = 3;
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        return true;   // run-length data is checked by the decoder as it goes

    qint64 headersEnd = fileHeaderSize + infoSize;
    if (compression == BI_BITFIELDS && infoSize == 40)
        headersEnd += 12;   // the three colour masks follow the short header
    if (bitsPerPixel <= 8) {
        const qint64 colours = coloursUsed > 0 ? coloursUsed : (qint64(1) << bitsPerPixel);
        headersEnd += colours * paletteEntrySize;
    }
    // The decoder starts at the offset, or right after the headers when the offset points
    // inside them.
    const qint64 pixelStart = std::max(pixelOffset, headersEnd);
    const qint64 rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    const qint64 rows = height < 0 ? -height : height;
    return pixelStart + rowBytes * rows <= data.size();
}

} // namespace

QImage decodeBitmap(const BitmapBytes &bytes, QSize keep)
{
    // For now the whole file goes through Qt's reader.
    QByteArray data(bytes.size(), Qt::Uninitialized);
    QImage image;
    if (!bytes.read(0, data.data(), data.size()) || !bitmapHeaderIsSound(data)
        || !image.loadFromData(data, "BMP") || image.isNull())
        raise(QStringLiteral("Bitmap image is not valid"));
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    if (keep.isValid() && (image.width() > keep.width() || image.height() > keep.height()))
        image = image.copy(0, 0, std::min(image.width(), keep.width()),
                           std::min(image.height(), keep.height()));
    return image;
}

} // namespace quadrivo
