#include "pictures/pixels.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>

// The BMP encoder's row packing has an SSSE3 form, chosen at run time, on x86 with GCC or clang.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QUADRIVO_PACK_SSSE3 1
#include <immintrin.h>
#else
#define QUADRIVO_PACK_SSSE3 0
#endif

#include "core/layouttext.h"

namespace quadrivo {

Pixels Pixels::allocate(int width, int height, bool premultiplied)
{
    Pixels p;
    if (width <= 0 || height <= 0)
        return p;
    p.mBits.reset(new (std::nothrow) quint32[size_t(width) * size_t(height)]);
    if (!p.mBits)
        return p;
    p.mWidth = width;
    p.mHeight = height;
    p.mPremultiplied = premultiplied;
    return p;
}

void Pixels::fill(quint32 pixel)
{
    std::fill_n(mBits.get(), size_t(mWidth) * size_t(mHeight), pixel);
}

quint32 *Pixels::release()
{
    mWidth = 0;
    mHeight = 0;
    return mBits.release();
}

void Pixels::freeBits(void *bits)
{
    delete[] static_cast<quint32 *>(bits);
}

quint32 premultipliedPixel(quint32 argb)
{
    const quint32 a = argb >> 24;
    return byteMul(argb & 0x00ffffffu, a) | (a << 24);
}

Pixels newWorkCanvasPixels()
{
    Pixels canvas = Pixels::allocate(kGridWidth, kGridHeight, false);
    if (!canvas.isNull())
        canvas.fill(kOpaqueWhite);
    return canvas;
}

namespace {

// Row `py` of the picture drawn at (x, y), onto its canvas row, clipped to the canvas sides.
void drawPictureRow(const PixelView &canvas, const ConstPixelView &picture, int x, int y, int py)
{
    const int left = std::max(0, -x);
    const int right = int(std::min<qint64>(picture.width, qint64(canvas.width) - x));
    if (left >= right)
        return;
    const int count = right - left;
    const quint32 *from = picture.row(py) + left;
    quint32 *to = canvas.row(py + y) + left + x;
    if (!picture.premultiplied) {
        std::memcpy(to, from, size_t(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const quint32 s = from[i];
        // The two common cases skip the arithmetic, which gives the same for them.
        if (s >= 0xff000000u)
            to[i] = s;
        else if (s != 0)
            to[i] = sourceOver(to[i], s);
    }
}

} // namespace

void drawPixels(const PixelView &canvas, const ConstPixelView &picture, int x, int y)
{
    if (canvas.isEmpty() || picture.isEmpty())
        return;
    // The rows of the picture that lie on the canvas.
    const int top = std::max(0, -y);
    const int bottom = int(std::min<qint64>(picture.height, qint64(canvas.height) - y));
    for (int py = top; py < bottom; ++py)
        drawPictureRow(canvas, picture, x, y, py);
}

namespace {

constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int pixelsPerMetre = 3780;

void put16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void put32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

// Pixels x.. of a row as B, G, R triplets, one pixel at a time.
void packPixels(const quint32 *pixel, char *out, int x, int width)
{
    for (; x < width; ++x) {
        const quint32 c = pixel[x];
        const uchar bgr[3] = {uchar(c), uchar(c >> 8), uchar(c >> 16)};
        std::memcpy(out + 3 * qsizetype(x), bgr, 3);
    }
}

#if QUADRIVO_PACK_SSSE3
// Four pixels at a time: one shuffle drops their fourth bytes, and the twelve bytes left are
// stored as eight and four, so nothing past them is written.
__attribute__((target("ssse3"))) void packRowSsse3(const quint32 *pixel, char *out, int width)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixel + x));
        const __m128i packed = _mm_shuffle_epi8(four, order);
        char *at = out + 3 * qsizetype(x);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(at), packed);
        const quint32 last = quint32(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
        std::memcpy(at + 8, &last, 4);
    }
    packPixels(pixel, out, x, width);
}

// Read once, at load time: the cpu model may not be set up yet, so it is asked for first.
const bool hasSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// One row of pixels as B, G, R triplets.
void packRow(const quint32 *pixel, char *out, int width)
{
#if QUADRIVO_PACK_SSSE3
    if (hasSsse3) {
        packRowSsse3(pixel, out, width);
        return;
    }
#endif
    packPixels(pixel, out, 0, width);
}

// The bitmap file of `pixels`; beforeRow(y) runs before row y is encoded, bottom row first.
template <typename BeforeRow>
QByteArray encodeBmp24Rows(const ConstPixelView &pixels, BeforeRow beforeRow)
{
    const int width = pixels.isEmpty() ? 0 : pixels.width;
    const int height = pixels.isEmpty() ? 0 : pixels.height;
    const qsizetype rowBytes = ((qsizetype(width) * 24 + 31) / 32) * 4;
    const qsizetype imageSize = rowBytes * height;
    const qsizetype pixelOffset = fileHeaderSize + infoHeaderSize;

    QByteArray bytes(pixelOffset + imageSize, Qt::Uninitialized);
    char *out = bytes.data();
    std::memset(out, 0, size_t(pixelOffset));

    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, quint32(bytes.size()));
    put32(out + 10, quint32(pixelOffset));

    char *info = out + fileHeaderSize;
    put32(info + 0, infoHeaderSize);
    put32(info + 4, quint32(width));
    put32(info + 8, quint32(height));
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, quint32(imageSize));
    put32(info + 24, pixelsPerMetre);
    put32(info + 28, pixelsPerMetre);

    char *row = out + pixelOffset;
    const qsizetype padding = rowBytes - 3 * qsizetype(width);
    for (int y = height - 1; y >= 0; --y) {
        beforeRow(y);
        packRow(pixels.row(y), row, width);
        std::memset(row + rowBytes - padding, 0, size_t(padding));
        row += rowBytes;
    }
    return bytes;
}

} // namespace

QByteArray encodeBmp24(const ConstPixelView &pixels)
{
    return encodeBmp24Rows(pixels, [](int) {});
}

void drawPictures(const PixelView &canvas, const std::vector<PlacedPicture> &pictures)
{
    for (const PlacedPicture &placed : pictures)
        drawPixels(canvas, placed.picture, placed.x, placed.y);
}

QByteArray drawAndEncodeBmp24(const PixelView &canvas, const std::vector<PlacedPicture> &pictures)
{
    if (canvas.isEmpty())
        return encodeBmp24(canvas);
    // Each canvas row gets its part of every picture, in order, then is encoded while it is still
    // in the cache: rows do not depend on each other, so this draws what drawPixels() draws.
    return encodeBmp24Rows(canvas, [&](int y) {
        for (const PlacedPicture &placed : pictures) {
            const qint64 py = qint64(y) - placed.y;
            if (!placed.picture.isEmpty() && py >= 0 && py < placed.picture.height)
                drawPictureRow(canvas, placed.picture, placed.x, placed.y, int(py));
        }
    });
}

} // namespace quadrivo
