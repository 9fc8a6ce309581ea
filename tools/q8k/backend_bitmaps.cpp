// q8k's pictures: the bitmap loader, on Qt Core alone.

#include "tools/q8k/backend.h"

#include "pictures/bitmaploader.h"
#include "tools/q8k/q8k.h"

namespace quadrivo::q8k {

bool readsEveryPicture()
{
    return false;
}

std::unique_ptr<CellLoader> newCellLoader()
{
    return std::make_unique<BitmapCellLoader>();
}

QByteArray pngBytes(Pixels)
{
    throw HandOver{};   // PNG is q8k-full's
}

} // namespace quadrivo::q8k
