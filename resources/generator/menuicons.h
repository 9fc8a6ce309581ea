#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace quadrivo::art {

// The 16x16 ARGB menu pictures, each at the place of its `MenuIcon` number.
std::vector<QImage> menuIcons();

// The program's picture: a grid of tiles, 2x2 at 16 px and the 4x3 screen from 22 px on. Up to
// 48 px it is drawn for its size, with one-pixel lines; from 64 px on it is the 32 px picture
// enlarged by a whole factor, pixel for pixel, so that it stays crisp.
QImage programIcon(int size);

// The picture of a layout file (its MIME type's icon): a page with a folded corner, the 4x3 grid
// and lines of text, drawn for its size like the program's picture.
QImage layoutFileIcon(int size);

// The scalable (SVG) forms of the two: the 32 px drawing as square-cornered shapes, so that a
// renderer gives that drawing's pixels at 32 px and at every whole multiple of it.
QByteArray programIconSvg();
QByteArray layoutFileIconSvg();

// The sizes of the program icon and the layout file icon in the desktop's hicolor theme.
std::vector<int> programIconThemeSizes();

} // namespace quadrivo::art
