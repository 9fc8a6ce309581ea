/*
 * Computes the colour of a material at a point and builds a 128x128 picture from it.
 * materialTexture visits the pixels, materialColor picks the painter for the material, and pack
 * turns the result into a pixel. The painters start from a base colour blended by noise, then add
 * joints, cracks or highlights. Colours stay floats on the 0 to 255 scale until pack, so steps in
 * between may overshoot. Noise seeds are constants, and the cache of finished pictures is the only
 * state that changes.
 */
#include "materials.h"

#include "noise.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>

namespace quadrivo::art {

namespace {

constexpr float kPi = 3.14159265f;

struct Rgb
{
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t)
{
    // The clamp lets callers pass weights beyond the ends, as snow does with n * 1.3 - 0.1;
    // without it the colour would run past a or b.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}

Rgb add(Rgb c, float v)
{
    return {c.r + v, c.g + v, c.b + v};
}

QRgb pack(Rgb c)
{
    // Grain and highlights can push a channel out of range, and 258.4 must end as 255 rather than
    // wrap round in the byte.
    auto ch = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

// Folds noise so that 0.5 becomes the peak 1, while 0 and 1 both become 0: 0.7 gives 1 - 0.4 =
// 0.6. Places where the noise crosses its middle turn into thin lines.
float ridge(float n)
{
    return 1.0f - std::fabs(2.0f * n - 1.0f);
}

// The blade noise is sampled at x / 2 and y / 8, which over 128 px span 64 and 16 units, the two
// counts passed with it. A changed divisor needs a changed count for the tile to wrap.
Rgb grass(float x, float y)
{
    const float patches = tileNoise(x, y, 4, 3, 11);
    Rgb c = mix({72, 128, 46}, {112, 164, 62}, patches);
    // Short vertical blades: noise stretched along y.
    const float blades = valueNoise(x / 2.0f, y / 8.0f, 64, 16, 12);
    if (blades > 0.72f)
        c = mix(c, {150, 196, 86}, (blades - 0.72f) * 3.0f);
    else if (blades < 0.25f)
        c = mix(c, {46, 92, 34}, (0.25f - blades) * 3.0f);
    return add(c, (unitHash(int(x), int(y), 13) - 0.5f) * 10.0f);
}

Rgb dirt(float x, float y)
{
    const float n = tileNoise(x, y, 4, 4, 21);
    Rgb c = mix({118, 84, 52}, {160, 120, 78}, n);
    const CellHit pebble = cellNoise(x, y, 16, 22);
    if (pebble.id % 4 == 0 && pebble.nearest < 1.8f)
        c = mix(c, {186, 160, 124}, 0.8f);
    else if (pebble.id % 4 == 0 && pebble.nearest < 2.6f)
        c = scale(c, 0.82f);
    return add(c, (unitHash(int(x), int(y), 23) - 0.5f) * 14.0f);
}

Rgb sand(float x, float y)
{
    const float n = tileNoise(x, y, 4, 3, 31);
    Rgb c = mix({218, 194, 134}, {240, 220, 164}, n);
    // Wind ripples, diagonal; x + y/2 keeps the pattern periodic over 128 px.
    const float phase = (x + 0.5f * y) / 16.0f + tileNoise(x, y, 4, 2, 32) * 1.5f;
    const float ripple = std::sin(2.0f * kPi * phase);
    if (ripple > 0.8f)
        c = scale(c, 0.93f);
    return add(c, (unitHash(int(x), int(y), 33) - 0.5f) * 12.0f);
}

Rgb water(float x, float y, Rgb deep, Rgb light, Rgb glint, float glintLevel, std::uint32_t seed)
{
    const float n = tileNoise(x, y, 2, 3, seed);
    Rgb c = mix(deep, light, n);
    // The glint's weight climbs from 0 at glintLevel to 1 at the ridge's top: with level 0.9, a
    // ridge of 0.95 gives 0.5. This noise takes seed + 1, so callers keep their seeds further
    // apart than that.
    const float r = ridge(tileNoise(x, y, 4, 2, seed + 1));
    if (r > glintLevel)
        c = mix(c, glint, (r - glintLevel) / (1.0f - glintLevel));
    return c;
}

Rgb stone(float x, float y)
{
    const int lx = int(x) % 32;
    const int ly = int(y) % 32;
    if (lx < 2 || ly < 2)
        return add({96, 92, 86}, (unitHash(int(x), int(y), 41) - 0.5f) * 10.0f);
    const float slab = unitHash(int(x) / 32, int(y) / 32, 42);
    Rgb c = mix({146, 142, 134}, {176, 172, 162}, slab);
    c = add(c, (tileNoise(x, y, 8, 3, 43) - 0.5f) * 26.0f);
    if (lx == 2 || ly == 2)
        c = add(c, 18.0f);
    else if (lx == 31 || ly == 31)
        c = add(c, -22.0f);
    return add(c, (unitHash(int(x), int(y), 44) - 0.5f) * 8.0f);
}

Rgb brick(float x, float y)
{
    const int row = int(y) / 16;
    const int ly = int(y) % 16;
    // Odd rows move by half a brick. The remainder by 128 joins the brick cut by the tile's edge:
    // in row 1, x = 120 gives 8 and x = 0 gives 16, both brick 0 with one tone.
    const int shifted = (int(x) + (row % 2) * 16) % 128;
    const int lx = shifted % 32;
    if (ly < 2 || lx < 2)
        return add({172, 162, 146}, (unitHash(int(x), int(y), 51) - 0.5f) * 16.0f);
    const float tone = unitHash(shifted / 32, row, 52);
    Rgb c = mix({136, 58, 40}, {176, 86, 58}, tone);
    c = add(c, (tileNoise(x, y, 16, 2, 53) - 0.5f) * 24.0f);
    if (ly == 2)
        c = add(c, 16.0f);
    else if (ly >= 14)
        c = scale(c, 0.78f);
    return add(c, (unitHash(int(x), int(y), 54) - 0.5f) * 10.0f);
}

Rgb planks(float x, float y)
{
    const int row = int(y) / 16;
    const int ly = int(y) % 16;
    const int seam = int(unitHash(row, 0, 61) * 128.0f);
    const float tone = unitHash(row, 1, 62);
    Rgb c = mix({150, 100, 56}, {182, 128, 74}, tone);
    // Grain: noise stretched along the planks.
    const float grain = valueNoise(x / 16.0f, y / 2.0f, 8, 64, 63);
    c = add(c, (grain - 0.5f) * 34.0f);
    if (ly == 0 || int(x) == seam)
        return scale(c, 0.45f);
    if (ly == 1)
        c = add(c, 14.0f);
    else if (ly == 15 || int(x) == (seam + 1) % 128)
        c = scale(c, 0.75f);
    return c;
}

Rgb roof(float x, float y)
{
    const int row = int(y) / 16;
    const float ly = std::fmod(y, 16.0f);
    const float lx = std::fmod(x + (row % 2) * 8.0f, 16.0f);
    // The remainder by 8 gives the shingle cut by the right edge the tone of its other half at the
    // left: in row 1, x = 124.5 gives index 8, which becomes 0.
    const float tone = unitHash(int((x + (row % 2) * 8.0f) / 16.0f) % 8, row, 71);
    Rgb c = mix({150, 52, 38}, {184, 74, 50}, tone);
    c = scale(c, 1.08f - 0.34f * (ly / 16.0f));
    // Rounded lower ends of the shingles: below the arc lies the shadowed shingle under it.
    const float u = (lx - 8.0f) / 8.0f;
    // The arc reaches down to 15 at the shingle's middle and 11 at its sides; max keeps rounding
    // from handing sqrt a negative number.
    const float limit = 11.0f + 4.0f * std::sqrt(std::max(0.0f, 1.0f - u * u));
    if (ly > limit)
        c = scale(c, 0.55f);
    if (lx < 1.0f && ly < limit)
        c = scale(c, 0.7f);
    return add(c, (unitHash(int(x), int(y), 72) - 0.5f) * 10.0f);
}

Rgb lava(float x, float y)
{
    const float heat = tileNoise(x, y, 4, 3, 81);
    Rgb c = mix({150, 28, 8}, {236, 96, 20}, heat);
    const float vein = std::fabs(tileNoise(x, y, 8, 2, 82) - 0.5f);
    if (vein < 0.04f)
        c = mix(c, {255, 232, 110}, 1.0f - vein / 0.04f);
    // Comes after the veins so that cooled crust covers them. The weight is full from a heat of
    // 0.16 down.
    if (heat < 0.36f)
        c = mix(c, {74, 32, 24}, (0.36f - heat) * 5.0f);
    return c;
}

Rgb basalt(float x, float y)
{
    Rgb c = mix({52, 48, 48}, {86, 78, 74}, tileNoise(x, y, 4, 4, 91));
    const CellHit cell = cellNoise(x, y, 4, 92);
    // Where the two nearest points are almost equally far, the pixel lies on the border of two
    // cells; those borders become the cracks.
    if (cell.secondNearest - cell.nearest < 1.6f)
        c = {30, 27, 27};
    return add(c, (unitHash(int(x), int(y), 93) - 0.5f) * 12.0f);
}

Rgb snow(float x, float y)
{
    Rgb c = mix({196, 210, 236}, {252, 253, 255}, tileNoise(x, y, 2, 4, 101) * 1.3f - 0.1f);
    if (unitHash(int(x), int(y), 102) > 0.992f)
        c = {255, 255, 255};
    return c;
}

Rgb ice(float x, float y)
{
    Rgb c = mix({166, 208, 232}, {206, 236, 250}, tileNoise(x, y, 2, 3, 111));
    const float streak = std::sin(2.0f * kPi * (x + y) / 64.0f + tileNoise(x, y, 4, 1, 112) * 3.0f);
    if (streak > 0.9f)
        c = mix(c, {240, 250, 255}, (streak - 0.9f) * 6.0f);
    const CellHit cell = cellNoise(x, y, 4, 113);
    if (cell.secondNearest - cell.nearest < 1.0f && cell.id % 3 != 0)
        c = mix(c, {236, 248, 255}, 0.8f);
    return c;
}

Rgb leaves(float x, float y, int cells, Rgb light, Rgb dark, std::uint32_t seed)
{
    const CellHit leaf = cellNoise(x, y, cells, seed);
    const float size = float(kTileSize) / cells;
    // Each blob is lit from the upper left.
    const float lit = std::clamp(((x - leaf.pointX) + (y - leaf.pointY)) / size + 0.5f, 0.0f, 1.0f);
    Rgb c = mix(light, dark, 0.35f * lit + 0.65f * (leaf.nearest / size));
    // Shifts a whole leaf's brightness by its id: an id of 80 gives 5 - 8 = -3, so -4.8.
    c = add(c, (float((leaf.id >> 4) % 16) - 8.0f) * 1.6f);
    // Larger clumps of light and shade over the single leaves.
    c = scale(c, 0.78f + 0.44f * tileNoise(x, y, 4, 2, seed + 5));
    if (leaf.secondNearest - leaf.nearest < 1.2f)
        c = scale(c, 0.7f);
    return c;
}

Rgb flowerBed(float x, float y)
{
    Rgb c = scale(grass(x, y), 0.86f);
    const CellHit f = cellNoise(x, y, 16, 121);
    static const std::array<Rgb, 5> petals{
        {{226, 60, 60}, {246, 210, 60}, {250, 250, 246}, {170, 96, 210}, {246, 140, 180}}};
    if (f.id % 5 >= 3)
        return c;
    if (f.nearest < 1.0f)
        return {250, 200, 60};
    // The colour uses id >> 3 because id % 5 can only be 0, 1 or 2 here and would leave two of the
    // five colours unused.
    if (f.nearest < 2.5f)
        return petals[(f.id >> 3) % petals.size()];
    if (f.nearest < 3.3f)
        c = scale(c, 0.8f);
    return c;
}

Rgb cobble(float x, float y)
{
    const CellHit s = cellNoise(x, y, 8, 131);
    const float gap = s.secondNearest - s.nearest;
    if (gap < 2.2f)
        return add({92, 86, 76}, (unitHash(int(x), int(y), 132) - 0.5f) * 10.0f);
    Rgb c = mix({150, 142, 128}, {186, 176, 158}, float(s.id % 64) / 63.0f);
    // Domed stones: lighter towards the centre and the upper left.
    c = add(c, 14.0f - s.nearest * 1.4f - (x - s.pointX + y - s.pointY) * 0.6f);
    if (gap < 3.2f)
        c = scale(c, 0.85f);
    return add(c, (unitHash(int(x), int(y), 133) - 0.5f) * 8.0f);
}

Rgb materialColor(Material m, float x, float y)
{
    // There is no default case, so a compiler that checks enum switches can name a material
    // without a painter. Count and stray values end in magenta.
    switch (m) {
    case Material::Grass: return grass(x, y);
    case Material::Dirt: return dirt(x, y);
    case Material::Sand: return sand(x, y);
    case Material::Water: return water(x, y, {40, 104, 178}, {62, 138, 208}, {150, 206, 240}, 0.9f, 141);
    case Material::DeepWater: return water(x, y, {18, 50, 112}, {30, 74, 146}, {58, 110, 176}, 0.92f, 151);
    case Material::ColdWater: return water(x, y, {30, 66, 100}, {46, 92, 128}, {110, 160, 190}, 0.93f, 161);
    case Material::Stone: return stone(x, y);
    case Material::Brick: return brick(x, y);
    case Material::Planks: return planks(x, y);
    case Material::Roof: return roof(x, y);
    case Material::Lava: return lava(x, y);
    case Material::Basalt: return basalt(x, y);
    case Material::Snow: return snow(x, y);
    case Material::Ice: return ice(x, y);
    case Material::Hedge: return leaves(x, y, 16, {104, 172, 74}, {26, 78, 34}, 171);
    case Material::Canopy: return leaves(x, y, 8, {66, 128, 52}, {14, 50, 22}, 181);
    case Material::FlowerBed: return flowerBed(x, y);
    case Material::Cobble: return cobble(x, y);
    case Material::Count: break;
    }
    return {255, 0, 255};
}

} // namespace

const QImage &materialTexture(Material material)
{
    // Filled on first use and kept until the program ends, so a returned reference stays valid.
    // Count is one past the last slot and must not be passed. Filling takes no lock, so calls
    // belong on one thread.
    static std::array<QImage, static_cast<size_t>(Material::Count)> cache;
    QImage &image = cache[static_cast<size_t>(material)];
    if (image.isNull()) {
        image = QImage(kTileSize, kTileSize, QImage::Format_RGB32);
        // Colours are taken at pixel centres, x + 0.5, where int(x) still gives the pixel's own
        // column for joints and hashes.
        for (int y = 0; y < kTileSize; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kTileSize; ++x)
                line[x] = pack(materialColor(material, x + 0.5f, y + 0.5f));
        }
    }
    return image;
}

} // namespace quadrivo::art
