// Decoding one 128 x 128 24-bit tile from memory: this program's decoder, Qt's reader, and a
// plain read-and-convert loop over the same bytes, the floor the decoder is measured against.
// Run by hand: cmake -DQUADRIVO_BENCH=ON ... && build/bench/bench_bmpdecoder

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstring>
#include <vector>

#include "pictures/bitmapfile.h"
#include "pictures/bmpdecoder.h"
#include "pictures/pixelimage.h"

using namespace quadrivo;

namespace {

QByteArray tileBytes()
{
    QImage tile(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            tile.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) & 0xff));
    return encodeBmp(tile);
}

void BM_DecodeTile(benchmark::State &state)
{
    const MemoryBitmapBytes bytes(tileBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeBitmap(bytes));
}
BENCHMARK(BM_DecodeTile);

void BM_QtReaderTile(benchmark::State &state)
{
    const QByteArray bytes = tileBytes();
    for (auto _ : state) {
        QImage image;
        image.loadFromData(bytes, "BMP");
        benchmark::DoNotOptimize(image.convertToFormat(QImage::Format_RGB32));
    }
}
BENCHMARK(BM_QtReaderTile);

// The least any decoder must do: copy each row out of the file and widen it to 32 bits.
void BM_PlainLoopTile(benchmark::State &state)
{
    const MemoryBitmapBytes bytes(tileBytes());
    constexpr int side = 128, stride = side * 3, pixelStart = 54;
    for (auto _ : state) {
        QImage image(side, side, QImage::Format_RGB32);
        std::vector<uchar> row(stride);
        for (int y = 0; y < side; ++y) {
            bytes.read(pixelStart + qint64(side - 1 - y) * stride,
                       reinterpret_cast<char *>(row.data()), stride);
            uchar *out = image.scanLine(y);
            for (int x = 0; x < side; ++x) {
                out[4 * x] = row[3 * x];
                out[4 * x + 1] = row[3 * x + 1];
                out[4 * x + 2] = row[3 * x + 2];
                out[4 * x + 3] = 0xff;
            }
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PlainLoopTile);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
