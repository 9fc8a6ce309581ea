// Paging through a tile set in the frame's palette, as a user waits for it, for tiles of 128,
// 512, 1024 and 4096 px: a page change on a first visit (the program's picture cache cleared
// before each change, so every tile is decoded and scaled to its slot) and on a revisit (every
// tile from the cache), both with the slots' paint; and a page of ten loads scaled to the slot as
// the palette scales them, without the window. The floor of each: reading the same ten files'
// bytes (open, fstat, read through one 64 KiB buffer, close), which any load of them must do.
// Every file is in the system's file cache, for the program and its floor alike.
// Run by hand: build with -DQUADRIVO_BENCH=ON, then build/bench/bench_palette (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/benchfixture.h"
#include "core/palette.h"
#include "pictures/picture.h"
#include "platform/imagecontrol.h"

using namespace quadrivo;
using benchfixture::ProgramFixture;

namespace {

constexpr int kSizes[] = {128, 512, 1024, 4096};

// Every byte of the file, read and dropped; the number of bytes, so nothing is left out.
qint64 readBytes(const QString &path)
{
    static char buffer[64 * 1024];
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    struct stat info;
    ::fstat(fd, &info);
    qint64 total = 0;
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += got;
    ::close(fd);
    if (total != info.st_size)
        qFatal("short read of %s", qPrintable(path));
    return total;
}

struct Bench
{
    ProgramFixture fixture;
    std::map<int, QString> sets;   // tile size -> folder of tiles 0..19 (pages 0 and 1)

    Bench()
    {
        for (int size : kSizes)
            sets[size] = benchfixture::makeTileSet(fixture.dir.path(), QStringLiteral("t%1").arg(size),
                                                   size, 2 * kSlotCount);
        frame().show();
        QCoreApplication::processEvents();
    }

    TPrincipal &frame() { return *fixture.program.Principal; }
};

// Made at the first benchmark that needs it and destroyed before the application object.
std::unique_ptr<Bench> gBench;

Bench &bench()
{
    if (!gBench)
        gBench = std::make_unique<Bench>();
    return *gBench;
}

QStringList pageFiles(const QString &folder, int page)
{
    QStringList files;
    for (int i = 0; i < kSlotCount; ++i)
        files.append(tilePicturePath(folder, slotPictureNumber(page, i)));
    return files;
}

// Pages 0 and 1 in turn, through the scroll bar, each change painted.
void pageChanges(benchmark::State &state, bool firstVisit)
{
    Bench &b = bench();
    b.fixture.useTileSet(b.sets.at(int(state.range(0))));
    TPrincipal &frame = b.frame();
    int page = frame.SB1->value();
    if (!firstVisit) {   // both pages in the cache before the first timed change
        frame.SB1->setValue(page == 1 ? 0 : 1);
        frame.SB1->setValue(page);
    }
    for (auto _ : state) {
        if (firstVisit) {
            state.PauseTiming();
            b.fixture.program.pictures.clear();
            state.ResumeTiming();
        }
        page = page == 1 ? 0 : 1;
        frame.SB1->setValue(page);
        frame.Panel1->repaint();
    }
    if (frame.SB1->value() != page || frame.SL[0]->picture().image.size() != QSize(64, 64))
        state.SkipWithError("the page did not change");
}

void BM_PageFirstVisit(benchmark::State &state)
{
    pageChanges(state, true);
}
BENCHMARK(BM_PageFirstVisit)->Arg(128)->Arg(512)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_PageRevisit(benchmark::State &state)
{
    pageChanges(state, false);
}
BENCHMARK(BM_PageRevisit)->Arg(128)->Arg(512)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// Ten loads shown as a slot shows them, without a cache.
void BM_PalettePageScaled(benchmark::State &state)
{
    const QString folder = bench().sets.at(int(state.range(0)));
    const PictureShow slot = PictureShow::stretched(QSize(64, 64));
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        for (const QString &file : pageFiles(folder, page))
            benchmark::DoNotOptimize(loadPicture(file, slot));
    }
}
BENCHMARK(BM_PalettePageScaled)->Arg(128)->Arg(512)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_PageBytesFloor(benchmark::State &state)
{
    const QString folder = bench().sets.at(int(state.range(0)));
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        for (const QString &file : pageFiles(folder, page))
            benchmark::DoNotOptimize(readBytes(file));
    }
}
BENCHMARK(BM_PageBytesFloor)->Arg(128)->Arg(512)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gBench.reset();
    return 0;
}
