#pragma once

#include <QString>

namespace quadrivo {

class LayoutText;

// Appends the collision layout of `source` to `scratch` (emptied by the caller): for each cell the
// collision picture collisionFolder + its number line + ".bmp", then the 12 number lines as they
// are. The numbers are copied as text, unchecked; `source` is not changed.
void appendCollisionText(LayoutText &scratch, const LayoutText &source,
                         const QString &collisionFolder);

// Where every derivation is written: programFolder + "Temp/TMP1.Q8K".
QString derivedLayoutPath(const QString &programFolder);

} // namespace quadrivo
