#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace quadrivo {

// Pixels as Qt's 32-bit image formats hold them: one 32-bit number 0xAARRGGBB a pixel (so the
// bytes in memory are B, G, R, A on a little-endian machine), rows one after another, top row
// first. An opaque picture (Format_RGB32) has alpha 0xff everywhere and its alpha is never read;
// a premultiplied one (Format_ARGB32_Premultiplied) has each colour already multiplied by alpha.
//
// A view does not own its pixels: it wraps a Pixels buffer or the bits of a QImage.
struct ConstPixelView
{
    const quint32 *bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;   // pixels from the start of one row to the next
    bool premultiplied = false;

    const quint32 *row(int y) const { return bits + qsizetype(y) * stride; }
    bool isEmpty() const { return !bits || width <= 0 || height <= 0; }
};

struct PixelView
{
    quint32 *bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
    bool premultiplied = false;

    quint32 *row(int y) const { return bits + qsizetype(y) * stride; }
    bool isEmpty() const { return !bits || width <= 0 || height <= 0; }
    operator ConstPixelView() const { return {bits, width, height, stride, premultiplied}; }
};

// A picture's own pixel block: width x height pixels with no padding between rows. Move-only.
// A null buffer (no pixels) is the empty picture.
class Pixels
{
public:
    Pixels() = default;

    // Uninitialised pixels; a null buffer when the size is not positive or the memory cannot be
    // had (the decoder's limits keep the latter from happening).
    static Pixels allocate(int width, int height, bool premultiplied);

    bool isNull() const { return !mBits; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool premultiplied() const { return mPremultiplied; }

    quint32 *row(int y) { return mBits.get() + qsizetype(y) * mWidth; }
    const quint32 *row(int y) const { return mBits.get() + qsizetype(y) * mWidth; }
    PixelView view() { return {mBits.get(), mWidth, mHeight, mWidth, mPremultiplied}; }
    ConstPixelView view() const { return {mBits.get(), mWidth, mHeight, mWidth, mPremultiplied}; }

    void fill(quint32 pixel);

    // Hands the block over (to a QImage that adopts it without a copy); it is given back with
    // freeBits(). The buffer is null afterwards.
    quint32 *release();
    static void freeBits(void *bits);

private:
    std::unique_ptr<quint32[]> mBits;
    int mWidth = 0;
    int mHeight = 0;
    bool mPremultiplied = false;
};

inline constexpr quint32 kOpaqueWhite = 0xffffffffu;
inline constexpr quint32 kOpaqueBlack = 0xff000000u;

// An ARGB32 pixel (colour not multiplied by alpha) in premultiplied form, rounded as Qt's
// conversion to Format_ARGB32_Premultiplied rounds it.
quint32 premultipliedPixel(quint32 argb);

// Each channel of `pixel` times a / 255, rounded as Qt's painter does (its BYTE_MUL).
inline quint32 byteMul(quint32 pixel, quint32 a)
{
    quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return quint32(t) | quint32(t >> 24);
}

// Source over destination for one premultiplied source pixel: d = s + d * (255 - alpha(s)) / 255,
// exactly as QPainter's SourceOver gives it.
inline quint32 sourceOver(quint32 destination, quint32 source)
{
    return source + byteMul(destination, 255 - (source >> 24));
}

// The 512 by 384 work canvas in its first state: opaque white.
Pixels newWorkCanvasPixels();

// Draws `picture` with its top-left corner at (x, y) of `canvas`, clipped to the canvas, with
// SourceOver as QPainter::drawImage draws it on an opaque or premultiplied canvas: an opaque
// picture replaces what is below, a premultiplied one is blended over it.
void drawPixels(const PixelView &canvas, const ConstPixelView &picture, int x, int y);

// The Windows bitmap file of opaque pixels: "BM", 40-byte information header, no compression,
// 24 bits per pixel, bottom-up rows padded to 4 bytes, 3780 pixels per metre both ways (96 dpi)
// so that the same picture always gives the same bytes. Alpha is not written.
QByteArray encodeBmp24(const ConstPixelView &pixels);

// A picture and where its top-left corner goes on the canvas.
struct PlacedPicture
{
    ConstPixelView picture;
    int x = 0;
    int y = 0;
};

// drawPixels() of each picture in order.
void drawPictures(const PixelView &canvas, const std::vector<PlacedPicture> &pictures);

// drawPictures(), then encodeBmp24() of the canvas, in one pass over it:
// each row is drawn and encoded in turn, while it is in the cache. The canvas is left drawn.
QByteArray drawAndEncodeBmp24(const PixelView &canvas, const std::vector<PlacedPicture> &pictures);

} // namespace quadrivo
