#pragma once

#include <QImage>

namespace quadrivo::art {

constexpr int kDemoTileCount = 256;

struct TileArt
{
    QImage picture;   // 128x128 RGB32
    QImage collision; // 128x128 RGB32: dark hatched where solid, light grid where walkable
};

// Tile `number` (0..255) of the demo set: sixteen kinds of ground or object (number / 16), each
// in sixteen variants (number % 16): plain, alternative, four half tiles, four outer corners,
// four diagonals and two with a decoration. The path kind has straights, bends and junctions in
// place of halves and corners. With `withNumber` the tile number is written in the upper left.
TileArt demoTile(int number, bool withNumber = true);

} // namespace quadrivo::art
