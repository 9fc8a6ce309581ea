// Memory figures, one per run of this program, so that each peak is its own process's:
//   bench_memory windows N   heap and RSS added per layout window, over N extra windows
//   bench_memory bare N      the same for N plain windows of twelve labels sharing one pixmap
//   bench_memory plain N     the same for N windows of the layout window's widget tree in plain
//                            Qt: the twelve labels, the code view with its 24 lines, the menu
//   bench_memory export 128  peak RSS of an export whose cells all hold 128 px tiles
//   bench_memory export 4096 the same with cell 1 holding a 4096 by 4096 tile
//   bench_memory claims      peak RSS of a layout window opened on a layout whose twelve cells
//                            are 1 KB RLE8 files that each claim 5790 by 5790 pixels
//   bench_memory lineends    peak RSS of a layout window opened on the largest layout file there
//                            may be: 24 lines, then line ends up to 64 MiB; also prints the ms
//                            from the window's making to its first fill painted
// Prints "<kB per window heap> <kB per window RSS>" or "<peak RSS kB>". Runs offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/benchfixture.h"
#include "bench/plainwindow.h"
#include "core/filereader.h"
#include "platform/imagecontrol.h"
#include "windows/layout/tmdichild.h"
#include "windows/work/tmavform.h"

using namespace quadrivo;

namespace {

struct Usage
{
    double heapKb;
    double rssKb;
};

Usage usage()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    const struct mallinfo2 heap = mallinfo2();
    return {double(heap.uordblks + heap.hblkhd) / 1024.0, double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0};
}

void printPerWindow(const Usage &before, const Usage &after, int n)
{
    std::printf("%.1f %.1f\n", (after.heapKb - before.heapKb) / n, (after.rssKb - before.rssKb) / n);
}

TMDIChild *filledWindow(benchfixture::ProgramFixture &fixture)
{
    fixture.program.state.LayoutSource = Fresh;
    TMDIChild *child = fixture.program.Principal->CreateMDIChild(QStringLiteral("NONAME1"));
    child->Timer1Timer();
    child->repaint();
    return child;
}

int layoutWindows(int n)
{
    benchfixture::ProgramFixture fixture;
    fixture.useTileSet(benchfixture::makeTileSet(fixture.dir.path(), QStringLiteral("t128"), 128, 1));
    fixture.program.Principal->show();
    filledWindow(fixture);   // the first one brings the code that every window shares
    const Usage before = usage();
    for (int i = 0; i < n; ++i)
        filledWindow(fixture);
    printPerWindow(before, usage(), n);
    return 0;
}

void addBareWindow(QMdiArea *area, const QPixmap &pixmap)
{
    auto *window = new QWidget;
    window->setFixedSize(512, 536);
    for (int k = 0; k < 12; ++k) {
        auto *label = new QLabel(window);
        label->setGeometry(k % 4 * 128, k / 4 * 128, 128, 128);
        label->setPixmap(pixmap);
    }
    area->addSubWindow(window)->show();
    window->repaint();
}

// N windows made by `add(area, pixmap)` in a plain main window with an MDI area, after a first.
int plainQtWindows(int n, const std::function<void(QMdiArea *, const QPixmap &)> &add)
{
    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.resize(720, 520);
    frame.show();
    const QPixmap pixmap = QPixmap::fromImage(benchfixture::tilePicture(128, 0));
    add(area, pixmap);
    const Usage before = usage();
    for (int i = 0; i < n; ++i)
        add(area, pixmap);
    printPerWindow(before, usage(), n);
    return 0;
}

int bareWindows(int n)
{
    return plainQtWindows(n, addBareWindow);
}

int plainWindows(int n)
{
    const benchfixture::PlainShared shared;
    const QString text = benchfixture::freshLayoutDisplayText(QStringLiteral("/tmp/t128/"));
    return plainQtWindows(n, [&](QMdiArea *area, const QPixmap &pixmap) {
        auto *window = new benchfixture::PlainWindow(shared, pixmap, text);
        window->addTo(area, shared);
        window->repaint();
    });
}

int exportPeak(int size)
{
    benchfixture::ProgramFixture fixture;
    const QString root = fixture.dir.path();
    const QString tiles = benchfixture::makeTileSet(root, QStringLiteral("t128"), 128, 2);
    fixture.useTileSet(tiles);
    fixture.program.Principal->show();
    TMDIChild *child = filledWindow(fixture);
    if (size == 4096) {
        // The big tile's file is written by a child process, so that drawing it here costs
        // this process nothing; only loading it does.
        const QString big = root + QStringLiteral("/big/");
        QDir().mkpath(big);
        const pid_t writer = fork();
        if (writer == 0) {
            benchfixture::writeBitmap(tilePicturePath(big, 1), benchfixture::tilePicture(4096, 1));
            _exit(0);
        }
        waitpid(writer, nullptr, 0);
        fixture.useTileSet(big);
        fixture.program.state.SelectedTile = 1;
        child->RSClick(1);
        child->repaint();
    }
    QList<QImage> cells;
    for (const ImageControl *cell : child->RS)
        cells.append(cell->picture().image);
    QImage &canvas = fixture.program.mAvForm->canvas();
    QDir().mkpath(fixture.folder + QStringLiteral("Export"));
    saveBitmapBytes(drawLayoutAsBmp(canvas, cells), fixture.folder + QStringLiteral("Export/castelo1.bmp"));
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);
    std::printf("%ld\n", self.ru_maxrss);
    return 0;
}

