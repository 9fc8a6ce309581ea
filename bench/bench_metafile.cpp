// What a metafile picture costs the editor: drawn in this process by the converting libraries
// (as the editor did before the renderer became a program of its own), drawn by the jailed
// renderer program (a process started, fonts loaded, the jail closed, the pixels piped back),
// and found again in the picture cache, which keeps the editor from drawing a file twice.
// Run by hand: cmake -DQUADRIVO_BENCH=ON ... && build/bench/bench_metafile

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "pictures/metafileprocess.h"
#include "pictures/picturecache.h"
#include "pictures/metafile.h"
#include "support/hostilemetafiles.h"
#include "support/metafilefixtures.h"

using namespace quadrivo;

namespace {

// A cell's worth of clip art: a 128 by 128 picture with one filled rectangle, or with text.
QByteArray metafile(int kind)
{
    const testsupport::MetafileDrawing drawing{QSize(128, 128), QRect(16, 16, 96, 64), Qt::darkCyan, QPoint()};
    switch (kind) {
    case 0:
        return testsupport::emfDrawing(drawing);
    case 1:
        return testsupport::wmfDrawing(drawing);
    default:
        return testsupport::emfWithText(QStringLiteral("Quadrivo"), QSize(128, 128));
    }
}

void label(benchmark::State &state)
{
    static const char *names[] = {"EMF", "WMF", "EMF text"};
    state.SetLabel(names[state.range(0)]);
}

void BM_MetafileInProcess(benchmark::State &state)
{
    const QByteArray bytes = metafile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(renderMetafile(bytes, state.range(0) != 1).copy(0, 0, 128, 128));
    label(state);
}
BENCHMARK(BM_MetafileInProcess)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_MetafileInRenderer(benchmark::State &state)
{
    const QByteArray bytes = metafile(int(state.range(0)));
    const QString renderer = QStringLiteral(QUADRIVO_METAFILE_RENDERER);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderMetafileApart(renderer, bytes, state.range(0) != 1, QSize(128, 128)));
    label(state);
}
BENCHMARK(BM_MetafileInRenderer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A cell shown again: the file is opened and fstat()ed, the picture comes from the cache.
void BM_MetafileCached(benchmark::State &state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(state.range(0) == 1 ? QStringLiteral("cached.wmf") : QStringLiteral("cached.emf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(metafile(int(state.range(0))));
    file.close();
    PictureCache cache;
    loadPicture(path, PictureShow::onCanvas(), &cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadPicture(path, PictureShow::onCanvas(), &cache));
    label(state);
}
BENCHMARK(BM_MetafileCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
