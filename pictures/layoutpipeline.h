#pragma once

#include <QList>
#include <QString>

#include "core/layoutcheck.h"
#include "pictures/pixels.h"

namespace quadrivo {

class LayoutText;

// Gives the picture that cell k's address line names (its exact bytes), read from its file and
// keeping what can show on the work canvas. The bitmap loader (bitmaploader.h) reads bitmaps
// alone on Qt Core; the picture loader (layoutpictures.h) reads every kind through the picture
// cache. Both fail with the same messages for the same files.
class CellLoader
{
public:
    virtual ~CellLoader() = default;
    // True with *pixels set to the picture (an empty view for an empty picture), which stays
    // valid as long as the loader; false with *error set to the picture's load message.
    virtual bool load(const LayoutText &text, int k, ConstPixelView *pixels, QString *error) = 0;
};

// The export's canvas: white, each cell's picture at its natural size from the cell's corner,
// clipped, later cells over earlier ones. Every picture is loaded before anything is drawn; on
// the first one that cannot be loaded returns false with *failedCell (when given) set to its
// cell and *error to its message. A cell whose address line is missing or names no picture
// fails with "Unknown picture file extension (.%s)".
bool composeLayout(const LayoutText &text, CellLoader &loader, Pixels *canvas, int *failedCell,
                   QString *error);

// checkLayoutText() and, for every address line the text has, the picture's own load message
// when it is missing or not a valid picture; in line order.
QList<LayoutFinding> checkLayout(const LayoutText &text, CellLoader &loader);

} // namespace quadrivo
