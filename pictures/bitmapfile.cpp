/*
 * Draws a layout's cell pictures onto a canvas and turns the canvas into bitmap file bytes,
 * handing QImage pixels to the core's drawing and encoding code as views. Drawing and encoding run
 * as two steps or, for a Format_RGB32 canvas, as one pass. Writing the bytes to disk is a separate
 * last step.
 */
#include "pictures/bitmapfile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/layouttext.h"
#include "core/savefile.h"
#include "pictures/pixelimage.h"
#include "pictures/pixels.h"
#include "pictures/error.h"

namespace quadrivo {

QImage newWorkCanvas()
{
    return imageOf(newWorkCanvasPixels());
}

namespace {

// The cell pictures (index 0 is cell 1) at their cells' origins, as drawable images kept in
// `kept` for as long as the placements are used; null images are left out.
std::vector<PlacedPicture> placeCells(const QList<QImage> &cells, std::vector<QImage> *kept)
{
    const int count = std::min<int>(kCellCount, int(cells.size()));
    kept->reserve(size_t(count));
    std::vector<PlacedPicture> placed;
    placed.reserve(size_t(count));
    for (int k = 1; k <= count; ++k) {
        kept->push_back(drawable(cells.at(k - 1)));
        // The null image stays in `kept` but gets no placement; the origin comes from k, so an
        // empty cell 2 does not shift cell 3's picture.
        if (kept->back().isNull())
            continue;
        const CellInfo cell = cellInfo(k);
        placed.push_back({pixelsOf(std::as_const(kept->back())), cell.x, cell.y});
    }
    return placed;
}

} // namespace

void drawLayout(QImage &canvas, const QList<QImage> &cells)
{
    if (canvas.isNull())
        return;
    // The conversion replaces the caller's canvas, so its format can differ after the call.
    if (canvas.format() != QImage::Format_RGB32
        && canvas.format() != QImage::Format_ARGB32_Premultiplied)
        canvas = drawable(canvas);
    // Must outlive the drawing: the placements only view these images' pixels.
    std::vector<QImage> kept;
    drawPictures(pixelsOf(canvas), placeCells(cells, &kept));
}

QByteArray encodeBmp(const QImage &source)
{
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    return encodeBmp24(pixelsOf(image));
}

QByteArray drawLayoutAsBmp(QImage &canvas, const QList<QImage> &cells)
{
    // A null canvas also goes this way, since its format is Format_Invalid.
    if (canvas.format() != QImage::Format_RGB32) {
        drawLayout(canvas, cells);
        return encodeBmp(canvas);
    }
    std::vector<QImage> kept;
    const std::vector<PlacedPicture> placed = placeCells(cells, &kept);
    return drawAndEncodeBmp24(pixelsOf(canvas), placed);
}

void saveBitmapBytes(const QByteArray &bytes, const QString &path)
{
    QString error;
    check(writeFileAtomically(path, bytes, &error), error);
}

} // namespace quadrivo