// The bytes of a 1 KB RLE8 bitmap claiming 5790 by 5790 pixels: 470 runs of 255, then the end.
QByteArray rle8Claim()
{
    QByteArray runs;
    for (int i = 0; i < 470; ++i)
        runs.append(char(255)).append(char(3));
    runs.append(char(0)).append(char(1));
    auto le = [](QByteArray &b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const quint32 offset = 14 + 40 + 16 * 4;
    QByteArray file("BM");
    le(file, offset + quint32(runs.size()), 4);
    le(file, 0, 4);
    le(file, offset, 4);
    for (quint32 v : {40u, 5790u, 5790u})
        le(file, v, 4);
    le(file, 1, 2);
    le(file, 8, 2);
    for (quint32 v : {1u, quint32(runs.size()), 2835u, 2835u, 16u, 0u})
        le(file, v, 4);
    for (int i = 0; i < 16; ++i)
        le(file, quint32(i * 17) * 0x010101u, 4);
    return file + runs;
}

int claimsPeak()
{
    benchfixture::ProgramFixture fixture;
    const QString root = fixture.dir.path();
    fixture.useTileSet(benchfixture::makeTileSet(root, QStringLiteral("t128"), 128, 1));
    fixture.program.Principal->show();
    const QString folder = root + QStringLiteral("/claims/");
    QDir().mkpath(folder);
    QByteArray text;
    for (int k = 0; k < 12; ++k) {
        QFile picture(tilePicturePath(folder, k));
        if (!picture.open(QIODevice::WriteOnly) || picture.write(rle8Claim()) < 0)
            return 1;
        text += QFile::encodeName(tilePicturePath(folder, k)) + "\r\n";
    }
    for (int k = 0; k < 12; ++k)
        text += QByteArray::number(k) + "\r\n";
    const QString layout = root + QStringLiteral("/claims.Q8K");
    QFile file(layout);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        return 1;
    file.close();
    fixture.program.state.LayoutSource = FromText;
    TMDIChild *child = fixture.program.Principal->CreateMDIChild(layout);
    child->Timer1Timer();
    child->repaint();
    if (child->RS[11]->picture().image.isNull())
        return 1;
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);
    std::printf("%ld\n", self.ru_maxrss);
    return 0;
}

int lineEndsPeak()
{
    benchfixture::ProgramFixture fixture;
    const QString root = fixture.dir.path();
    const QString folder = benchfixture::makeTileSet(root, QStringLiteral("t128"), 128, 1);
    fixture.useTileSet(folder);
    fixture.program.Principal->show();
    QByteArray text;
    for (int k = 0; k < 12; ++k)
        text += QFile::encodeName(tilePicturePath(folder, 0)) + "\r\n";
    for (int k = 0; k < 12; ++k)
        text += "0\r\n";
    const QString layout = root + QStringLiteral("/lineends.Q8K");
    {
        // Written a megabyte at a time, so that the peak is the window's alone.
        QFile file(layout);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        const QByteArray lineEnds(1024 * 1024, '\n');
        for (qint64 left = kLayoutFileLimit - text.size(); left > 0; left -= lineEnds.size()) {
            if (file.write(lineEnds.constData(), std::min<qint64>(left, lineEnds.size())) < 0)
                return 1;
        }
    }
    fixture.program.state.LayoutSource = FromText;
    QElapsedTimer clock;
    clock.start();
    TMDIChild *child = fixture.program.Principal->CreateMDIChild(layout);
    child->Timer1Timer();
    child->repaint();
    const qint64 ms = clock.elapsed();
    if (child->RS[11]->picture().image.isNull())
        return 1;
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);
    std::printf("%ld %lld\n", self.ru_maxrss, static_cast<long long>(ms));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(new ProgramStyle);   // as the program sets it
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    const int n = args.value(2).toInt();
    if (mode == QLatin1String("windows") && n > 0)
        return layoutWindows(n);
    if (mode == QLatin1String("bare") && n > 0)
        return bareWindows(n);
    if (mode == QLatin1String("plain") && n > 0)
        return plainWindows(n);
    if (mode == QLatin1String("export") && (n == 128 || n == 4096))
        return exportPeak(n);
    if (mode == QLatin1String("claims"))
        return claimsPeak();
    if (mode == QLatin1String("lineends"))
        return lineEndsPeak();
    std::fprintf(stderr, "usage: bench_memory windows N | bare N | plain N | export 128|4096 | claims | lineends\n");
    return 2;
}
