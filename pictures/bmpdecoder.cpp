#include "pictures/bmpdecoder.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>


namespace quadrivo {

bool MemoryBitmapBytes::read(qint64 offset, char *into, qint64 length) const
{
    if (offset < 0 || length < 0 || offset > mData.size() || length > mData.size() - offset)
        return false;
    std::memcpy(into, mData.constData() + offset, size_t(length));
    return true;
}

namespace {

constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr qint64 fileHeaderSize = 14;
constexpr qint64 largestInfoSize = 124;
// Qt's reader allocates every bitmap as a 32-bit picture and refuses one above its allocation
// limit of 128 MiB; the same rule, taken from the header, decides here.
constexpr qint64 largestPictureBytes = qint64(128) << 20;
constexpr quint32 black = kOpaqueBlack;

// Thrown from anywhere in the decoding and caught by decodeBitmapPixels(), which gives the one
// message every refused file gets.
struct Invalid
{
};

[[noreturn]] void invalid()
{
    throw Invalid{};
}

constexpr quint32 rgb(uint r, uint g, uint b)
{
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

constexpr quint32 rgba(uint r, uint g, uint b, uint a)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

quint32 le32(const uchar *at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 le16(const uchar *at)
{
    return qFromLittleEndian<quint16>(at);
}

// One colour channel of a masked (16- or 32-bit) pixel, widened or cut to 8 bits.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    int cut = 0;        // low bits dropped from a channel wider than 8 bits
    uchar widen[256];   // an at most 8-bit value to its 8-bit colour level

    void setMask(quint32 m)
    {
        mask = m;
        shift = 0;
        int bits = 0;
        if (m) {
            while (!((m >> shift) & 1))
                ++shift;
            for (quint32 rest = m >> shift; rest; rest >>= 1)
                ++bits;
        }
        cut = std::max(0, bits - 8);
        const int kept = std::min(bits, 8);
        for (int v = 0; v < 256; ++v) {
            if (kept == 0) {
                widen[v] = 0;
                continue;
            }
            // The value scaled by 256 / 2^bits, as Qt's reader does: 5-bit 31 becomes 248.
            widen[v] = uchar((v & ((1 << kept) - 1)) << (8 - kept));
        }
    }

    uint level(quint32 pixel) const { return widen[((pixel & mask) >> shift) >> cut]; }
};

struct Header
{
    qint64 width = 0;
    qint64 height = 0;   // rows, always positive
    bool topDown = false;
    int bits = 0;
    quint32 compression = BI_RGB;
    bool masked = false;   // pixels go through the channel masks
    bool alpha = false;
    quint32 masks[4] = {0, 0, 0, 0};   // red, green, blue, alpha
    quint32 palette[256];
    qint64 pixelStart = 0;
    qint64 stride = 0;   // bytes of one uncompressed row, with its padding
};

Header readHeader(const BitmapBytes &bytes)
{
    const qint64 fileSize = bytes.size();
    // Everything the headers can hold: file header, the largest information header, four masks
    // and a full palette. One read, cut to the file's size.
    uchar head[fileHeaderSize + largestInfoSize + 16 + 256 * 4];
    const qint64 headLength = std::min<qint64>(fileSize, sizeof head);
    if (headLength < fileHeaderSize + 4 || !bytes.read(0, reinterpret_cast<char *>(head), headLength))
        invalid();
    if (head[0] != 'B' || head[1] != 'M')
        invalid();

    Header h;
    const qint64 pixelOffset = le32(head + 10);
    const qint64 infoSize = le32(head + 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64
        && infoSize != 108 && infoSize != 124)
        invalid();
    if (headLength < fileHeaderSize + infoSize)
        invalid();
    const uchar *info = head + fileHeaderSize;

    qint64 planes;
    qint64 coloursUsed = 0;
    qint64 paletteEntrySize = 4;
    if (infoSize == 12) {
        h.width = le16(info + 4);
        h.height = le16(info + 6);
        planes = le16(info + 8);
        h.bits = le16(info + 10);
        paletteEntrySize = 3;
    } else {
        h.width = qint32(le32(info + 4));
        h.height = qint32(le32(info + 8));
        planes = le16(info + 12);
        h.bits = le16(info + 14);
        h.compression = le32(info + 16);
        coloursUsed = le32(info + 32);
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;   // 64-bit: INT_MIN turns positive too, and the limit refuses it
    }
    if (planes != 1 || h.width <= 0 || h.height <= 0)
        invalid();
    if (h.width * h.height > largestPictureBytes / 4)
        invalid();

    const int b = h.bits;
    const quint32 c = h.compression;
    const bool depthFits = (c == BI_RGB && (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32))
                           || (c == BI_RLE8 && b == 8) || (c == BI_RLE4 && b == 4)
                           || ((c == BI_BITFIELDS || c == BI_ALPHABITFIELDS) && (b == 16 || b == 32));
    if (!depthFits)
        invalid();

    qint64 headersEnd = fileHeaderSize + infoSize;
    // The masks: after a 40-byte header for bit fields, inside the longer headers, which give
    // them the same place.
    qint64 maskCount = 0;
    if (infoSize == 40 && c == BI_BITFIELDS)
        maskCount = 3;
    else if (infoSize == 40 && c == BI_ALPHABITFIELDS)
        maskCount = 4;
    else if (infoSize == 52)
        maskCount = 3;
    else if (infoSize >= 56 && infoSize != 64)
        maskCount = 4;
    if (infoSize == 40)
        headersEnd += maskCount * 4;
    if (headLength < headersEnd)
        invalid();
    for (qint64 i = 0; i < maskCount; ++i)
        h.masks[i] = le32(info + 40 + 4 * i);

    if (c == BI_BITFIELDS || c == BI_ALPHABITFIELDS) {
        h.masked = true;
    } else if (b == 16) {
        h.masked = true;
        h.masks[0] = 0x7c00;
        h.masks[1] = 0x03e0;
        h.masks[2] = 0x001f;
        h.masks[3] = 0;
    } else if (b == 32) {
        // The colour masks of a longer header do not apply without bit fields; its alpha
        // mask does, as Qt's reader has it.
        h.masks[0] = 0xff0000;
        h.masks[1] = 0x00ff00;
        h.masks[2] = 0x0000ff;
        if (infoSize < 108)
            h.masks[3] = 0;
        h.masked = h.masks[3] != 0;
    }
    h.alpha = b == 32 && h.masks[3] != 0;

    std::fill(std::begin(h.palette), std::end(h.palette), black);
    if (b <= 8) {
        const qint64 colours = coloursUsed > 0 ? coloursUsed : (qint64(1) << b);
        if (colours > 256)
            invalid();
        if (headLength < headersEnd + colours * paletteEntrySize)
            invalid();
        const uchar *entry = head + headersEnd;
        for (qint64 i = 0; i < colours; ++i, entry += paletteEntrySize)
            h.palette[i] = rgb(entry[2], entry[1], entry[0]);
        headersEnd += colours * paletteEntrySize;
    }

    // The pixels start at the offset, or right after the headers when it points inside them.
    h.pixelStart = std::max(pixelOffset, headersEnd);
    h.stride = ((h.width * b + 31) / 32) * 4;
    if (c == BI_RGB || c == BI_BITFIELDS || c == BI_ALPHABITFIELDS) {
        if (h.pixelStart > fileSize || h.stride * h.height > fileSize - h.pixelStart)
            invalid();
    }
    return h;
}

// Row converters: `in` holds the row's bytes from its first pixel, `out` takes `n` pixels in
// the B, G, R, A memory order of Format_RGB32.
// On little-endian machines a 24-bit pixel's three bytes, loaded as one 32-bit number, are
// already B, G, R: each is loaded with the next pixel's first byte, which the alpha replaces.
// The last pixel is copied byte by byte, so nothing past the row is read. A byte-by-byte loop
// over all of them compiles to stores and loads of mixed widths that stall on each other.
void convert24(const uchar *in, uchar *out, qint64 n)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const qint64 last = n - 1;
    auto *pixels = reinterpret_cast<quint32 *>(out);
    for (qint64 x = 0; x < last; ++x) {
        quint32 v;
        std::memcpy(&v, in + 3 * x, 4);
        pixels[x] = v | 0xff000000u;
    }
    if (last >= 0)
        pixels[last] = rgb(in[3 * last + 2], in[3 * last + 1], in[3 * last]);
#else
    auto *pixels = reinterpret_cast<quint32 *>(out);
    for (qint64 x = 0; x < n; ++x)
        pixels[x] = rgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
#endif
}

void convert32(const uchar *in, uchar *out, qint64 n)
{
    auto *pixels = reinterpret_cast<quint32 *>(out);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (qint64 x = 0; x < n; ++x) {
        quint32 v;
        std::memcpy(&v, in + 4 * x, 4);
        pixels[x] = v | 0xff000000u;
    }
#else
    for (qint64 x = 0; x < n; ++x)
        pixels[x] = rgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
#endif
}

struct Masks
{
    Channel red, green, blue, alpha;
    bool hasAlpha;

