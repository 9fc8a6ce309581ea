/*
 * Forwards size and reads to an open file held by reference, which must outlive this object.
 */
#include "pictures/filebytes.h"

#include "core/filereader.h"

namespace quadrivo {

qint64 FileBitmapBytes::size() const
{
    return mFile.size();
}

bool FileBitmapBytes::read(qint64 offset, char *into, qint64 length) const
{
    return mFile.readAt(offset, into, length);
}

} // namespace quadrivo
