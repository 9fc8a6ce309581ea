#include "pictures/layoutpictures.h"

#include <utility>

#include "core/layouttext.h"
#include "pictures/pixelimage.h"
#include "pictures/error.h"

namespace quadrivo {

Picture loadCellPicture(const LayoutText &text, int k, PictureCache *cache)
{
    // The line's own bytes name the file, and only what can show on the canvas is kept.
    return loadPicture(text.address(k), PictureShow::onCanvas(), cache);
}

bool PictureCellLoader::load(const LayoutText &text, int k, ConstPixelView *pixels, QString *error)
{
    try {
        mImages.push_back(drawable(loadCellPicture(text, k, &mCache).image));
    } catch (const PlatformError &e) {
        *error = e.message();
        return false;
    }
    *pixels = pixelsOf(std::as_const(mImages.back()));
    return true;
}

QImage composeLayout(const LayoutText &text, int *failedCell)
{
    PictureCellLoader pictures;
    Pixels canvas;
    QString error;
    check(composeLayout(text, pictures, &canvas, failedCell, &error), error);
    return imageOf(std::move(canvas));
}

} // namespace quadrivo
