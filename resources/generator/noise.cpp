/*
 * Turns integer lattice coordinates and a seed into repeatable pseudo-random numbers and builds
 * two kinds of wrapping noise on them. latticeHash feeds unitHash, which supplies the corner
 * values of valueNoise and the point offsets of cellNoise; tileNoise sums octaves of valueNoise.
 * Lattice coordinates are wrapped before they are hashed, so opposite edges of a tile read the
 * same values. Rng stands apart from these: its numbers depend on its seed and on how many were
 * drawn before.
 */
#include "noise.h"

#include <algorithm>
#include <cmath>

namespace quadrivo::art {

namespace {

int wrap(int v, int period)
{
    // The remainder takes the sign of v, so wrap(-1, 4) gets -1 and needs the added period to
    // become 3. The period must be above 0.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

std::uint32_t latticeHash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float unitHash(int x, int y, std::uint32_t seed)
{
    // Dropping 8 bits leaves 24, which a float holds exactly, so the quotient stays below 1.
    return static_cast<float>(latticeHash(x, y, seed) >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, int periodX, int periodY, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = wrap(static_cast<int>(fx), periodX);
    const int y0 = wrap(static_cast<int>(fy), periodY);
    const int x1 = wrap(x0 + 1, periodX);
    const int y1 = wrap(y0 + 1, periodY);
    const float tx = smooth(x - fx);
    const float ty = smooth(y - fy);
    const float a = unitHash(x0, y0, seed);
    const float b = unitHash(x1, y0, seed);
    const float c = unitHash(x0, y1, seed);
    const float d = unitHash(x1, y1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float tileNoise(float px, float py, int cells, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.0f;
    float amplitude = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // With 4 cells and three octaves the lattices have 4, 8 and 16 cells and the weights are
        // 1, 0.5 and 0.25, so the sum is divided by 1.75. octaves must be at least 1, or that
        // division is 0 / 0.
        const float scale = static_cast<float>(cells) / kTileSize;
        sum += amplitude * valueNoise(px * scale, py * scale, cells, cells, seed + 101u * o);
        weight += amplitude;
        amplitude *= 0.5f;
        cells *= 2;
    }
    return sum / weight;
}

CellHit cellNoise(float px, float py, int cells, std::uint32_t seed)
{
    const float size = static_cast<float>(kTileSize) / cells;
    const int gx = static_cast<int>(std::floor(px / size));
    const int gy = static_cast<int>(std::floor(py / size));
    CellHit hit{1e9f, 1e9f, 0u, 0.0f, 0.0f};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = gx + dx;
            const int cy = gy + dy;
            const int wx = wrap(cx, cells);
            const int wy = wrap(cy, cells);
            const float jx = 0.15f + 0.7f * unitHash(wx, wy, seed);
            const float jy = 0.15f + 0.7f * unitHash(wx, wy, seed + 7u);
            // The place uses the unwrapped cell and the jitter the wrapped one, so a neighbour
            // beyond the edge has its copy's offset but its own distance.
            const float ptx = (cx + jx) * size;
            const float pty = (cy + jy) * size;
            const float dist = std::hypot(px - ptx, py - pty);
            if (dist < hit.nearest) {
                hit.secondNearest = hit.nearest;
                hit.nearest = dist;
                hit.id = latticeHash(wx, wy, seed + 13u);
                hit.pointX = ptx;
                hit.pointY = pty;
            } else if (dist < hit.secondNearest) {
                hit.secondNearest = dist;
            }
        }
    }
    return hit;
}

Rng::Rng(std::uint64_t seed)
    : mState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
{
}

std::uint32_t Rng::next()
{
    // splitmix64
    std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

float Rng::uniform(float low, float high)
{
    return low + (high - low) * (static_cast<float>(next() >> 8) / 16777216.0f);
}

int Rng::below(int n)
{
    // n must be above 0, since it is the divisor.
    return static_cast<int>(next() % static_cast<std::uint32_t>(n));
}

} // namespace quadrivo::art
