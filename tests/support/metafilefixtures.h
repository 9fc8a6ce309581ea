#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>

#include <initializer_list>

namespace testsupport {

// Metafiles built record by record from the formats' layouts, for loader tests that must not
// depend on any program's output. Both draw one rectangle filled with a solid brush and no
// outline (null pen) on an otherwise unpainted picture.
struct MetafileDrawing
{
    QSize pixels;    // the picture's size at 96 pixels per inch
    QRect rect;      // the filled rectangle, in pixels
    QColor colour;   // its brush
    QPoint origin;   // the logical coordinates of the picture's top-left corner
};

// An enhanced metafile: EMR_HEADER whose rclBounds is the picture in pixels (from origin) and
// whose rclFrame is the same area in 0.01 mm at 96 pixels per inch, then the brush, the null pen, the
// rectangle and EMR_EOF. MM_TEXT mapping, so a logical unit is a pixel.
QByteArray emfDrawing(const MetafileDrawing &drawing);

// A Windows metafile with the placeable header (bounding box in pixels from origin, 96 units per
// inch) or, when placeable is false, only the standard header. The window origin and extent are
// set to the picture, then the brush, the null pen and META_RECTANGLE, then META_EOF.
QByteArray wmfDrawing(const MetafileDrawing &drawing, bool placeable = true);

// The pieces the drawings are made of, for tests that write other records.
// COLORREF: 0x00BBGGRR, the same in both formats.
quint32 colorRef(const QColor &c);
// EMF records: type, size in bytes, then 32-bit fields.
QByteArray emfRecord(quint32 type, std::initializer_list<quint32> fields);
// WMF records: size in 16-bit words, function, then 16-bit parameters.
QByteArray wmfRecord(quint16 function, std::initializer_list<quint16> params);
// EMR_HEADER (rclBounds the picture in pixels from `origin`, rclFrame the same in 0.01 mm at 96
// pixels per inch, nBytes and nRecords counted) before the records of `body`, EMR_EOF included.
QByteArray emfFile(QSize pixels, QPoint origin, const QByteArray &body, quint16 handles);
// The WMF header (with the placeable one, bounding box from `origin`, 96 units per inch) before
// `records`, META_EOF included.
QByteArray wmfFile(QSize pixels, QPoint origin, const QByteArray &records, quint16 objects,
                   bool placeable = true);

// Byte offsets of header fields, for tests that damage a valid file.
namespace emfoffsets {
constexpr int boundsRight = 16;
constexpr int boundsBottom = 20;
constexpr int frameRight = 32;
constexpr int frameBottom = 36;
constexpr int signature = 40;
constexpr int nBytes = 48;
} // namespace emfoffsets

namespace wmfoffsets {
constexpr int key = 0;
constexpr int right = 10;     // the placeable bounding box's right and bottom
constexpr int bottom = 12;
constexpr int inch = 14;
constexpr int checksum = 20;
constexpr int headerType = 22; // the standard header after the placeable one
constexpr int headerSize = 24;
} // namespace wmfoffsets

// Recomputes the placeable header's checksum after its fields were changed.
void fixWmfChecksum(QByteArray &wmf);

} // namespace testsupport
