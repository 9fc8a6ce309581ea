// Benchmarks of the paths a user waits on: a page of the palette (ten tile loads), a cell click's
// text change, a layout file round trip, and a bitmap export (compose + encode + write).
// Run by hand: cmake -DQUADRIVO_BENCH=ON ... && build/bench/bench_quadrivo

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/layouttext.h"
#include "core/paths.h"
#include "pictures/bitmapfile.h"
#include "pictures/picture.h"
#include "pictures/picturecache.h"

using namespace quadrivo;

namespace {

// Writes tiles 0 to 9 at the first call and afterwards only returns the path. The flag belongs to
// the process and not to `dir`, so every call must pass the same directory, as the callers here do
// with scratch().
QString tileFolder(QTemporaryDir &dir)
{
    const QString folder = dir.path() + QStringLiteral("/tiles/");
    static bool made = false;
    if (!made) {
        QDir().mkpath(folder);
        for (int n = 0; n < 10; ++n) {
            QImage tile(128, 128, QImage::Format_RGB32);
            // Hues step by 36 degrees, from 0 for tile 0 to 324 for tile 9, which stays below the
            // limit of 360.
            tile.fill(QColor::fromHsv(n * 36, 200, 200));
            QFile file(tilePicturePath(folder, n));
            file.open(QIODevice::WriteOnly);
            file.write(encodeBmp(tile));
        }
        made = true;
    }
    return folder;
}

// Made at first use and shared by the benchmarks; the folder and its files are removed when the
// process exits.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_PalettePage(benchmark::State &state)
{
    // Called before the loop, so making the tiles is not timed.
    const QString folder = tileFolder(scratch());
    for (auto _ : state)
        for (int n = 0; n < 10; ++n)
            benchmark::DoNotOptimize(loadPicture(tilePicturePath(folder, n)));
}
BENCHMARK(BM_PalettePage)->Unit(benchmark::kMicrosecond);

// The same page again through the program's cache: every file is still opened and fstat()ed.
void BM_PalettePageCached(benchmark::State &state)
{
    const QString folder = tileFolder(scratch());
    // Starts empty and outlives the passes: the first pass fills it within the timed loop, the
    // later ones reuse it.
    PictureCache cache;
    for (auto _ : state)
        for (int n = 0; n < 10; ++n)
            benchmark::DoNotOptimize(loadPicture(tilePicturePath(folder, n), PictureShow::stretched(QSize(64, 64)), &cache));
}
BENCHMARK(BM_PalettePageCached)->Unit(benchmark::kMicrosecond);

void BM_AssignTile(benchmark::State &state)
{
    LayoutText text = LayoutText::placeholder();
    text.makeFresh(QStringLiteral("/home/ana/tiles/"));
    int k = 0;
    for (auto _ : state) {
        // Cells run from 1 to 12 and tiles from 0 to 255: k = 300 puts tile 44 in cell 1. A pair
        // comes back only after 768 passes.
        text.assignTile(k % 12 + 1, QStringLiteral("/home/ana/tiles/"), k % 256);
        benchmark::DoNotOptimize(text.toDisplayText());
        ++k;
    }
}
BENCHMARK(BM_AssignTile);

void BM_LayoutRoundTrip(benchmark::State &state)
{
    LayoutText text = LayoutText::placeholder();
    text.makeFresh(QStringLiteral("/home/ana/tiles/"));
    const QString path = scratch().path() + QStringLiteral("/castelo.Q8K");
    QString error;
    for (auto _ : state) {
        text.save(path, &error);
        // A new object for each pass, so load() never starts from the text of the pass before.
        LayoutText back;
        back.load(path, &error);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_LayoutRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_Export(benchmark::State &state)
{
    const QString folder = tileFolder(scratch());
    QList<QImage> cells;
    // Twelve cells from ten tiles: cells 10 and 11 take tiles 0 and 1 again. Loading stays outside
    // the timed loop.
    for (int k = 0; k < 12; ++k)
        cells.append(loadPicture(tilePicturePath(folder, k % 10)).image);
    QImage canvas = newWorkCanvas();
    const QString path = scratch().path() + QStringLiteral("/castelo1.bmp");
    for (auto _ : state)
        saveBitmapBytes(drawLayoutAsBmp(canvas, cells), path);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must precede the run, since it takes the library's own flags, such as a filter, out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
