/*
 * Runs cells through a CellLoader, either to draw the loaded views together or to hand load
 * messages to the layout check.
 */
#include "pictures/layoutpipeline.h"

#include <vector>

#include "core/layouttext.h"

namespace quadrivo {

bool composeLayout(const LayoutText &text, CellLoader &loader, Pixels *canvas, int *failedCell,
                   QString *error)
{
    std::vector<PlacedPicture> cells;
    cells.reserve(kCellCount);
    for (int k = 1; k <= kCellCount; ++k) {
        ConstPixelView picture;
        if (!loader.load(text, k, &picture, error)) {
            if (failedCell)
                *failedCell = k;
            // *canvas is still untouched here, being assigned only after the loop.
            return false;
        }
        const CellInfo cell = cellInfo(k);
        // The view borrows its pixels, so the loader must outlive the drawing below.
        cells.push_back({picture, cell.x, cell.y});
    }
    *canvas = newWorkCanvasPixels();
    drawPictures(canvas->view(), cells);
    return true;
}

QList<LayoutFinding> checkLayout(const LayoutText &text, CellLoader &loader)
{
    return checkLayoutAndPictures(text, [&](int k) {
        ConstPixelView picture;
        QString error;
        // An empty string means the picture loaded.
        return loader.load(text, k, &picture, &error) ? QString() : error;
    });
}

} // namespace quadrivo
