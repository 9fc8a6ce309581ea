#pragma once

#include <QImage>
#include <QSize>

#include "pictures/bmpdecoder.h"
#include "pictures/pixels.h"

namespace quadrivo {

// The pixels of pixels.h and QImage share one memory layout: Format_RGB32 for opaque
// pixels, Format_ARGB32_Premultiplied for premultiplied ones.

// A QImage that adopts the buffer's block without a copy (and frees it when its last copy goes);
// a null image for a null buffer.
QImage imageOf(Pixels pixels);

// The pixels of an image of one of those two formats, as they lie in the image; `image` must
// outlive the view. The mutable one detaches the image first.
ConstPixelView pixelsOf(const QImage &image);
PixelView pixelsOf(QImage &image);

// The image in one of the two formats: as it is when it already is, else converted as QPainter
// converts a picture before drawing it (premultiplied when it has alpha).
QImage drawable(const QImage &image);

// The bitmap decoder (bmpdecoder.h: the forms read, the limits, the pixels of damaged files) as
// an image: Format_RGB32, or Format_ARGB32_Premultiplied where the file carries alpha, holding
// the decoded pixels without a copy. Throws PlatformError "Bitmap image is not valid" for a file
// that is not a whole, valid bitmap.
QImage decodeBitmap(const BitmapBytes &bytes, QSize keep = QSize());
// decodeBitmapPixelsShrunk() as an image: a large picture already at `to`, any other whole.
QImage decodeBitmapShrunk(const BitmapBytes &bytes, QSize to);

// The PNG file of the image. Throws PlatformError "PNG image could not be encoded".
QByteArray encodePng(const QImage &image);

} // namespace quadrivo