    quint32 colour(quint32 p) const
    {
        return rgba(red.level(p), green.level(p), blue.level(p), hasAlpha ? alpha.level(p) : 255);
    }
};

void convertMasked16(const Masks &m, const uchar *in, quint32 *out, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        out[x] = m.colour(le16(in + 2 * x));
}

void convertMasked32(const Masks &m, const uchar *in, quint32 *out, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        out[x] = m.colour(le32(in + 4 * x));
}

void convert8(const quint32 *palette, const uchar *in, quint32 *out, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        out[x] = palette[in[x]];
}

void convert4(const quint32 *palette, const uchar *in, quint32 *out, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        out[x] = palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f];
}

void convert1(const quint32 *palette, const uchar *in, quint32 *out, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        out[x] = palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
}

Pixels newPicture(qint64 width, qint64 height, bool premultiplied)
{
    Pixels image = Pixels::allocate(int(width), int(height), premultiplied);
    if (image.isNull())
        invalid();   // out of memory: the limits keep this from happening otherwise
    return image;
}

// Turns a row of ARGB32 pixels into premultiplied ones, as Qt's conversion does.
void premultiplyRow(quint32 *pixels, qint64 n)
{
    for (qint64 x = 0; x < n; ++x)
        pixels[x] = premultipliedPixel(pixels[x]);
}

// The kept rows are read in blocks of whole file rows (at most kRowBlockBytes, at least one
// row), so a picture costs a few reads rather than one per row. When less than half of each row
// is kept, only the kept bytes of each row are read, one read a row, so that a narrow corner of
// a wide picture does not bring in the rest of its rows.
constexpr qint64 kRowBlockBytes = 64 * 1024;

Pixels decodeRows(const BitmapBytes &bytes, const Header &h, qint64 outWidth, qint64 outHeight)
{
    Pixels image = newPicture(outWidth, outHeight, h.alpha);
    const qint64 rowBytes = (outWidth * h.bits + 7) / 8;   // of the kept columns only
    const bool wholeRows = rowBytes * 2 >= h.stride;
    const qint64 rowsPerBlock = wholeRows ? std::max<qint64>(1, kRowBlockBytes / h.stride) : 1;
    const qint64 readStride = wholeRows ? h.stride : rowBytes;
    std::vector<uchar> block(static_cast<size_t>(readStride * std::min(rowsPerBlock, outHeight)));
    Masks masks;
    if (h.masked) {
        masks.red.setMask(h.masks[0]);
        masks.green.setMask(h.masks[1]);
        masks.blue.setMask(h.masks[2]);
        masks.alpha.setMask(h.masks[3]);
        masks.hasAlpha = h.alpha;
    }
    for (qint64 first = 0; first < outHeight; first += rowsPerBlock) {
        const qint64 count = std::min(rowsPerBlock, outHeight - first);
        // The block's rows lie one after another in the file: output rows first..first+count-1
        // are file rows first.. (top-down) or height-first-count..height-first-1 (bottom-up).
        const qint64 lowestFileRow = h.topDown ? first : h.height - first - count;
        const qint64 length = wholeRows ? (count - 1) * h.stride + rowBytes : rowBytes;
        if (!bytes.read(h.pixelStart + lowestFileRow * h.stride, reinterpret_cast<char *>(block.data()),
                        length))
            invalid();
        for (qint64 i = 0; i < count; ++i) {
            const qint64 y = first + i;
            const uchar *in = block.data() + (h.topDown ? i : count - 1 - i) * readStride;
            quint32 *pixels = image.row(int(y));
            auto *line = reinterpret_cast<uchar *>(pixels);
            if (h.masked) {
                if (h.bits == 16)
                    convertMasked16(masks, in, pixels, outWidth);
                else
                    convertMasked32(masks, in, pixels, outWidth);
                // Only a 32-bit picture has alpha.
                if (h.alpha)
                    premultiplyRow(pixels, outWidth);
                continue;
            }
            switch (h.bits) {
            case 24:
                convert24(in, line, outWidth);
                break;
            case 32:
                convert32(in, line, outWidth);
                break;
            case 8:
                convert8(h.palette, in, pixels, outWidth);
                break;
            case 4:
                convert4(h.palette, in, pixels, outWidth);
                break;
            default:
                convert1(h.palette, in, pixels, outWidth);
                break;
            }
        }
    }
    return image;
}

// The run-length data, read in pieces from the pixel start to the end of the file.
class RunReader
{
public:
    RunReader(const BitmapBytes &bytes, qint64 start)
        : mBytes(bytes), mNext(start), mEnd(bytes.size())
    {
    }

