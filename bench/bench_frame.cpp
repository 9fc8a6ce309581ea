// What a user waits for, through the program's own windows, each beside its floor measured in
// the same run: the bytes of the same files read (open/read/close) and turned into RGB32 by a
// plain loop, or the same bytes written through a temporary file, synced and renamed as the
// program's own saves do. The palette's page changes are in bench_palette.cpp.
// Run by hand: build with -DQUADRIVO_BENCH=ON, then build/bench/bench_frame (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "bench/benchfixture.h"
#include "bench/plainwindow.h"
#include "core/layouttext.h"
#include "pictures/picture.h"
#include "platform/imagecontrol.h"
#include "windows/layout/tmdichild.h"
#include "windows/work/tmavform.h"

using namespace quadrivo;
using benchfixture::ProgramFixture;

namespace {

// ---- floors ----

QByteArray readFloor(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", name.constData());
    struct stat info;
    ::fstat(fd, &info);
    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    return data;
}

struct Header
{
    const uchar *pixels;
    int width;
    int height;
    qsizetype stride;
};

Header header(const QByteArray &bmp)
{
    const auto *b = reinterpret_cast<const uchar *>(bmp.constData());
    auto get32 = [b](int at) { return qint32(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint(b[at + 3]) << 24); };
    const int width = get32(18);
    const int height = get32(22);
    return {b + get32(10), width, height, ((qsizetype(width) * 24 + 31) / 32) * 4};
}

// One pixel at a time, three byte loads each.
QImage convertPlain(const QByteArray &bmp)
{
    const Header h = header(bmp);
    QImage image(h.width, h.height, QImage::Format_RGB32);
    for (int y = 0; y < h.height; ++y) {
        const uchar *s = h.pixels + (h.height - 1 - y) * h.stride;
        auto *d = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x)
            d[x] = 0xff000000u | uint(s[3 * x + 2]) << 16 | uint(s[3 * x + 1]) << 8 | s[3 * x];
    }
    return image;
}

// What writeFileAtomically does: a temporary file beside the target, written, synced to the disk,
// renamed over it, and the folder synced so that the rename lasts.
void writeFloor(const QString &path, const QByteArray &data)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        qFatal("cannot create %s", temp.constData());
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (put <= 0)
            qFatal("cannot write %s", temp.constData());
        done += put;
    }
    ::fdatasync(fd);
    ::close(fd);
    ::rename(temp.constData(), target.constData());
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// ---- the program under test ----

struct Bench
{
    ProgramFixture fixture;
    QString tiles128;
    QString mixed;   // 128 px tiles, except tile 1: 4096 by 4096

    Bench()
    {
        const QString root = fixture.dir.path();
        tiles128 = benchfixture::makeTileSet(root, QStringLiteral("t128"), 128, 30);
        mixed = benchfixture::makeTileSet(root, QStringLiteral("mixed"), 128, 30);
        benchfixture::writeBitmap(tilePicturePath(mixed, 1), benchfixture::tilePicture(4096, 1));
        frame().show();
        QCoreApplication::processEvents();
    }

    TPrincipal &frame() { return *fixture.program.Principal; }

    // A layout window filled at its first tick with tile 0 of `folder`, painted.
    TMDIChild *newLayoutWindow(const QString &folder)
    {
        fixture.useTileSet(folder);
        fixture.program.state.LayoutSource = Fresh;
        TMDIChild *child = frame().CreateMDIChild(QStringLiteral("NONAME1"));
        child->Timer1Timer();
        child->repaint();
        return child;
    }

