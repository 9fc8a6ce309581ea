// Writes the test metafiles for the on-screen tests: desenho.emf and desenho.wmf in the folder
// given, both the drawing of metafilefixtures.h below (a 40 by 30 picture, one filled rectangle).
// With "runaway", the files of runawaymetafiles.h instead, for tests/reliability_table.sh.
//   write_metafiles <folder> [runaway]

#include <QDir>
#include <QFile>

#include <cstdio>

#include "support/metafilefixtures.h"
#include "support/runawaymetafiles.h"

#include <vector>

namespace {

struct File
{
    const char *name;
    QByteArray bytes;
};

std::vector<File> runawayFiles()
{
    using namespace testsupport;
    const QString markup = QStringLiteral("]]></text><image width=\"200\" height=\"200\" "
                                          "xlink:href=\"/etc/passwd\"/><text><![CDATA[");
    return {{"lineto_100k.emf", emfLineTos(100000)},
            {"savedc_20k.emf", emfSaves(20000, -20000)},
            {"savedc_8m.emf", emfSaves(8000000, -1)},
            {"png_5700_claiming_1.emf", emfPngBitmaps(10, QSize(5700, 5700))},
            {"polygons_16x32k.emf", emfPolygons(16, 32000)},
            {"text_markup.emf", emfText(markup)},
            {"palette_2_index_255.emf", emfPaletteBitmap(2, 255)},
            {"floodfill.wmf", wmfFloodFill()},
            {"glyph_32000.wmf", wmfText(1, 32000)},
            {"textout_1000.wmf", wmfText(1000)},
            {"savedc_20k.wmf", wmfSaves(20000, -20000)},
            {"polygons_500x32k.wmf", wmfPolygons(500, 32000)}};
}

} // namespace

int main(int argc, char *argv[])
{
    const bool runaway = argc == 3 && qstrcmp(argv[2], "runaway") == 0;
    if (argc != 2 && !runaway) {
        std::fprintf(stderr, "usage: write_metafiles <folder> [runaway]\n");
        return 2;
    }
    const testsupport::MetafileDrawing drawing{QSize(40, 30), QRect(10, 5, 20, 15),
                                               QColor(18, 52, 86), QPoint()};
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const std::vector<File> files = runaway ? runawayFiles()
                                            : std::vector<File>{{"desenho.emf", testsupport::emfDrawing(drawing)},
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
