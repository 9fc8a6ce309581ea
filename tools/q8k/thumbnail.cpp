// q8k-full's thumbnail: the export scaled down, with the cells whose pictures cannot be read
// drawn as their tile numbers.

#include "tools/q8k/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/layoutcheck.h"
#include "core/layouttext.h"
#include "pictures/error.h"
#include "pictures/pixelimage.h"
#include "tools/q8k/backend.h"

namespace quadrivo::q8k {

namespace {

// What a thumbnail's GUI application is made in: the offscreen platform, whatever display the
// session has (a thumbnailer's sandbox has none to reach), and a runtime folder. Qt asks for that
// folder at its start, and when the session gives none that can be used (the sandbox has no
// /run/user) it makes "runtime-USER" in the temporary folder and leaves it there, which in the
// sandbox is the folder the file manager gave for the thumbnail alone: a private folder of this
// run takes its place, removed at the end.
struct ThumbnailEnvironment
{
    ThumbnailEnvironment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).isDir())
            return;
        runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/q8k-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }

    std::unique_ptr<QTemporaryDir> runtime;
};

// Made after its environment, destroyed before it.
class ThumbnailApplication : private ThumbnailEnvironment, public QGuiApplication
{
public:
    ThumbnailApplication(int &argc, char **argv)
        : QGuiApplication(argc, argv)
    {
    }
};

// Cell k's square in an image of the whole grid scaled to `size`, on whole pixels, so that
// neighbouring cells meet without a gap or an overlap.
QRect scaledCell(int k, QSize size)
{
    const CellInfo cell = cellInfo(k);
    auto along = [](int at, int length, int whole) { return (at * length + whole / 2) / whole; };
    const int left = along(cell.x, size.width(), kGridWidth);
    const int top = along(cell.y, size.height(), kGridHeight);
    return QRect(QPoint(left, top),
                 QPoint(along(cell.x + kCellSize, size.width(), kGridWidth) - 1,
                        along(cell.y + kCellSize, size.height(), kGridHeight) - 1));
}

// A cell whose picture could not be read: a light grey square with a darker edge and the tile
// number in the middle, as large as the square lets it be.
void drawNumberedCell(QPainter &painter, const QRect &cell, const QString &number)
{
    painter.fillRect(cell, QColor(0xd4, 0xd4, 0xd4));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    int pixels = std::max(1, cell.height() * 9 / 20);
    font.setPixelSize(pixels);
    // "255" in a bold face is about as wide as the square is high: made smaller until it fits.
    const int room = cell.width() * 17 / 20;
    while (pixels > 1 && QFontMetrics(font).horizontalAdvance(number) > room)
        font.setPixelSize(--pixels);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(cell, Qt::AlignCenter, number);
}

} // namespace

std::unique_ptr<QCoreApplication> newApplication(int &argc, char **argv, const QString &command)
{
    if (command != QLatin1String("thumbnail"))
        return std::make_unique<QCoreApplication>(argc, argv);
    return std::make_unique<ThumbnailApplication>(argc, argv);
}

QByteArray thumbnailPng(const QString &layout, LayoutText text, int fit)
{
    const auto loader = newCellLoader();
    std::vector<PlacedPicture> pictures;
    std::vector<std::pair<int, QString>> unread;   // cell, tile number
    for (int k = 1; k <= kCellCount; ++k) {
        ConstPixelView picture;
        QString error;
        const CellInfo cell = cellInfo(k);
        if (loader->load(text, k, &picture, &error))
            pictures.push_back({picture, cell.x, cell.y});
        else if (isTileNumberText(text.number(k)))
            unread.emplace_back(k, QString::fromLatin1(text.number(k)));
        else
            raise(QStringLiteral("%1:%2: %3").arg(layout).arg(cell.addressLine).arg(error));
    }
    text = LayoutText();   // a layout file may be 64 MiB: let go before the picture is made
    Pixels canvas = newWorkCanvasPixels();
    drawPictures(canvas.view(), pictures);
    QImage image = imageOf(std::move(canvas))
                       .scaled(fit, fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!unread.empty()) {
        QPainter painter(&image);
        for (const auto &[k, number] : unread)
            drawNumberedCell(painter, scaledCell(k, image.size()), number);
    }
    return encodePng(image);
}

} // namespace quadrivo::q8k
