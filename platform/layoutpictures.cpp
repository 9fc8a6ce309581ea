#include "platform/layoutpictures.h"

#include "core/layouttext.h"
#include "platform/bitmapfile.h"
#include "platform/error.h"
#include "platform/picturecache.h"

namespace quadrivo {

Picture loadCellPicture(const LayoutText &text, int k, PictureCache *cache)
{
    // The line's own bytes name the file, and only what can show on the canvas is kept.
    return loadPicture(text.address(k), PictureShow::onCanvas(), cache);
}

QImage composeLayout(const LayoutText &text, int *failedCell)
{
    PictureCache pictures;   // twelve cells often name one file
    QList<QImage> cells;
    cells.reserve(kCellCount);
    for (int k = 1; k <= kCellCount; ++k) {
        try {
            cells.append(loadCellPicture(text, k, &pictures).image);
        } catch (const PlatformError &) {
            if (failedCell)
                *failedCell = k;
            throw;
        }
    }
    QImage canvas = newWorkCanvas();
    drawLayout(canvas, cells);
    return canvas;
}

QList<LayoutFinding> checkLayout(const LayoutText &text)
{
    PictureCache pictures;
    return checkLayoutAndPictures(text, [&](int k) {
        try {
            loadCellPicture(text, k, &pictures);
            return QString();
        } catch (const PlatformError &e) {
            return e.message();
        }
    });
}

} // namespace quadrivo
