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

Masks masksOf(const Header &h)
{
    Masks masks;
    masks.hasAlpha = h.alpha;
    if (h.masked) {
        masks.red.setMask(h.masks[0]);
        masks.green.setMask(h.masks[1]);
        masks.blue.setMask(h.masks[2]);
        masks.alpha.setMask(h.masks[3]);
    }
    return masks;
}

// The first `n` pixels of a file row (`in`, from its first pixel) as Format_RGB32 pixels, or
// premultiplied ones where the picture has alpha.
void convertRow(const Header &h, const Masks &masks, const uchar *in, quint32 *pixels, qint64 n)
{
    if (h.masked) {
        if (h.bits == 16)
            convertMasked16(masks, in, pixels, n);
        else
            convertMasked32(masks, in, pixels, n);
        // Only a 32-bit picture has alpha.
        if (h.alpha)
            premultiplyRow(pixels, n);
        return;
    }
    switch (h.bits) {
    case 24:
        convert24(in, reinterpret_cast<uchar *>(pixels), n);
        break;
    case 32:
        convert32(in, reinterpret_cast<uchar *>(pixels), n);
        break;
    case 8:
        convert8(h.palette, in, pixels, n);
        break;
    case 4:
        convert4(h.palette, in, pixels, n);
        break;
    default:
        convert1(h.palette, in, pixels, n);
        break;
    }
}

// The kept rows are read in blocks of whole file rows (at most kRowBlockBytes, at least one
// row), so a picture costs a few reads rather than one per row. When less than half of each row
// is kept, only the kept bytes of each row are read, one read a row, so that a narrow corner of
// a wide picture does not bring in the rest of its rows.
constexpr qint64 kRowBlockBytes = 64 * 1024;

// Calls rowRead(y, in) for the output rows 0..outHeight-1 in order, top first, `in` holding the
// file's bytes of row y from its first pixel, at least those of its first `outWidth` pixels.
template <typename RowRead>
void forEachRow(const BitmapBytes &bytes, const Header &h, qint64 outWidth, qint64 outHeight,
                RowRead rowRead)
{
    const qint64 rowBytes = (outWidth * h.bits + 7) / 8;   // of the kept columns only
    const bool wholeRows = rowBytes * 2 >= h.stride;
    const qint64 rowsPerBlock = wholeRows ? std::max<qint64>(1, kRowBlockBytes / h.stride) : 1;
    const qint64 readStride = wholeRows ? h.stride : rowBytes;
    std::vector<uchar> block(static_cast<size_t>(readStride * std::min(rowsPerBlock, outHeight)));
    for (qint64 first = 0; first < outHeight; first += rowsPerBlock) {
        const qint64 count = std::min(rowsPerBlock, outHeight - first);
        // The block's rows lie one after another in the file: output rows first..first+count-1
        // are file rows first.. (top-down) or height-first-count..height-first-1 (bottom-up).
        const qint64 lowestFileRow = h.topDown ? first : h.height - first - count;
        const qint64 length = wholeRows ? (count - 1) * h.stride + rowBytes : rowBytes;
        if (!bytes.read(h.pixelStart + lowestFileRow * h.stride, reinterpret_cast<char *>(block.data()),
                        length))
            invalid();
        for (qint64 i = 0; i < count; ++i)
            rowRead(first + i, block.data() + (h.topDown ? i : count - 1 - i) * readStride);
    }
}

Pixels decodeRows(const BitmapBytes &bytes, const Header &h, qint64 outWidth, qint64 outHeight)
{
    Pixels image = newPicture(outWidth, outHeight, h.alpha);
    const Masks masks = masksOf(h);
    forEachRow(bytes, h, outWidth, outHeight, [&](qint64 y, const uchar *in) {
        convertRow(h, masks, in, image.row(int(y)), outWidth);
    });
    return image;
}

// sums[i] += bytes[i]: the loop every byte of a shrunk picture goes through. On x86-64 it is
// also compiled for AVX2, chosen at run time where the processor has it: that widens and adds
// twice the bytes an instruction that the baseline's SSE2 does.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__GLIBC__)   // the choice is an ifunc
__attribute__((target_clones("avx2", "default")))
#endif
void addBytes(quint16 *__restrict sums, const uchar *__restrict bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        sums[i] = quint16(sums[i] + bytes[i]);
}

