// make_tiles <folder> <size> <count>: writes 0.bmp .. count-1.bmp, 24-bit bitmaps `size` pixels
// square, each with its own pattern (the tiles of the command-line export benchmark).

#include <QGuiApplication>
#include <QDir>

#include "bench/benchfixture.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        qWarning("usage: make_tiles <folder> <size> <count>");
        return 2;
    }
    const QString folder = QDir(args[1]).absolutePath() + QLatin1Char('/');
    QDir().mkpath(folder);
    for (int n = 0; n < args[3].toInt(); ++n)
        benchfixture::writeBitmap(quadrivo::tilePicturePath(folder, n), benchfixture::tilePicture(args[2].toInt(), n));
    return 0;
}
