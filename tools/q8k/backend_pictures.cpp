// q8k-full's pictures: the loader over the picture cache, and Qt's PNG writer.

#include "tools/q8k/backend.h"

#include <QImage>

#include <utility>

#include "pictures/layoutpictures.h"
#include "pictures/pixelimage.h"

namespace quadrivo::q8k {

bool readsEveryPicture()
{
    return true;
}

std::unique_ptr<CellLoader> newCellLoader()
{
    return std::make_unique<PictureCellLoader>();
}

QByteArray pngBytes(Pixels canvas)
{
    return encodePng(imageOf(std::move(canvas)));
}

} // namespace quadrivo::q8k
