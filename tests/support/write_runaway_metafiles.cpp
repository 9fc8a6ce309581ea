// Writes the metafiles of runawaymetafiles.h into the folder given, for tests/reliability_table.sh:
// each makes the converting libraries run away in time, memory or stack when nothing stops it.
//   write_runaway_metafiles <folder>

#include <QDir>
#include <QFile>

#include <cstdio>

#include "support/runawaymetafiles.h"

// Builds the metafiles in memory with the emf and wmf helpers, pairs each with its file name in
// one table, then writes them out in table order. The first file that cannot be written ends the
// run, leaving the earlier ones in place. The exit status is 2 for a wrong argument count, 1 for a
// failed write and 0 otherwise.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_runaway_metafiles <folder>\n");
        return 2;
    }
    using namespace testsupport;
    // Ends a CDATA section and its text element, adds an image element, then opens both again, so
    // text pasted unescaped between such tags would still parse as XML.
    const QString markup = QStringLiteral("]]></text><image width=\"200\" height=\"200\" "
                                          "xlink:href=\"/etc/passwd\"/><text><![CDATA[");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {{"lineto_100k.emf", emfLineTos(100000)},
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
    // The folder is not created here: if it is missing, the first open fails.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto &f : files) {
        QFile file(folder.filePath(QString::fromLatin1(f.name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size()) {
            std::fprintf(stderr, "write_runaway_metafiles: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
