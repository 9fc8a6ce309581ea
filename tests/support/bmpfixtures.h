#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>

namespace testsupport {

// Bitmap files built byte by byte, for loader tests that must not depend on Qt's writer.
// Every picture is width x height, its pixels a pattern whose pixel (x, y) colour is
// fixturePixel(x, y) (reduced to the depth's palette where there is one).
QColor fixturePixel(int x, int y);
// The colour a decoder must give for pixel (x, y) of a fixture stored with that many bits per
// pixel: fixturePixel() itself for 24 and 8 bits (its colours are all in the 8-bit palette),
// black or white for 1 bit.
QColor fixturePixelAtDepth(int bitsPerPixel, int x, int y);
QByteArray bmp24(int width, int height, bool topDown = false);
QByteArray bmp8Palette(int width, int height);   // 256-colour palette, uncompressed
QByteArray bmp1(int width, int height);          // 2 colours: black and white
QByteArray bmpRle8(int width, int height);       // 8-bit, RLE8 compressed
// One row of palette indices in RLE8 (or RLE4 when `fourBits`): runs of equal pixels as encoded
// pairs, stretches of different ones in absolute mode padded to 16 bits, short ones as runs of one;
// without the end-of-line code.
QByteArray rleRow(const QList<int> &indices, bool fourBits);
// A solid-colour 24-bit bitmap.
QByteArray bmpSolid(int width, int height, QColor colour);

} // namespace testsupport
