#pragma once

#include <QImage>
#include <QList>

#include "core/layoutcheck.h"
#include "platform/picture.h"

namespace quadrivo {

class LayoutText;

// The picture that cell k's address line names (its exact bytes), read from its file, keeping
// what can show on the work canvas.
Picture loadCellPicture(const LayoutText &text, int k, PictureCache *cache = nullptr);

// The twelve pictures a layout text names, drawn as an export draws them on a fresh work canvas
// (white, natural size, clipped, later cells over earlier ones). Every picture is read from its
// file: the first one that cannot be loaded throws its PlatformError, with *failedCell (when
// given) set to its cell. A window composes from what its cells show instead (drawLayout()).
QImage composeLayout(const LayoutText &text, int *failedCell = nullptr);

// checkLayoutText() and, for every address line the text has, the picture's own load message
// when it is missing or not a valid picture; in line order.
QList<LayoutFinding> checkLayout(const LayoutText &text);

} // namespace quadrivo
