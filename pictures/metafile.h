#pragma once

#include <QByteArray>
#include <QImage>

namespace quadrivo {

// Renders an enhanced metafile (enhanced = true, an .emf file) or a Windows metafile (.wmf) at
// its natural size: EMF's rclFrame (0.01 mm; rclBounds in pixels when the frame is empty), a
// placeable WMF's bounding box and units per inch, at 96 pixels per inch. A WMF without the
// placeable header states no size; it is drawn at the size the library gives at 96 pixels per inch.
//
// What the drawing does not paint is white, the page a metafile is drawn on, and the result is
// Format_RGB32 like a bitmap. White rather than transparent because libwmf's raster device (used
// for WMF, see metafile.cpp) starts from a white page, and both kinds should look alike.
// EMF is converted to SVG by libemf2svg (EMF+ records ignored: writers put GDI records beside
// them) and drawn with Qt's SVG renderer.
//
// The file is treated as hostile: the headers and every record's size are checked before the
// converting libraries see the bytes, counts and offsets inside the records are checked against
// the record, what the records ask of the libraries is bounded (metafilecheck.h), the libraries
// read from a copy in memory with its length, and the SVG made from an EMF is checked before Qt
// reads it. Files over 64 MiB, pictures over 4096 by 4096 pixels, an empty frame and anything the
// checks or the libraries refuse throw PlatformError "Metafile image is not valid".
QImage renderMetafile(const QByteArray &fileBytes, bool enhanced);

} // namespace quadrivo
