// quadrivo-export: composes a layout file into its 512 by 384 bitmap without opening a window.
//   quadrivo-export <layout.Q8K> <out.bmp>
// Each cell's picture is read from the address line of the layout; the canvas starts white.

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include "core/filereader.h"
#include "core/layouttext.h"
#include "platform/bitmapfile.h"
#include "platform/error.h"
#include "platform/picture.h"
#include "platform/picturecache.h"

using namespace quadrivo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: quadrivo-export <layout.Q8K> <out.bmp>\n";
        return 2;
    }

    try {
        // The layout is named by the argument's own bytes, as the cells are by their lines'.
        QByteArray bytes;
        QString error;
        check(readWholeFile(QByteArray(argv[1]), kLayoutFileLimit, &bytes, &error), error);
        const LayoutText text = LayoutText::fromBytes(bytes);
        PictureCache pictures;   // twelve cells often name one file
        QList<QImage> cells;
        for (int k = 1; k <= kCellCount; ++k)
            cells.append(loadPicture(text.address(k), PictureShow::onCanvas(), &pictures).image);
        QImage canvas = newWorkCanvas();
        drawLayout(canvas, cells);
        saveBitmap(canvas, args[2]);
    } catch (const PlatformError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
