#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <utility>

#include "pictures/pixels.h"

namespace quadrivo {

// Where the bytes of a bitmap file come from: the whole file in memory, or read on demand from
// an open file, so that a picture of which only a corner can show costs only that corner.
class BitmapBytes
{
public:
    virtual ~BitmapBytes() = default;
    virtual qint64 size() const = 0;
    // Copies `length` bytes at `offset` into `into`; false when they cannot all be read.
    virtual bool read(qint64 offset, char *into, qint64 length) const = 0;
};

class MemoryBitmapBytes : public BitmapBytes
{
public:
    explicit MemoryBitmapBytes(QByteArray data) : mData(std::move(data)) {}
    qint64 size() const override { return mData.size(); }
    bool read(qint64 offset, char *into, qint64 length) const override;

private:
    QByteArray mData;
};

// Decodes a Windows bitmap file into opaque pixels (Format_RGB32), or premultiplied ones
// (Format_ARGB32_Premultiplied) where the file carries alpha; only the top-left `keep` pixels
// are kept (an invalid size keeps the whole picture; a keep of no pixels gives a null buffer).
// For a file that is not a whole, valid bitmap it returns false and sets *error to
// "Bitmap image is not valid".
//
// Forms read: the 12-byte core header (16-bit sizes, 3-byte palette entries); the 40-byte
// header, followed by three colour masks for BI_BITFIELDS or four for BI_ALPHABITFIELDS; the
// 52-, 56-, 108- and 124-byte headers, which carry the masks inside (56 and up with an alpha
// mask); the 64-byte header is read as its first 40 bytes. Depths 1, 4 and 8 with a palette
// (uncompressed, RLE8 for 8 and RLE4 for 4 bits), 16 (5-5-5 unless masked), 24 (no masks) and
// 32 (8-8-8 unless masked), bottom-up or top-down. A 32-bit picture whose alpha mask is not zero
// (bit fields, or the alpha mask of a 108- or 124-byte header) keeps its alpha. Masked channels
// of fewer than 8 bits are scaled by 256 / 2^bits as Qt's reader does (5-bit 31 gives 248);
// wider ones keep their top 8 bits.
// Palette indices past the palette's end are black.
//
// Refused: any other header size, depth or compression, planes other than 1, a palette of more
// than 256 colours, a width or height of zero, and a picture for which width x height x 4 bytes
// (the 32-bit picture Qt's reader would allocate for it) exceeds 128 MiB, whatever `keep` is, so
// a picture is accepted or refused the same whatever part of it is kept. An uncompressed file
// must hold every row it claims. With these limits the decoder allocates the kept picture, a
// block of the file's rows of at most 64 KiB (or one row, when a row is larger) and fixed
// buffers of a few kilobytes, no more. The rows are read in such blocks; when less than half
// of each row is kept, only the kept bytes of each row are read.
//
// Run-length data is read from the start whatever is kept. Pixels it never writes (data that
// ends early, delta skips, a file that holds only the end-of-bitmap code) are black, 0xff000000.
// A run that goes past the end of its row writes the pixels inside the row and ends the
// decoding; so do a delta that moves past the right edge or the last row, and a run on a row
// past the last. The rest stays black, so a damaged file always decodes to the same pixels.
bool decodeBitmapPixels(const BitmapBytes &bytes, QSize keep, Pixels *out, QString *error);

// Decodes a bitmap that is shown scaled to `to` (a palette slot). An uncompressed picture more
// than twice as large as `to` both ways (and at least 16 rows high) is shrunk to `to` while its
// rows are read: each pixel is the mean of the area of the picture it covers, so that the cost is
// about that of reading the file and the memory that of the result and a few rows. Any other
// picture (run-length data, one at most twice as large, one to be enlarged) is decoded whole, as
// decodeBitmapPixels() does, for the caller to scale. The same files are refused, with the same
// message.
bool decodeBitmapPixelsShrunk(const BitmapBytes &bytes, QSize to, Pixels *out, QString *error);

} // namespace quadrivo
