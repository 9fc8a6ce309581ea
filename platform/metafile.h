#pragma once

#include <QByteArray>
#include <QImage>

namespace quadrivo {

// Renders an enhanced metafile (enhanced = true, an .emf file) or a Windows metafile (.wmf) at
// its natural size: EMF's rclFrame (0.01 mm; rclBounds in pixels when the frame is empty), a
// placeable WMF's bounding box and units per inch, at 96 pixels per inch. A WMF without the
// placeable header states no size; it is drawn at the size the library gives at 96 pixels per inch.
//
// A metafile is a list of drawing commands with no background of its own: the areas it does not
// paint stay transparent, so a picture box shows its own background there as it does behind an
// icon's transparent pixels. The result is Format_ARGB32_Premultiplied, or Format_RGB32 when every
// pixel is painted.
//
// The file is treated as hostile: the headers and every record's size are checked here before
// the converting libraries see the bytes, counts and offsets inside the records are checked
// against the record, and the libraries read from a copy in memory with its length. Files over
// 64 MiB, pictures over 4096 by 4096 pixels, an empty frame and anything the checks or the
// libraries refuse throw PlatformError "Metafile image is not valid".
QImage renderMetafile(const QByteArray &fileBytes, bool enhanced);

} // namespace quadrivo
