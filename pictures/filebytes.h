#pragma once

#include "pictures/bmpdecoder.h"

namespace quadrivo {

class OpenFile;

// A bitmap's bytes read on demand from an open file, so that a decoder that keeps only a corner
// of a picture reads only what it needs.
class FileBitmapBytes : public BitmapBytes
{
public:
    explicit FileBitmapBytes(const OpenFile &file) : mFile(file) {}
    qint64 size() const override;
    bool read(qint64 offset, char *into, qint64 length) const override;

private:
    const OpenFile &mFile;
};

} // namespace quadrivo
