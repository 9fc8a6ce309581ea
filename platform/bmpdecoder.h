#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <utility>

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

// Decodes a Windows bitmap file. The result is Format_RGB32, or Format_ARGB32_Premultiplied
// where the file carries alpha; only the top-left `keep` pixels are kept (an invalid size keeps
// the whole picture). Throws PlatformError "Bitmap image is not valid" for a file that is not a
// whole, valid bitmap.
QImage decodeBitmap(const BitmapBytes &bytes, QSize keep = QSize());

} // namespace quadrivo
