/*
 * Draws a list of cell pictures onto a canvas and turns images into 24-bit BMP bytes that can be
 * written to a path. For an RGB32 canvas, drawing and encoding can share one pass over the rows;
 * otherwise they run one after the other. Both routes put list entry k - 1 into cell k.
 */
#include "platform/bitmapfile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/layouttext.h"
#include "core/pixels.h"
#include "core/savefile.h"
#include "platform/error.h"
#include "platform/pixelimage.h"

namespace quadrivo {

QImage newWorkCanvas()
{
    return imageOf(newWorkCanvasPixels());
}

void drawLayout(QImage &canvas, const QList<QImage> &cells)
{
    if (canvas.isNull())
        return;
    // Drawing handles these two formats only. The conversion replaces the caller's image, so the
    // view below must be taken after it.
    if (canvas.format() != QImage::Format_RGB32
        && canvas.format() != QImage::Format_ARGB32_Premultiplied)
        canvas = drawable(canvas);
    const PixelView onto = pixelsOf(canvas);
    // Surplus pictures are ignored, and a short list leaves the remaining cells as they were.
    const int count = std::min<int>(kCellCount, int(cells.size()));
    for (int k = 1; k <= count; ++k) {
        const QImage picture = drawable(cells.at(k - 1));
        if (picture.isNull())
            continue;
        const CellInfo cell = cellInfo(k);
        drawPixels(onto, pixelsOf(picture), cell.x, cell.y);
    }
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
    // Other formats may carry alpha, which the encoder does not write, so encodeBmp() converts to
    // RGB32 once drawing is done.
    if (canvas.format() != QImage::Format_RGB32) {
        drawLayout(canvas, cells);
        return encodeBmp(canvas);
    }
    std::vector<QImage> kept;   // converted pictures live until the pass is over
    std::vector<PlacedPicture> placed;
    const int count = std::min<int>(kCellCount, int(cells.size()));
    kept.reserve(size_t(count));
    placed.reserve(size_t(count));
    for (int k = 1; k <= count; ++k) {
        kept.push_back(drawable(cells.at(k - 1)));
        // A null picture stays in kept but adds nothing to placed; k still picks the right cell
        // for the next one.
        if (kept.back().isNull())
            continue;
        const CellInfo cell = cellInfo(k);
        placed.push_back({pixelsOf(std::as_const(kept.back())), cell.x, cell.y});
    }
    return drawAndEncodeBmp24(pixelsOf(canvas), placed);
}

void saveBitmapBytes(const QByteArray &bytes, const QString &path)
{
    QString error;
    check(writeFileAtomically(path, bytes, &error), error);
}

void saveBitmap(const QImage &image, const QString &path)
{
    saveBitmapBytes(encodeBmp(image), path);
}

} // namespace quadrivo
