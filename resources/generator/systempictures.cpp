/*
 * Paints two fixed pictures with QPainter and returns each as a finished image. emptySlot draws a
 * bevelled square with a dashed frame in it. aboutBanner works from back to front: gradient, faint
 * grid, a miniature screen filled by demoTile, then the title and version text, so the order of
 * its steps decides what covers what.
 */
#include "systempictures.h"

#include "tileset.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <array>

namespace quadrivo::art {

namespace {

QFont sansFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QImage emptySlot()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(214, 212, 206));
    QPainter p(&image);
    // Sunken well: dark upper left, light lower right.
    p.setPen(QColor(160, 158, 152));
    p.drawLine(0, 0, 63, 0);
    p.drawLine(0, 0, 0, 63);
    p.setPen(QColor(238, 236, 232));
    p.drawLine(1, 63, 63, 63);
    p.drawLine(63, 1, 63, 63);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dash(QColor(176, 174, 168), 1.0, Qt::DashLine);
    dash.setDashPattern({3.0, 3.0});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the one-pixel pen on a row of pixels; at whole coordinates
    // antialiasing would spread it over two.
    p.drawRoundedRect(QRectF(9.5, 9.5, 45, 45), 4, 4);
    return image;
}

QImage aboutBanner()
{
    constexpr int kWidth = 512;
    constexpr int kHeight = 120;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0.0, QColor(22, 38, 70));
    sky.setColorAt(1.0, QColor(30, 92, 108));
    // A new QImage has undefined pixels, so this fill has to cover the whole picture.
    p.fillRect(image.rect(), sky);

    // Faint grid to the right, fading out, as if the screen went on under the text.
    for (int x = 160; x < kWidth; x += 20) {
        // Integer arithmetic gives 10 at x = 160 and 27 at x = 500, the last line.
        const int alpha = 10 + 18 * (x - 160) / (kWidth - 160);
        p.setPen(QColor(255, 255, 255, alpha));
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, kHeight));
    }
    for (int y = 0; y < kHeight; y += 20) {
        p.setPen(QColor(255, 255, 255, 16));
        p.drawLine(QPointF(160, y + 0.5), QPointF(kWidth, y + 0.5));
    }

    // A small screen of four by three demo tiles.
    static const std::array<int, 12> screen{{208, 224, 0, 35, 242, 242, 242, 35, 192, 239, 254, 35}};
    constexpr int kCell = 30;
    constexpr int kGap = 2;
    // The screen measures 126 by 94 px, so it starts (120 - 94) / 2 = 13 px from the top.
    const QRect area(18, (kHeight - (3 * kCell + 2 * kGap)) / 2, 4 * kCell + 3 * kGap, 3 * kCell + 2 * kGap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(QRectF(area).adjusted(-2, -2, 6, 6), 4, 4);
    p.setBrush(QColor(10, 16, 28));
    p.drawRoundedRect(QRectF(area).adjusted(-3, -3, 3, 3), 3, 3);
    for (int i = 0; i < 12; ++i) {
        const QImage tile = demoTile(screen[i], false).picture;
        const QRect target(area.left() + (i % 4) * (kCell + kGap), area.top() + (i / 4) * (kCell + kGap), kCell, kCell);
        p.drawImage(target, tile.scaled(kCell, kCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    // QRect::right() is left + width - 1, here 143, which puts the text at x = 173.
    const int textLeft = area.right() + 30;
    p.setFont(sansFont(50, true));
    p.setPen(QColor(0, 0, 0, 110));
    // The dark copy goes first, 2 px right and 3 px down, so that the gradient text lies over its
    // own shadow.
    p.drawText(QPoint(textLeft + 2, 70), QStringLiteral("Quadrivo"));
    QLinearGradient ink(0, 28, 0, 70);
    ink.setColorAt(0, QColor(255, 255, 255));
    ink.setColorAt(1, QColor(196, 226, 240));
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(QPoint(textLeft, 67), QStringLiteral("Quadrivo"));

    p.setPen(QColor(255, 255, 255, 70));
    p.drawLine(QPointF(textLeft, 80.5), QPointF(kWidth - 24, 80.5));
    p.setFont(sansFont(17, false));
    p.setPen(QColor(176, 214, 232));
    p.drawText(QPoint(textLeft + 1, 102), QStringLiteral("v. 1.1 KT"));
    return image;
}

} // namespace quadrivo::art
