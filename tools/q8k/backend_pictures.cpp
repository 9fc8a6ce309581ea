// q8k-full's pictures: the loader over the picture cache, and Qt's PNG writer.

#include "tools/q8k/backend.h"

#include <QBuffer>
#include <QImage>

#include <utility>

#include "pictures/layoutpictures.h"
#include "pictures/pixelimage.h"
#include "pictures/error.h"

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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        raise(QStringLiteral("PNG image could not be encoded"));
    return bytes;
}

} // namespace quadrivo::q8k
