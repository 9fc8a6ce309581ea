#pragma once

#include <QImage>

#include <vector>

namespace quadrivo::art {

// The twenty 16x16 ARGB menu pictures, in menu order: cut, copy, paste, cascade, minimise all,
// exit, new, open, save, close, about, save as, load tile set, export bitmap, detect collision,
// tile horizontally, tile vertically, cascade (staircase), arrange, help.
std::vector<QImage> menuIcons();

// The program's picture: a grid of tiles, 2x2 at 16 px and the 4x3 screen at 32 px.
QImage programIcon(int size);

} // namespace quadrivo::art
