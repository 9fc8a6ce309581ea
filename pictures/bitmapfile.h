#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace quadrivo {

// The 512 by 384 work canvas in its first state: all white.
QImage newWorkCanvas();

// Draws the cell pictures (index 0 is cell 1) at their natural size with their top-left corner
// at the cell origins, in order, clipped to the canvas, SourceOver as QPainter draws them (the
// core's drawPixels(); a canvas or picture of another format is first converted as QPainter
// converts it). A null image draws nothing.
void drawLayout(QImage &canvas, const QList<QImage> &cells);

// The Windows bitmap file of an image: "BM", 40-byte information header, no compression,
// 24 bits per pixel, bottom-up rows padded to 4 bytes, 3780 pixels per metre both ways (96 dpi)
// so that the same image always gives the same bytes (the core's encodeBmp24(), after a
// conversion to Format_RGB32).
QByteArray encodeBmp(const QImage &image);

// drawLayout(), then encodeBmp() of the canvas: the same canvas and bytes, made in one pass over
// the canvas when it is Format_RGB32, as the work canvas is.
QByteArray drawLayoutAsBmp(QImage &canvas, const QList<QImage> &cells);

// Writes a bitmap file's bytes in one piece, replacing a file of that name; throws PlatformError
// "Cannot create file "%s". %s" (the absolute path) when it cannot be written.
void saveBitmapBytes(const QByteArray &bytes, const QString &path);

} // namespace quadrivo
