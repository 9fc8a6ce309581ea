/*
 * Builds the collision version of a layout text and names the file that derivations are written
 * to.
 */
#include "core/collision.h"

#include "core/layouttext.h"
#include "core/paths.h"

namespace quadrivo {

void appendCollisionText(LayoutText &scratch, const LayoutText &source,
                         const QString &collisionFolder)
{
    // No separator is added before the number, so the folder has to end with '/'.
    const QByteArray folder = LayoutText::pathBytes(collisionFolder);
    for (int k = 1; k <= kCellCount; ++k)
        scratch.append(folder + source.number(k) + ".bmp");
    for (int k = 1; k <= kCellCount; ++k)
        scratch.append(source.number(k));
}

QString derivedLayoutPath(const QString &programFolder)
{
    return workFolderPath(programFolder, WorkFolder::Temp) + QLatin1String("/TMP1.Q8K");
}

} // namespace quadrivo
