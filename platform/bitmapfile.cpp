#include "platform/bitmapfile.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "core/layouttext.h"
#include "core/savefile.h"
#include "platform/error.h"

namespace quadrivo {

namespace {

constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int pixelsPerMetre = 3780;

void put16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void put32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

} // namespace

QImage newWorkCanvas()
{
    QImage canvas(kGridWidth, kGridHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

void drawLayout(QImage &canvas, const QList<QImage> &cells)
{
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int count = std::min<int>(kCellCount, int(cells.size()));
    for (int k = 1; k <= count; ++k) {
        const QImage &picture = cells.at(k - 1);
        if (picture.isNull())
            continue;
        const CellInfo cell = cellInfo(k);
        painter.drawImage(QPoint(cell.x, cell.y), picture);
    }
}

QByteArray encodeBmp(const QImage &source)
{
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const qsizetype rowBytes = ((qsizetype(width) * 24 + 31) / 32) * 4;
    const qsizetype imageSize = rowBytes * height;
    const qsizetype pixelOffset = fileHeaderSize + infoHeaderSize;

    QByteArray bytes(pixelOffset + imageSize, Qt::Uninitialized);
    char *out = bytes.data();
    std::memset(out, 0, size_t(pixelOffset));

    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, quint32(bytes.size()));
    put32(out + 10, quint32(pixelOffset));

    char *info = out + fileHeaderSize;
    put32(info + 0, infoHeaderSize);
    put32(info + 4, quint32(width));
    put32(info + 8, quint32(height));
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, quint32(imageSize));
    put32(info + 24, pixelsPerMetre);
    put32(info + 28, pixelsPerMetre);

    char *row = out + pixelOffset;
    for (int y = height - 1; y >= 0; --y) {
        const QRgb *pixel = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        char *p = row;
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixel[x];
            *p++ = char(qBlue(c));
            *p++ = char(qGreen(c));
            *p++ = char(qRed(c));
        }
        std::memset(p, 0, size_t(row + rowBytes - p));
        row += rowBytes;
    }
    return bytes;
}

void saveBitmap(const QImage &image, const QString &path)
{
    QString error;
    check(writeFileAtomically(path, encodeBmp(image), &error), error);
}

} // namespace quadrivo