    // The next byte, or -1 at the end of the data.
    int next()
    {
        if (mAt == mLength && !refill())
            return -1;
        return mBuffer[mAt++];
    }

private:
    bool refill()
    {
        if (mNext >= mEnd)
            return false;
        const qint64 length = std::min<qint64>(sizeof mBuffer, mEnd - mNext);
        if (!mBytes.read(mNext, reinterpret_cast<char *>(mBuffer), length))
            return false;
        mNext += length;
        mAt = 0;
        mLength = length;
        return true;
    }

    const BitmapBytes &mBytes;
    qint64 mNext;
    qint64 mEnd;
    uchar mBuffer[4096];
    qint64 mAt = 0;
    qint64 mLength = 0;
};

Pixels decodeRuns(const BitmapBytes &bytes, const Header &h, qint64 outWidth, qint64 outHeight)
{
    Pixels image = newPicture(outWidth, outHeight, false);
    image.fill(black);
    const bool four = h.compression == BI_RLE4;
    RunReader in(bytes, h.pixelStart);

    qint64 x = 0;
    qint64 fileRow = 0;   // rows in the order the data gives them
    quint32 *line = nullptr;
    auto selectRow = [&] {
        const qint64 y = h.topDown ? fileRow : h.height - 1 - fileRow;
        line = y < outHeight ? image.row(int(y)) : nullptr;
    };
    selectRow();
    auto put = [&](int index) {
        if (line && x < outWidth)
            line[x] = h.palette[index];
        ++x;
    };

    for (;;) {
        const int count = in.next();
        const int code = in.next();
        if (count < 0 || code < 0)
            break;   // the data ends early
        if (count > 0) {
            if (fileRow >= h.height)
                break;
            // A run past the row's end keeps the pixels inside the row and ends the decoding.
            const qint64 n = std::min<qint64>(count, h.width - x);
            for (qint64 i = 0; i < n; ++i)
                put(four ? ((i & 1) ? code & 0x0f : code >> 4) : code);
            if (n < count)
                break;
            continue;
        }
        if (code == 0) {   // end of line
            x = 0;
            ++fileRow;
            if (h.topDown && fileRow >= outHeight)
                break;   // nothing below the kept rows can show
            selectRow();
            continue;
        }
        if (code == 1)   // end of bitmap
            break;
        if (code == 2) {   // delta: move right and up
            const int right = in.next();
            const int up = in.next();
            if (right < 0 || up < 0)
                break;
            x += right;
            fileRow += up;
            if (x > h.width || fileRow >= h.height || (h.topDown && fileRow >= outHeight))
                break;
            selectRow();
            continue;
        }
        // Absolute mode: `code` pixels given one by one, padded to a 16-bit boundary.
        if (fileRow >= h.height)
            break;
        const int bytesGiven = four ? (code + 1) / 2 : code;
        const qint64 n = std::min<qint64>(code, h.width - x);
        bool ended = false;
        int value = 0;
        for (qint64 i = 0; i < code && !ended; ++i) {
            if (!four || !(i & 1)) {
                value = in.next();
                if (value < 0) {
                    ended = true;
                    break;
                }
            }
            if (i < n)
                put(four ? ((i & 1) ? value & 0x0f : value >> 4) : value);
        }
        if (ended || n < code)
            break;
        if (bytesGiven & 1)
            in.next();
    }
    return image;
}

} // namespace

bool decodeBitmapPixels(const BitmapBytes &bytes, QSize keep, Pixels *out, QString *error)
{
    try {
        const Header h = readHeader(bytes);
        qint64 outWidth = h.width;
        qint64 outHeight = h.height;
        if (keep.isValid()) {
            outWidth = std::min<qint64>(outWidth, keep.width());
            outHeight = std::min<qint64>(outHeight, keep.height());
        }
        if (outWidth <= 0 || outHeight <= 0)
            *out = Pixels();
        else if (h.compression == BI_RLE8 || h.compression == BI_RLE4)
            *out = decodeRuns(bytes, h, outWidth, outHeight);
        else
            *out = decodeRows(bytes, h, outWidth, outHeight);
        return true;
    } catch (const Invalid &) {
        *out = Pixels();
        if (error)
            *error = QStringLiteral("Bitmap image is not valid");
        return false;
    }
}

} // namespace quadrivo
