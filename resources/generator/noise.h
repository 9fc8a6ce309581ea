#pragma once

#include <cstdint>

namespace quadrivo::art {

// Every texture here is 128 px square and wraps around: whatever is computed at x = 0 equals what
// would be computed at x = 128, so a tile placed beside a copy of itself shows no seam.
constexpr int kTileSize = 128;

std::uint32_t latticeHash(int x, int y, std::uint32_t seed);
float unitHash(int x, int y, std::uint32_t seed); // in [0, 1)

// Smoothly interpolated value noise on a lattice of periodX by periodY cells that wraps around.
// x and y are in lattice cells.
float valueNoise(float x, float y, int periodX, int periodY, std::uint32_t seed);

// Octaves of value noise over one tile (px, py in pixels), the first octave with `cells` lattice
// cells across; `cells` must divide 128 at every octave. Result in [0, 1].
float tileNoise(float px, float py, int cells, int octaves, std::uint32_t seed);

struct CellHit
{
    float nearest;       // distance to the closest cell point
    float secondNearest; // distance to the second closest
    std::uint32_t id;    // hash of the closest cell, the same for its wrapped copies
    float pointX;        // the closest cell point, in pixels (may lie outside the tile)
    float pointY;
};

// Jittered grid of cells x cells points over one tile, wrapping.
CellHit cellNoise(float px, float py, int cells, std::uint32_t seed);

// Small deterministic generator for the placement of decorations.
class Rng
{
public:
    explicit Rng(std::uint64_t seed);
    std::uint32_t next();
    float uniform(float low, float high);
    int below(int n);

private:
    std::uint64_t mState;
};

} // namespace quadrivo::art
