#pragma once

#include <QtEndian>

#include <algorithm>

#include "pictures/metafilecheck.h"

// What the EMF and the WMF checks share: the checked reader of a record's bytes, the budget of
// what a file asks of the libraries, and the check of the bitmaps both formats embed.
namespace quadrivo::metafilecheck {

namespace limits = metafilelimits;

constexpr int maxSide = 4096;

// Throws PlatformError "Metafile image is not valid".
[[noreturn]] void invalid();

inline void require(bool ok)
{
    if (!ok)
        invalid();
}

// Little-endian fields of a byte range, every read checked against the range's end.
class Bytes
{
public:
    Bytes(const char *data, qint64 size) : mData(data), mSize(size) {}
    qint64 size() const { return mSize; }
    const uchar *data() const { return reinterpret_cast<const uchar *>(mData); }
    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= mSize && count <= mSize - offset;
    }
    quint8 u8(qint64 offset) const
    {
        require(has(offset, 1));
        return quint8(mData[offset]);
    }
    quint16 u16(qint64 offset) const
    {
        require(has(offset, 2));
        return qFromLittleEndian<quint16>(mData + offset);
    }
    qint16 i16(qint64 offset) const { return qint16(u16(offset)); }
    quint32 u32(qint64 offset) const
    {
        require(has(offset, 4));
        return qFromLittleEndian<quint32>(mData + offset);
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    Bytes sub(qint64 offset, qint64 count) const
    {
        require(has(offset, count));
        return Bytes(mData + offset, count);
    }

private:
    const char *mData;
    qint64 mSize;
};

// What the records of one file ask of the libraries so far, against the limits.
struct Budget
{
    qint64 records = 0;
    qint64 points = 0;
    qint64 text = 0;   // EMF: characters; WMF: the squares of the strings' lengths
    qint64 bitmapPixels = 0;
    int saveDepth = 0;

    void record() { require(++records <= limits::records); }
    void addPoints(qint64 count)
    {
        require(count >= 0 && count <= limits::points);
        points += count;
        require(points <= limits::points);
    }
    void addText(qint64 chars, bool squared)
    {
        require(chars >= 0 && chars <= (squared ? limits::wmfTextPerRecord : limits::emfTextPerRecord));
        text += squared ? chars * chars : chars;
        require(text <= (squared ? limits::wmfTextSquares : limits::emfText));
    }
    void save() { require(++saveDepth <= limits::saveDepth); }
    // A negative value goes back that many states; a positive one names a state by number.
    void restore(qint64 value)
    {
        require(value >= -limits::saveDepth && value <= limits::saveDepth);
        if (value < 0)
            saveDepth = std::max(0, saveDepth + int(value));
    }
};

// A device-independent bitmap as both formats embed it: the information header (with its colour
// table) and the pixel bits, which may be apart. Uncompressed bits must cover every row.
void checkDib(const Bytes &info, const Bytes &bits, Budget &budget);

} // namespace quadrivo::metafilecheck
