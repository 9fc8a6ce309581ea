#pragma once

#include <QImage>

namespace quadrivo::art {

enum class Material {
    Grass,
    Dirt,
    Sand,
    Water,
    DeepWater,
    ColdWater,
    Stone,
    Brick,
    Planks,
    Roof,
    Lava,
    Basalt,
    Snow,
    Ice,
    Hedge,
    Canopy,
    FlowerBed,
    Cobble,
    Count
};

// The 128x128 RGB32 texture of a material. Seeded by the material alone and wrapping at the
// tile edges, so neighbouring tiles of one material join without a seam. Computed once.
const QImage &materialTexture(Material material);

} // namespace quadrivo::art
