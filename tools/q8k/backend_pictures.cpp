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

QByteArray pngBytes(Pixels canvas, int fit)
{
    QImage image = imageOf(std::move(canvas));
    if (fit > 0)
        image = image.scaled(fit, fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return encodePng(image);
}

} // namespace quadrivo::q8k
