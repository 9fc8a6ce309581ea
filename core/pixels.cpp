#include "core/pixels.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>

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

void drawPixels(const PixelView &canvas, const ConstPixelView &picture, int x, int y)
{
    if (canvas.isEmpty() || picture.isEmpty())
        return;
    // The part of the picture that lies on the canvas, in the picture's own coordinates.
    const int left = std::max(0, -x);
    const int top = std::max(0, -y);
    const int right = int(std::min<qint64>(picture.width, qint64(canvas.width) - x));
    const int bottom = int(std::min<qint64>(picture.height, qint64(canvas.height) - y));
    if (left >= right || top >= bottom)
        return;
    const int count = right - left;
    for (int py = top; py < bottom; ++py) {
        const quint32 *from = picture.row(py) + left;
        quint32 *to = canvas.row(py + y) + left + x;
        if (!picture.premultiplied) {
            std::memcpy(to, from, size_t(count) * 4);
            continue;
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

// One row of pixels as B, G, R triplets.
void packRow(const quint32 *pixel, char *out, int width)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The first three bytes of each pixel in memory are already B, G, R: each pixel is copied
    // whole and its fourth byte is overwritten by the next one. The last is copied as three
    // bytes, so nothing is written past the row.
    for (int x = 0; x + 1 < width; ++x)
        std::memcpy(out + 3 * qsizetype(x), pixel + x, 4);
    std::memcpy(out + 3 * qsizetype(width - 1), pixel + width - 1, 3);
#else
    for (int x = 0; x < width; ++x) {
        const quint32 c = pixel[x];
        const uchar bgr[3] = {uchar(c), uchar(c >> 8), uchar(c >> 16)};
        std::memcpy(out + 3 * qsizetype(x), bgr, 3);
    }
#endif
}

} // namespace

QByteArray encodeBmp24(const ConstPixelView &pixels)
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
        packRow(pixels.row(y), row, width);
        std::memset(row + rowBytes - padding, 0, size_t(padding));
        row += rowBytes;
    }
    return bytes;
}

} // namespace quadrivo