    void closeAll()
    {
        frame().ClientArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Made at the first benchmark that needs it and destroyed before the application object.
std::unique_ptr<Bench> gBench;

Bench &bench()
{
    if (!gBench)
        gBench = std::make_unique<Bench>();
    return *gBench;
}

// ---- layout windows ----

void BM_LayoutWindowFill(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.newLayoutWindow(b.tiles128));
        state.PauseTiming();
        b.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutWindowFill)->Unit(benchmark::kMicrosecond);

// Twelve cells of tile 0.
void BM_LayoutWindowFillFloor(benchmark::State &state)
{
    const QString file = tilePicturePath(bench().tiles128, 0);
    for (auto _ : state)
        for (int k = 0; k < kCellCount; ++k)
            benchmark::DoNotOptimize(convertPlain(readFloor(file)));
}
BENCHMARK(BM_LayoutWindowFillFloor)->Unit(benchmark::kMicrosecond);

void BM_CellClick(benchmark::State &state)
{
    Bench &b = bench();
    TMDIChild *child = b.newLayoutWindow(b.tiles128);
    int k = 0;
    for (auto _ : state) {
        b.fixture.program.state.SelectedTile = 10 + k % 20;
        const int cell = k % kCellCount + 1;
        child->RSClick(cell);
        child->RS[cell - 1]->repaint();
        ++k;
    }
    b.closeAll();
}
BENCHMARK(BM_CellClick)->Unit(benchmark::kMicrosecond);

void BM_CellClickFloor(benchmark::State &state)
{
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(convertPlain(readFloor(tilePicturePath(bench().tiles128, 10 + k++ % 20))));
}
BENCHMARK(BM_CellClickFloor)->Unit(benchmark::kMicrosecond);

// ---- the layout window against the same widget tree in plain Qt ----

// Every event the step left handled, the paints of the whole frame among them: what the user
// waits for before the screen is still.
[[gnu::noinline]] void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// At its outer size of 720 by 520 the frame shows the top of a layout window only, its code view
// scrolled out of the client area. These benchmarks make the frame big enough to show the whole
// window, so that every widget of it is painted, and give it back its size after them.
class WholeWindowShown
{
public:
    explicit WholeWindowShown(QWidget &frame) : mFrame(frame), mSize(frame.size())
    {
        mFrame.resize(1024, 800);
        settle();
    }
    ~WholeWindowShown()
    {
        mFrame.resize(mSize);
        settle();
    }

private:
    QWidget &mFrame;
    QSize mSize;
};

// A plain main window holding only an MDI area of the size of the program's client area (with
// the frame made big, as above), for the plain-Qt windows.
struct Plain
{
    QMainWindow frame;
    QMdiArea *area = new QMdiArea;
    benchfixture::PlainShared shared;
    QList<QPixmap> tiles;   // tiles 0..29 of the 128 px set, as the program's cache holds them
    QString folder;

    Plain()
    {
        folder = bench().tiles128;
        {
            WholeWindowShown shown(bench().frame());
            area->setFixedSize(bench().frame().ClientArea->size());
        }
        frame.setCentralWidget(area);
        frame.show();
        for (int n = 0; n < 30; ++n)
            tiles.append(QPixmap::fromImage(convertPlain(readFloor(tilePicturePath(folder, n)))));
        settle();
    }

    benchfixture::PlainWindow *newWindow()
    {
        auto *window = new benchfixture::PlainWindow(shared, tiles[0], benchfixture::freshLayoutDisplayText(folder));
        window->addTo(area, shared);
        return window;
    }

    void closeAll()
    {
        area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
};

std::unique_ptr<Plain> gPlain;

Plain &plain()
{
    if (!gPlain)
        gPlain = std::make_unique<Plain>();
    return *gPlain;
}

// Novo as the user sees it: the window made, its first tick's fill (called here rather than
// waited for), and every event after them until the frame is painted.
void BM_LayoutWindowNew(benchmark::State &state)
{
    Bench &b = bench();
    b.fixture.useTileSet(b.tiles128);
    WholeWindowShown shown(b.frame());
    for (auto _ : state) {
        TMDIChild *child = b.frame().CreateMDIChild(QStringLiteral("NONAME1"));
        b.fixture.program.state.LayoutSource = Fresh;
        child->Timer1Timer();
        settle();
        state.PauseTiming();
        if (child->RS[0]->picture().isEmpty())
            state.SkipWithError("the window did not fill");
        b.closeAll();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutWindowNew)->Unit(benchmark::kMicrosecond);

void BM_LayoutWindowNewPlain(benchmark::State &state)
{
    Plain &p = plain();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.newWindow());
        settle();
        state.PauseTiming();
        p.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutWindowNewPlain)->Unit(benchmark::kMicrosecond);

// A cell click and every event after it: the cell's picture (a cache hit) and the code view's
// two lines, painted.
void BM_CellClickPainted(benchmark::State &state)
{
    Bench &b = bench();
    WholeWindowShown shown(b.frame());
    TMDIChild *child = b.newLayoutWindow(b.tiles128);
    settle();
    int k = 0;
    for (auto _ : state) {
        b.fixture.program.state.SelectedTile = 10 + k % 20;
        child->RSClick(k % kCellCount + 1);
        settle();
        ++k;
    }
    b.closeAll();
}
BENCHMARK(BM_CellClickPainted)->Unit(benchmark::kMicrosecond);

// The plain-Qt click: a label's pixmap set, and the code view's two lines replaced in place
// (Lines) or its whole text set again (Text).
template <bool WholeText>
void BM_CellClickPlain(benchmark::State &state)
{
    Plain &p = plain();
    benchfixture::PlainWindow *window = p.newWindow();
    settle();
    QStringList lines = benchfixture::freshLayoutDisplayText(p.folder).split(QLatin1Char('\n'));
    int k = 0;
    for (auto _ : state) {
        const int tile = 10 + k % 20;
        const int cell = k % kCellCount;
        window->labels[cell]->setPixmap(p.tiles[tile]);
        const QString address = tilePicturePath(p.folder, tile);
        const QString number = QString::number(tile);
        if (WholeText) {
            lines[cell] = address;
            lines[kCellCount + cell] = number;
            window->replaceText(lines.join(QLatin1Char('\n')));
        } else {
            window->replaceLines(cell, address, kCellCount + cell, number);
        }
        settle();
        ++k;
    }
    p.closeAll();
}
BENCHMARK_TEMPLATE(BM_CellClickPlain, false)->Name("BM_CellClickPlainLines")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CellClickPlain, true)->Name("BM_CellClickPlainText")->Unit(benchmark::kMicrosecond);

// ---- export and layout files ----

// The export command's work on a layout window: compose its cells onto the work canvas, encode
// and write the bitmap. Arg 4096: cell 1 holds a 4096 by 4096 tile, the others 128 px tiles.
// The write floor of a file, timed after each write of the program under test and outside its
// time, so that both meet the same state of the disk: its sync varies far more from one moment
// to the next than the two differ. The mean floor per iteration goes in the "floor_us" counter.
class PairedFloor
{
public:
    PairedFloor(benchmark::State &state, QString path, QByteArray bytes)
        : mState(state), mPath(std::move(path)), mBytes(std::move(bytes))
    {
    }
    ~PairedFloor()
    {
        mState.counters["floor_us"] = benchmark::Counter(mMicroseconds, benchmark::Counter::kAvgIterations);
    }

