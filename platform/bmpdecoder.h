#pragma once

#include <QImage>
#include <QSize>

#include "core/bmpdecoder.h"

namespace quadrivo {

// The core's bitmap decoder (core/bmpdecoder.h: the forms read, the limits, the pixels of damaged
// files) as an image: Format_RGB32, or Format_ARGB32_Premultiplied where the file carries alpha,
// holding the decoded pixels without a copy. Throws PlatformError "Bitmap image is not valid"
// for a file that is not a whole, valid bitmap.
QImage decodeBitmap(const BitmapBytes &bytes, QSize keep = QSize());

} // namespace quadrivo
