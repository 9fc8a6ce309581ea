/*
 * Decodes into a local pixel buffer and, once the check has passed, moves that buffer into the
 * returned image.
 */
#include "platform/bmpdecoder.h"

#include <utility>

#include "platform/error.h"
#include "platform/pixelimage.h"

namespace quadrivo {

QImage decodeBitmap(const BitmapBytes &bytes, QSize keep)
{
    Pixels pixels;
    QString error;
    check(decodeBitmapPixels(bytes, keep, &pixels, &error), error);
    return imageOf(std::move(pixels));
}

} // namespace quadrivo