// Averages the rows of a picture, given top first, into a smaller picture: each result pixel is
// the mean of the source area it covers, a box filter with exact area weights (a source row or
// column that straddles two result pixels counts in both, in proportion), rounded to nearest.
// A row is `channels` bytes a pixel: 3 for a 24-bit file's B, G, R bytes, 4 for pixels of the
// Format_RGB32 layout (each byte averaged alone, alpha too, which keeps premultiplied pixels
// premultiplied).
//
// In units where a source row is `toHeight` high and a result row `height`, source row r spans
// [r * toHeight, (r + 1) * toHeight) and result row y spans [y * height, (y + 1) * height); the
// same holds for columns. Full rows are added as they are into a row of 16-bit sums, carried into
// a row of 32-bit sums every 257 rows (255 x 257 fits 16 bits; the 32-bit sums hold at most
// 255 x height, less than 2^32 under the decoder's size limit: a shrunk picture is at least 3
// pixels wide, so at most 2^25 / 3 rows high). A row across the boundary of two result rows is
// kept to count in both with its two weights. When a result row is done, each of its pixels is
// the 64-bit sum of its columns of the full rows (weighted by toHeight) and of the two boundary
// rows (by their parts), full columns weighted by toWidth and the two at its edges by their
// parts: at most 255 x width x height, divided by width x height.
class Shrinker
{
public:
    Shrinker(qint64 width, qint64 height, QSize to, int channels, bool premultiplied)
        : mWidth(width), mHeight(height), mToWidth(to.width()), mToHeight(to.height()),
          mChannels(channels), mRowSums(size_t(width * channels), 0), mSums(size_t(width * channels), 0),
          mPixelSums(size_t(to.width()) * size_t(channels)), mStraddling(size_t(width * channels)),
          mSpans(size_t(to.width()))
    {
        mResult = newPicture(mToWidth, mToHeight, premultiplied);
        for (qint64 x = 0; x < mToWidth; ++x) {
            const qint64 low = x * mWidth;
            const qint64 high = low + mWidth;
            Span &span = mSpans[size_t(x)];
            span.first = low / mToWidth;
            span.last = (high - 1) / mToWidth;
            span.firstWeight = std::min(high, (span.first + 1) * mToWidth) - low;
            span.lastWeight = high - span.last * mToWidth;
        }
    }

    void addRow(const uchar *row)
    {
        const qint64 start = mRow * mToHeight;
        const qint64 end = start + mToHeight;
        const qint64 boundary = (mY + 1) * mHeight;
        ++mRow;
        if (end <= boundary) {
            addRowSums(row);
            if (end == boundary)
                finishRow(nullptr, 0, 0);
            return;
        }
        finishRow(row, boundary - start, end - boundary);
    }

    Pixels take() { return std::move(mResult); }

private:
    struct Span   // the source columns of a result column
    {
        qint64 first, last;
        qint64 firstWeight, lastWeight;   // their parts in it; the columns between count whole
    };

    void addRowSums(const uchar *row)
    {
        addBytes(mRowSums.data(), row, mRowSums.size());
        if (++mRowsSummed == 257)
            carry();
    }

    void carry()
    {
        quint32 *__restrict sums = mSums.data();
        quint16 *__restrict rowSums = mRowSums.data();
        const size_t n = mSums.size();
        for (size_t i = 0; i < n; ++i) {
            sums[i] += rowSums[i];
            rowSums[i] = 0;
        }
        mRowsSummed = 0;
        mCarried = true;
    }

    // Adds weight x (each result pixel's columns of `row`, weighted) to mPixelSums, `C` channels
    // a pixel.
    template <int C, typename T>
    void addColumns(const T *row, quint64 weight)
    {
        const quint64 whole = quint64(mToWidth);
        quint64 *out = mPixelSums.data();
        for (const Span &span : mSpans) {
            quint64 inner[C] = {};
            for (qint64 i = span.first + 1; i < span.last; ++i)
                for (int k = 0; k < C; ++k)
                    inner[k] += row[i * C + k];
            for (int k = 0; k < C; ++k)
                out[k] += weight * (whole * inner[k] + quint64(span.firstWeight) * row[span.first * C + k]
                                    + quint64(span.lastWeight) * row[span.last * C + k]);
            out += C;
        }
    }

    template <typename T>
    void addColumns(const T *row, quint64 weight)
    {
        if (mChannels == 3)
            addColumns<3>(row, weight);
        else
            addColumns<4>(row, weight);
    }

    // Result row mY from the sums of its full rows, the row kept from the boundary above it
    // and `across`, the row across its lower boundary, `acrossHere` of which lies in it; that row
    // is kept for the next result row with the rest of its weight.
    void finishRow(const uchar *across, qint64 acrossHere, qint64 acrossNext)
    {
        std::fill(mPixelSums.begin(), mPixelSums.end(), 0);
        if (mCarried) {   // 257 full rows or more: the sums are in both rows
            carry();
            addColumns(mSums.data(), quint64(mToHeight));
            std::fill(mSums.begin(), mSums.end(), 0);
            mCarried = false;
        } else {
            addColumns(mRowSums.data(), quint64(mToHeight));
            std::fill(mRowSums.begin(), mRowSums.end(), 0);
            mRowsSummed = 0;
        }
        if (mStraddlingWeight)
            addColumns(mStraddling.data(), quint64(mStraddlingWeight));
        if (acrossHere)
            addColumns(across, quint64(acrossHere));

        // Rounded to nearest; the quotient, at most 255, found through a floating-point
        // reciprocal and made exact.
        const quint64 divisor = quint64(mWidth) * quint64(mHeight);
        const double reciprocal = 1.0 / double(divisor);
        const int c = mChannels;
        const quint64 *sums = mPixelSums.data();
        quint32 *out = mResult.row(int(mY));
        for (qint64 x = 0; x < mToWidth; ++x, sums += c) {
            uchar level[4] = {0, 0, 0, 0xff};
            for (int k = 0; k < c; ++k) {
                const quint64 n = sums[k] + divisor / 2;
                quint64 q = quint64(double(n) * reciprocal);
                if (q * divisor > n)
                    --q;
                else if ((q + 1) * divisor <= n)
                    ++q;
                level[k] = uchar(q);
            }
            if (c == 3) {
                out[x] = rgb(level[2], level[1], level[0]);
            } else {
                std::memcpy(&out[x], level, 4);
                if (!mResult.premultiplied())
                    out[x] |= 0xff000000u;
            }
        }
        mStraddlingWeight = acrossNext;
        if (acrossNext)
            std::memcpy(mStraddling.data(), across, mStraddling.size());
        ++mY;
    }

