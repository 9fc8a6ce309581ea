/*
 * Carries pixels between Pixels buffers and QImage, and encodes images as PNG. The decoders fill a
 * Pixels, whose block imageOf() hands to a QImage; pixelsOf() gives views back into an image,
 * which must first be in a format drawable() returns. Failed decoding or encoding leaves through
 * check() or raise().
 */
#include "pictures/pixelimage.h"

#include <QBuffer>

#include <utility>

#include "pictures/error.h"

namespace quadrivo {

QImage imageOf(Pixels pixels)
{
    if (pixels.isNull())
        return QImage();
    // Read before release(), which sets the buffer's width and height to 0.
    const int width = pixels.width();
    const int height = pixels.height();
    const QImage::Format format = pixels.premultiplied() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32;
    quint32 *bits = pixels.release();
    // Rows lie end to end, so a row 3 pixels wide takes 12 bytes. freeBits() matches the array new
    // of Pixels::allocate().
    QImage image(reinterpret_cast<uchar *>(bits), width, height, qsizetype(width) * 4, format,
                 &Pixels::freeBits, bits);
    if (image.isNull())
        Pixels::freeBits(bits);   // QImage refused the block and does not own it
    return image;
}

ConstPixelView pixelsOf(const QImage &image)
{
    Q_ASSERT(image.isNull() || image.format() == QImage::Format_RGB32
             || image.format() == QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // The stride is counted in pixels: 2048 bytes a line give 512.
    return {reinterpret_cast<const quint32 *>(image.constBits()), image.width(), image.height(),
            image.bytesPerLine() / 4, image.format() == QImage::Format_ARGB32_Premultiplied};
}

PixelView pixelsOf(QImage &image)
{
    Q_ASSERT(image.isNull() || image.format() == QImage::Format_RGB32
             || image.format() == QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // bits() comes first: detaching a shared image copies its pixels, and the stride must be that
    // of the copy.
    return {reinterpret_cast<quint32 *>(image.bits()), image.width(), image.height(),
            image.bytesPerLine() / 4, image.format() == QImage::Format_ARGB32_Premultiplied};
}

QImage drawable(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage decodeBitmap(const BitmapBytes &bytes, QSize keep)
{
    Pixels pixels;
    QString error;
    check(decodeBitmapPixels(bytes, keep, &pixels, &error), error);
    return imageOf(std::move(pixels));
}

QImage decodeBitmapShrunk(const BitmapBytes &bytes, QSize to)
{
    Pixels pixels;
    QString error;
    check(decodeBitmapPixelsShrunk(bytes, to, &pixels, &error), error);
    return imageOf(std::move(pixels));
}

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Writes go straight into `bytes`, which holds the whole file once save() succeeds.
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        raise(QStringLiteral("PNG image could not be encoded"));
    return bytes;
}

} // namespace quadrivo