    void write()
    {
        mState.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        writeFloor(mPath, mBytes);
        mMicroseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        mState.ResumeTiming();
    }

private:
    benchmark::State &mState;
    QString mPath;
    QByteArray mBytes;
    double mMicroseconds = 0;
};

void BM_Export(benchmark::State &state)
{
    Bench &b = bench();
    TMDIChild *child = b.newLayoutWindow(b.tiles128);
    if (state.range(0) == 4096) {
        b.fixture.useTileSet(b.mixed);
        b.fixture.program.state.SelectedTile = 1;
        child->RSClick(1);
    }
    QList<QImage> cells;
    for (const ImageControl *cell : child->RS)
        cells.append(cell->picture().image);
    QImage &canvas = b.fixture.program.mAvForm->canvas();
    const QString path = b.fixture.folder + QStringLiteral("Export/castelo1.bmp");
    QDir().mkpath(b.fixture.folder + QStringLiteral("Export"));
    // The floor: the same bytes written the same way beside it.
    PairedFloor floor(state, b.fixture.folder + QStringLiteral("Export/floor1.bmp"),
                      encodeBmp(newWorkCanvas()));
    for (auto _ : state) {
        saveBitmapBytes(drawLayoutAsBmp(canvas, cells), path);
        floor.write();
    }
    b.closeAll();
}
BENCHMARK(BM_Export)->Arg(128)->Arg(4096)->Unit(benchmark::kMicrosecond);

LayoutText benchLayout()
{
    LayoutText text = LayoutText::placeholder();
    text.makeFresh(bench().tiles128);
    for (int k = 1; k <= kCellCount; ++k)
        text.assignTile(k, bench().tiles128, k * 17 % 256);
    return text;
}

void BM_LayoutSave(benchmark::State &state)
{
    const LayoutText text = benchLayout();
    const QString path = bench().fixture.folder + QStringLiteral("castelo.Q8K");
    PairedFloor floor(state, bench().fixture.folder + QStringLiteral("floor.Q8K"), text.toBytes());
    QString error;
    for (auto _ : state) {
        if (!text.save(path, &error))
            state.SkipWithError(qPrintable(error));
        floor.write();
    }
}
BENCHMARK(BM_LayoutSave)->Unit(benchmark::kMicrosecond);

void BM_LayoutLoad(benchmark::State &state)
{
    const QString path = bench().fixture.folder + QStringLiteral("castelo.Q8K");
    QString error;
    benchLayout().save(path, &error);
    for (auto _ : state) {
        LayoutText text;
        if (!text.load(path, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LayoutLoad)->Unit(benchmark::kMicrosecond);

void BM_LayoutLoadReadFloor(benchmark::State &state)
{
    const QString path = bench().fixture.folder + QStringLiteral("castelo.Q8K");
    QString error;
    benchLayout().save(path, &error);
    for (auto _ : state)
        benchmark::DoNotOptimize(readFloor(path));
}
BENCHMARK(BM_LayoutLoadReadFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(new ProgramStyle);   // as the program sets it
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gPlain.reset();
    gBench.reset();
    return 0;
}