    const qint64 mWidth, mHeight;
    const qint64 mToWidth, mToHeight;
    const int mChannels;
    std::vector<quint16> mRowSums;
    int mRowsSummed = 0;
    std::vector<quint32> mSums;   // zero until a carry
    bool mCarried = false;
    std::vector<quint64> mPixelSums;   // the weighted sums of the result row's pixels
    std::vector<uchar> mStraddling;
    qint64 mStraddlingWeight = 0;
    std::vector<Span> mSpans;
    qint64 mRow = 0;   // source rows added
    qint64 mY = 0;     // result rows finished
    Pixels mResult;
};

// Whether a picture is shrunk to `to` as it is decoded: an uncompressed one more than twice as
// large both ways, with at least 16 rows, so that the sums and rows the shrinking keeps (about
// 50 bytes a column) take less than the whole picture would. Any other is decoded whole.
bool shrinksWhileDecoding(const Header &h, QSize to)
{
    return h.compression != BI_RLE8 && h.compression != BI_RLE4 && to.width() > 0 && to.height() > 0
           && h.width > 2 * qint64(to.width()) && h.height > 2 * qint64(to.height()) && h.height >= 16;
}

Pixels shrinkRows(const BitmapBytes &bytes, const Header &h, QSize to)
{
    // A 24-bit row's bytes, and on little-endian machines a plain 32-bit row's (B, G, R and an
    // unused byte, as Format_RGB32 lays them out), are averaged straight from the file; other
    // rows are converted first.
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    const bool raw = !h.masked && (h.bits == 24 || (h.bits == 32 && littleEndian));
    Shrinker shrinker(h.width, h.height, to, h.bits == 24 && raw ? 3 : 4, h.alpha);
    const Masks masks = masksOf(h);
    std::vector<quint32> converted(raw ? 0 : size_t(h.width));
    forEachRow(bytes, h, h.width, h.height, [&](qint64, const uchar *in) {
        if (raw) {
            shrinker.addRow(in);
            return;
        }
        convertRow(h, masks, in, converted.data(), h.width);
        shrinker.addRow(reinterpret_cast<const uchar *>(converted.data()));
    });
    return shrinker.take();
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

// The top-left outWidth x outHeight pixels.
Pixels decodeCorner(const BitmapBytes &bytes, const Header &h, qint64 outWidth, qint64 outHeight)
{
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4)
        return decodeRuns(bytes, h, outWidth, outHeight);
    return decodeRows(bytes, h, outWidth, outHeight);
}

// The header read and `decode(header)` run, with the one message every refused file gets.
template <typename Decode>
bool decoded(const BitmapBytes &bytes, Pixels *out, QString *error, Decode decode)
{
    try {
        *out = decode(readHeader(bytes));
        return true;
    } catch (const Invalid &) {
        *out = Pixels();
        if (error)
            *error = QStringLiteral("Bitmap image is not valid");
        return false;
    }
}

} // namespace

bool decodeBitmapPixels(const BitmapBytes &bytes, QSize keep, Pixels *out, QString *error)
{
    return decoded(bytes, out, error, [&](const Header &h) {
        qint64 outWidth = h.width;
        qint64 outHeight = h.height;
        if (keep.isValid()) {
            outWidth = std::min<qint64>(outWidth, keep.width());
            outHeight = std::min<qint64>(outHeight, keep.height());
        }
        if (outWidth <= 0 || outHeight <= 0)
            return Pixels();
        return decodeCorner(bytes, h, outWidth, outHeight);
    });
}

bool decodeBitmapPixelsShrunk(const BitmapBytes &bytes, QSize to, Pixels *out, QString *error)
{
    return decoded(bytes, out, error, [&](const Header &h) {
        if (shrinksWhileDecoding(h, to))
            return shrinkRows(bytes, h, to);
        return decodeCorner(bytes, h, h.width, h.height);
    });
}

} // namespace quadrivo
