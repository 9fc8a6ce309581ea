#include "platform/layoutpictures.h"

#include "core/layouttext.h"
#include "platform/bitmapfile.h"
#include "platform/error.h"

namespace quadrivo {

Picture loadCellPicture(const LayoutText &text, int k)
{
    return loadPicture(LayoutText::pathFromBytes(text.address(k)));
}

QImage composeLayout(const LayoutText &text, int *failedCell)
{
    QList<QImage> cells;
    cells.reserve(kCellCount);
    for (int k = 1; k <= kCellCount; ++k) {
        try {
            cells.append(loadCellPicture(text, k).image);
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
    QList<LayoutFinding> findings = checkLayoutText(text);
    for (int k = 1; k <= kCellCount && cellInfo(k).addressLine <= text.lineCount(); ++k) {
        try {
            loadCellPicture(text, k);
        } catch (const PlatformError &e) {
            findings.append({cellInfo(k).addressLine, e.message()});
        }
    }
    sortFindings(findings);
    return findings;
}

} // namespace quadrivo
