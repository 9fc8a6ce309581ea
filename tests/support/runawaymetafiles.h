#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace testsupport {

// Metafiles that make the converting libraries run away in time, memory or stack when nothing
// stops them, each built from the records that do it, with the size of the run as parameters.
// The pictures are 200 x 200 pixels.

// EMR_MOVETOEX, then count EMR_LINETO.
QByteArray emfLineTos(int count);
// saves EMR_SAVEDC, then one EMR_RESTOREDC with that (relative) value.
QByteArray emfSaves(int saves, qint32 restore);
// count EMR_STRETCHDIBITS, each holding a black RGB PNG of pngSize in a bitmap header that
// declares declared.
QByteArray emfPngBitmaps(int count, QSize pngSize, QSize declared = QSize(1, 1));
// One EMR_STRETCHDIBITS of a 4 x 4, 8-bit bitmap whose colour table holds paletteSize entries
// (entry i is grey i * 40, entry 0 black) and whose pixels are all index.
QByteArray emfPaletteBitmap(int paletteSize, quint8 index);
// A font of that face and height (EMR_EXTCREATEFONTINDIRECTW), then the text by EMR_EXTTEXTOUTW,
// strings times.
QByteArray emfText(const QString &text, qint32 height = 16,
                   const QString &face = QStringLiteral("DejaVu Sans"), int strings = 1);
// polygons EMR_POLYGON16 of points points each.
QByteArray emfPolygons(int polygons, int points);

// A 640 x 640 picture of 1-pixel corridors (walls drawn by META_POLYLINE with a 1-pixel pen,
// about 5 KB) and META_EXTFLOODFILL in them, or META_FLOODFILL when extended is false.
QByteArray wmfFloodFill(bool extended = true);
// A font of that height (META_CREATEFONTINDIRECT), then strings META_TEXTOUT of chars characters.
QByteArray wmfText(int chars, qint16 height = 16, int strings = 1);
// saves META_SAVEDC, then one META_RESTOREDC with that value.
QByteArray wmfSaves(int saves, qint16 restore);
// polygons META_POLYGON of points points each.
QByteArray wmfPolygons(int polygons, int points);

// One META_STRETCHDIB of a 3 x 2, 24-bit bitmap whose header claims coloursUsed table entries
// (none follow it).
QByteArray wmfDeepBitmap(quint32 coloursUsed);

// A black RGB PNG of that size.
QByteArray blackPng(QSize size);

} // namespace testsupport
