// Writes the test metafiles for the on-screen tests: desenho.emf and desenho.wmf in the folder
// given, both the drawing of metafilefixtures.h below (a 40 by 30 picture, one filled rectangle).
//   write_metafiles <folder>

#include <QDir>
#include <QFile>

#include <cstdio>

#include "support/metafilefixtures.h"

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_metafiles <folder>\n");
        return 2;
    }
    const testsupport::MetafileDrawing drawing{QSize(40, 30), QRect(10, 5, 20, 15),
                                               QColor(18, 52, 86), QPoint()};
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {{"desenho.emf", testsupport::emfDrawing(drawing)},
                 {"desenho.wmf", testsupport::wmfDrawing(drawing)}};
    for (const auto &f : files) {
        QFile file(folder.filePath(QString::fromLatin1(f.name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size()) {
            std::fprintf(stderr, "write_metafiles: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
