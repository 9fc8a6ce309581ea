/*
 * Builds one demo tile from its number as two 128 px pictures: the decorated ground and a matching
 * collision map. demoTile splits the number into a kind, which picks a row of materials and edge
 * effects, and a variant, which picks where the overlay lies. overlayDistance turns that layout
 * into a signed distance shared by composeGround, drawCollision and the random placement of
 * decorations. The decorate functions paint on the finished ground and append solid or walkable
 * regions, so drawCollision has to run after them. Random choices within a tile come from one
 * generator, so an added draw shifts those after it.
 */
#include "tileset.h"

#include "materials.h"
#include "noise.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quadrivo::art {

namespace {

// Tile coordinates run from 0 to 128 with y downwards, so this is both the centre of the tile and
// the line at which the half layouts change sides.
constexpr float kHalf = kTileSize / 2.0f;
constexpr float kPi = 3.14159265f;

// The compass letters say which part of the tile the overlay covers, with north at small y.
// DiagNE, for example, is the triangle above the line from the upper left to the lower right
// corner, where x exceeds y.
enum class Shape {
    None,
    Full,
    HalfN,
    HalfE,
    HalfS,
    HalfW,
    QuarterNE,
    QuarterSE,
    QuarterSW,
    QuarterNW,
    DiagNE,
    DiagSE,
    DiagSW,
    DiagNW,
    Path
};

// The values are single bits, so the exits of a path combine with |. As the enum is unscoped, such
// a combination converts to the unsigned field of Layout without a cast.
enum Side : unsigned { North = 1, East = 2, South = 4, West = 8 };

// Where the overlay material lies on the base material.
struct Layout
{
    Shape shape = Shape::None;
    unsigned sides = 0; // Path: the sides the path leaves by
};

// A tint that is strongest on the boundary and falls off linearly to nothing at width px. A width
// of 0 switches it off and its colour is then not read, so a table row without a rim can hold an
// invalid QColor.
struct Rim
{
    QColor color;
    float width = 0.0f;
    float strength = 0.0f;
};

// Names the side that stands higher. composeGround darkens the ground beside it; drawCollision
// does not look at this, so casting a shadow does not make a side solid.
enum class Caster { Nothing, Overlay, Base };

// The two solid flags drive drawCollision, while the boundary numbers shape the picture. feather
// must be above 0 because composeGround divides by it. A wobble of 0 is allowed and gives the
// straight edges of brick, planks and roof.
struct Kind
{
    Material base;
    Material overlay;
    bool baseSolid;
    bool overlaySolid;
    float wobble;  // how far the boundary strays from the straight line, in px
    float feather; // width of the blend across the boundary
    Rim inside;    // tint along the boundary, on the overlay side
    Rim outside;   // and on the base side
    Caster shadow; // the raised side, whose shadow falls on the other
};

// The order is a contract: demoTile computes these numbers from number / 16 and uses them as
// indices into kinds(). A moved or inserted entry needs the same change in that table, and it
// shifts the tile numbers of the kinds after it.
enum KindIndex {
    KGrass,
    KDirt,
    KSand,
    KWater,
    KDeepWater,
    KStone,
    KBrick,
    KPlanks,
    KRoof,
    KLava,
    KSnow,
    KIce,
    KBush,
    KTree,
    KFlowers,
    KPath
};

const std::array<Kind, 16> &kinds()
{
    // KSand and KWater join the same two materials with the roles of base and overlay exchanged,
    // so the solid flags and the rims are exchanged too. The pale tint thus stays on the water and
    // the brown one on the sand in both rows.
    static const std::array<Kind, 16> table{{
        {Material::Grass, Material::Water, false, true, 5, 1.5f,
         {QColor(235, 245, 255), 4, 0.45f}, {QColor(96, 80, 44), 4, 0.6f}, Caster::Nothing},
        {Material::Dirt, Material::Grass, false, false, 6, 2.0f,
         {QColor(40, 88, 30), 3, 0.5f}, {QColor(0, 0, 0), 2, 0.15f}, Caster::Nothing},
        {Material::Sand, Material::Water, false, true, 5, 1.5f,
         {QColor(240, 250, 255), 5, 0.55f}, {QColor(168, 146, 98), 6, 0.6f}, Caster::Nothing},
        {Material::Water, Material::Sand, true, false, 5, 1.5f,
         {QColor(168, 146, 98), 6, 0.6f}, {QColor(240, 250, 255), 5, 0.55f}, Caster::Nothing},
        {Material::DeepWater, Material::Water, true, true, 8, 10.0f,
         {QColor(), 0, 0}, {QColor(), 0, 0}, Caster::Nothing},
        {Material::Stone, Material::Grass, false, false, 4, 1.5f,
         {QColor(40, 88, 30), 3, 0.5f}, {QColor(0, 0, 0), 2, 0.25f}, Caster::Nothing},
        {Material::Brick, Material::Stone, true, false, 0, 1.0f,
         {QColor(0, 0, 0), 3, 0.3f}, {QColor(60, 26, 18), 3, 0.75f}, Caster::Base},
        {Material::Planks, Material::Water, false, true, 0, 1.0f,
         {QColor(10, 30, 60), 5, 0.35f}, {QColor(86, 52, 24), 4, 0.9f}, Caster::Base},
        {Material::Roof, Material::Grass, true, false, 0, 1.0f,
         {QColor(0, 0, 0), 2, 0.2f}, {QColor(90, 30, 20), 4, 0.85f}, Caster::Base},
        {Material::Lava, Material::Basalt, true, false, 5, 1.5f,
         {QColor(255, 120, 30), 6, 0.6f}, {QColor(255, 224, 90), 3, 0.75f}, Caster::Nothing},
        {Material::Snow, Material::Ice, false, false, 5, 2.0f,
         {QColor(246, 250, 255), 3, 0.6f}, {QColor(150, 170, 204), 3, 0.35f}, Caster::Nothing},
        {Material::Ice, Material::ColdWater, false, true, 4, 1.5f,
         {QColor(16, 34, 54), 4, 0.45f}, {QColor(250, 255, 255), 3, 0.85f}, Caster::Nothing},
        {Material::Grass, Material::Hedge, false, true, 4, 1.5f,
         {QColor(14, 44, 20), 3, 0.6f}, {QColor(0, 0, 0), 0, 0}, Caster::Overlay},
        {Material::Grass, Material::Canopy, false, true, 7, 1.5f,
         {QColor(10, 36, 16), 3, 0.5f}, {QColor(0, 0, 0), 0, 0}, Caster::Overlay},
        {Material::Grass, Material::FlowerBed, false, false, 5, 3.0f,
         {QColor(90, 66, 40), 2, 0.3f}, {QColor(0, 0, 0), 0, 0}, Caster::Nothing},
        {Material::Grass, Material::Cobble, false, false, 2, 1.5f,
         {QColor(70, 64, 56), 2, 0.5f}, {QColor(44, 64, 28), 2, 0.5f}, Caster::Nothing},
    }};
    return table;
}

// Variants 0, 1, 14 and 15 have a single material over the whole tile, which leaves the ground
// free for larger decorations, while 2 to 13 mix both materials. variant must lie in 0 to 15,
// since it indexes the tables without a check.
Layout layoutFor(int kind, int variant)
{
    if (kind == KPath) {
        // Each bit in sides is one arm of the path. Variants 2 and 3 run straight through, 4 to 7
        // turn a corner, 8 to 11 leave one side out, 12 is the crossing and 13 ends in the middle
        // of the tile.
        static const std::array<Layout, 16> path{{
            {Shape::Full, 0},
            {Shape::Full, 0},
            {Shape::Path, East | West},
            {Shape::Path, North | South},
            {Shape::Path, North | East},
            {Shape::Path, East | South},
            {Shape::Path, South | West},
            {Shape::Path, West | North},
            {Shape::Path, East | South | West},
            {Shape::Path, North | South | West},
            {Shape::Path, North | East | West},
            {Shape::Path, North | East | South},
            {Shape::Path, North | East | South | West},
            {Shape::Path, West},
            {Shape::None, 0},
            {Shape::Full, 0},
        }};
        return path[variant];
    }
    // Four halves, four quarters and four diagonals, each group going clockwise: variant 2 is
    // HalfN, variant 6 is QuarterNE and variant 13 is DiagNW.
    static const std::array<Shape, 16> generic{{
        Shape::None, Shape::None, Shape::HalfN, Shape::HalfE, Shape::HalfS, Shape::HalfW,
        Shape::QuarterNE, Shape::QuarterSE, Shape::QuarterSW, Shape::QuarterNW, Shape::DiagNE,
        Shape::DiagSE, Shape::DiagSW, Shape::DiagNW, Shape::None, Shape::None,
    }};
    return {generic[variant], 0};
}

// Signed distance to a quadrant whose corner is at the tile centre: negative inside, where both
// qx and qy are negative. `rounding` rounds the inner corner.
float quadrant(float qx, float qy, float rounding)
{
    // Shifts the quadrant inwards by the radius and grows it back with the final subtraction,
    // which turns the corner into an arc. With a rounding of 18 the tile centre (0, 0) gives
    // hypot(18, 18) - 18, about 7.5, so it lies outside the overlay; with 0 it lies exactly on the
    // corner. Deep inside, at (-64, -20), the result is -20 with either rounding.
    const float ax = qx + rounding;
    const float ay = qy + rounding;
    const float outside = std::hypot(std::max(ax, 0.0f), std::max(ay, 0.0f));
    const float inside = std::min(std::max(ax, ay), 0.0f);
    return outside + inside - rounding;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax;
    const float vy = by - ay;
    // t tells how far along the segment the nearest point lies, held to 0 at one end and 1 at the
    // other, which makes the ends of an arm round. The two ends must differ, or the divisor is
    // zero.
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

// Signed distance from (x, y) to the overlay region: negative inside it.
float overlayDistance(const Layout &layout, float x, float y, float rounding)
{
    // One over the square root of two turns a difference of coordinates into a distance at right
    // angles to the diagonal. For DiagNE at (74, 64), y - x is -10 and the result about -7.07, so
    // the point lies 7 px inside the overlay.
    constexpr float kDiag = 0.70710678f;
    switch (layout.shape) {
    // The large values mean that no boundary is near. A wobble of a few pixels cannot change their
    // sign or bring them within reach of a rim or a shadow, so one-material tiles get neither.
    case Shape::None: return 1e6f;
    case Shape::Full: return -1e6f;
    case Shape::HalfN: return y - kHalf;
    case Shape::HalfE: return kHalf - x;
    case Shape::HalfS: return kHalf - y;
    case Shape::HalfW: return x - kHalf;
    case Shape::QuarterNE: return quadrant(kHalf - x, y - kHalf, rounding);
    case Shape::QuarterSE: return quadrant(kHalf - x, kHalf - y, rounding);
    case Shape::QuarterSW: return quadrant(x - kHalf, kHalf - y, rounding);
    case Shape::QuarterNW: return quadrant(x - kHalf, y - kHalf, rounding);
    case Shape::DiagNE: return (y - x) * kDiag;
    case Shape::DiagSE: return (kTileSize - x - y) * kDiag;
    case Shape::DiagSW: return (x - y) * kDiag;
    case Shape::DiagNW: return (x + y - kTileSize) * kDiag;
    case Shape::Path: {
        constexpr float kHalfWidth = 22.0f;
        // An arm ends 192 px from the centre, which is 128 px beyond the edge of the tile. The
        // path therefore crosses the edge at its full width, and the round end of the arm stays
        // outside the picture.
        constexpr float kFar = kTileSize + 64.0f;
        float d = 1e6f;
        // Keeping the smallest distance merges the arms into one shape that is closed at the
        // centre, whichever sides are set. With no side set d stays at 1e6, which amounts to no
        // overlay.
        if (layout.sides & North)
            d = std::min(d, segmentDistance(x, y, kHalf, kHalf, kHalf, kHalf - kFar));
        if (layout.sides & East)
            d = std::min(d, segmentDistance(x, y, kHalf, kHalf, kHalf + kFar, kHalf));
        if (layout.sides & South)
            d = std::min(d, segmentDistance(x, y, kHalf, kHalf, kHalf, kHalf + kFar));
        if (layout.sides & West)
            d = std::min(d, segmentDistance(x, y, kHalf, kHalf, kHalf - kFar, kHalf));
        // Turns the distance from the centre line into one from the edge of a band 44 px wide: a
        // point 10 px off the line gives -12 and lies inside.
        return d - kHalfWidth;
    }
    }
    return 1e6f;
}

// Corner radius of the quarter layouts in the picture and in onBase. drawCollision passes 0
// instead, so the collision map keeps a square corner where the picture shows a round one.
constexpr float kArtRounding = 18.0f;

// Boundary displacement in [-1, 1], wrapping like the textures so that the boundaries of
// neighbouring tiles meet.
const std::vector<float> &wobbleField()
{
    // Filled on the first call and kept, since composeGround reads it up to twice for a pixel. The
    // three octaves have 4, 8 and 16 lattice cells, which divide 128 as tileNoise requires, and
    // the added 0.5 samples the middle of each pixel.
    static std::vector<float> field;
    if (field.empty()) {
        field.resize(kTileSize * kTileSize);
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x)
                field[y * kTileSize + x] = (tileNoise(x + 0.5f, y + 0.5f, 4, 3, 901) - 0.5f) * 2.6f;
    }
    return field;
}

float wobbleAt(int x, int y)
{
    // The extra addition handles negative coordinates, which composeGround produces when it looks
    // up and to the left for shadows: for x = -6 the remainder is -6, adding 128 gives 122, and
    // the last % leaves it there.
    const int wx = ((x % kTileSize) + kTileSize) % kTileSize;
    const int wy = ((y % kTileSize) + kTileSize) % kTileSize;
    return wobbleField()[wy * kTileSize + wx];
}

QColor blend(QColor a, QColor b, float t)
{
    // The clamp keeps the result between the two colours whatever weight is passed. The alpha of
    // both inputs is ignored and the result is opaque.
    t = std::clamp(t, 0.0f, 1.0f);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The wobble moves the boundary and not the textures: where the field is positive the overlay
// draws back, where it is negative the overlay bulges out. The blend, the rims and the shadow all
// read this one distance, so they follow the same line.
float boundaryDistance(const Kind &kind, const Layout &layout, int x, int y)
{
    return overlayDistance(layout, x + 0.5f, y + 0.5f, kArtRounding)
           + kind.wobble * wobbleAt(x, y);
}

// A pixel passes through the blend, then the rims, then the shadow, so the shadow darkens the rims
// as well. The order matters, since each step mixes into the colour left by the one before.
QImage composeGround(const Kind &kind, const Layout &layout)
{
    const QImage &base = materialTexture(kind.base);
    const QImage &over = materialTexture(kind.overlay);
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    constexpr int kShadowOffset = 6;
    for (int y = 0; y < kTileSize; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Both textures are read as rows of 32-bit pixels at the tile's own coordinates, so they
        // must be at least kTileSize wide and high.
        const auto *b = reinterpret_cast<const QRgb *>(base.constScanLine(y));
        const auto *o = reinterpret_cast<const QRgb *>(over.constScanLine(y));
        for (int x = 0; x < kTileSize; ++x) {
            const float d = boundaryDistance(kind, layout, x, y);
            // The blend is centred on the boundary. With a feather of 1.5 the overlay's share is 1
            // at d = -0.75, one half at 0 and 0 at 0.75.
            const float coverage = std::clamp(0.5f - d / kind.feather, 0.0f, 1.0f);
            QColor c = blend(QColor(b[x]), QColor(o[x]), coverage);
            // With a width of 4 and a strength of 0.45, a pixel 1 px inside the overlay takes 0.45
            // * (1 - 1/4), about 0.34, of the tint, and one 4 px inside takes none.
            if (kind.inside.width > 0 && d < 0 && -d < kind.inside.width)
                c = blend(c, kind.inside.color, kind.inside.strength * (1.0f + d / kind.inside.width));
            if (kind.outside.width > 0 && d > 0 && d < kind.outside.width)
                c = blend(c, kind.outside.color, kind.outside.strength * (1.0f - d / kind.outside.width));
            if (kind.shadow != Caster::Nothing) {
                // Asks how the boundary lies 6 px further up and to the left. That puts the light
                // in the upper left and makes the shadow fall down and to the right, in line with
                // the shadows under the decorations.
                const float ds = boundaryDistance(kind, layout, x - kShadowOffset, y - kShadowOffset);
                // The raised side itself is not darkened. cast is how deep the shifted point lies
                // in the raised side, and the ramp from -2 to 2 px softens the edge: cast = 0
                // gives half of the full weight, 0.19.
                const bool onLow = kind.shadow == Caster::Overlay ? d > 0 : d < 0;
                const float cast = kind.shadow == Caster::Overlay ? -ds : ds;
                if (onLow && cast > -2.0f)
                    c = blend(c, QColor(0, 0, 0), 0.38f * std::clamp((cast + 2.0f) / 4.0f, 0.0f, 1.0f));
            }
            out[x] = c.rgb();
        }
    }
    return image;
}

// A region of a decoration for the collision picture: solid, or made walkable again (a door).
struct Solid
{
    // When set, the region is the ellipse that fills box, which need not be a circle; decorateDirt
    // uses one with radii 24 and 20.
    bool circle;
    QRectF box;
    // Lets a region open up ground that its material makes solid, such as the door in a brick
    // wall.
    bool walkable;

    bool contains(float x, float y) const
    {
        if (!circle)
            return box.contains(x, y);
        // Scaling by the radii turns the ellipse into a unit circle, so one comparison serves
        // circles and ellipses. Neither radius may be 0.
        const float rx = box.width() / 2, ry = box.height() / 2;
        const float dx = (x - box.center().x()) / rx, dy = (y - box.center().y()) / ry;
        return dx * dx + dy * dy <= 1.0f;
    }
};

Solid solidCircle(QPointF c, float r)
{
    return {true, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), false};
}

// rx and ry are half the width and half the height, so around(c, 24, 20) is 48 px wide and 40 px
// high.
QRectF around(QPointF c, float rx, float ry)
{
    return QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
}

// The tools that a decorate function works with. It holds references, so it must not outlive the
// painter, the generator and the list that demoTile sets up; regions pushed to solids reach
// drawCollision through that list.
struct Deco
{
    QPainter &p;
    Rng &rng;
    const Kind &kind;
    const Layout &layout;
    std::vector<Solid> &solids;

    // A random point on the base material, at least `margin` px from the overlay.
    QPointF onBase(float margin, float edge = 10.0f)
    {
        QPointF best(kHalf, kHalf);
        // Tries up to 40 points and takes the first that fits. Each try uses two draws, so the
        // number of draws, and with it what is drawn later, depends on the layout. Without an
        // overlay the first point is accepted; on a tile that the overlay covers completely none
        // is.
        for (int attempt = 0; attempt < 40; ++attempt) {
            const float x = rng.uniform(edge, kTileSize - edge);
            const float y = rng.uniform(edge, kTileSize - edge);
            best = QPointF(x, y);
            // The distance comes from the unwobbled shape, so the kind's wobble is added to the
            // margin to allow for a boundary that bulges towards the point.
            if (overlayDistance(layout, x, y, kArtRounding) > margin + kind.wobble)
                return best;
        }
        return QPointF(-100, -100); // nowhere suitable: drawn outside the tile
    }
};

// Soft dark ellipse, to be drawn before the object that stands on it. It leaves the painter
// without a pen and with its own gradient as brush, so a caller has to set both again before
// drawing on.
void shadow(QPainter &p, const QRectF &r, int alpha = 70)
{
    p.setPen(Qt::NoPen);
    QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2);
    g.setColorAt(0.0, QColor(0, 0, 0, alpha));
    // Integer arithmetic: the default alpha of 70 becomes 52 at 0.7 of the radius and then fades
    // to nothing, which keeps the middle dark and the rim soft.
    g.setColorAt(0.7, QColor(0, 0, 0, alpha * 3 / 4));
    g.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(g);
    p.drawEllipse(r);
}

// The highlight sits a quarter of the size up and to the left of the centre, which agrees with
// shadows that fall to the lower right. The gradient uses the coordinates of r, so a brush made
// for one shape does not suit another placed elsewhere.
QBrush litBrush(const QRectF &r, QColor color, int lighter = 140, int darker = 170)
{
    QRadialGradient g(r.center() - QPointF(r.width() * 0.25, r.height() * 0.25),
                      std::max(r.width(), r.height()) * 0.8);
    g.setColorAt(0.0, color.lighter(lighter));
    g.setColorAt(0.55, color);
    g.setColorAt(1.0, color.darker(darker));
    return QBrush(g);
}

QPainterPath blob(QPointF c, float r, Rng &rng, int points = 9, float roughness = 0.22f)
{
    // Each corner takes two draws, one for the angle and one for the radius. The radius stays
    // between r * (1 - roughness) and r, and the factor 0.85 flattens the shape, so the outline
    // does not reach beyond a circle of radius r about c.
    QPolygonF poly;
    for (int i = 0; i < points; ++i) {
        const float a = 2 * kPi * i / points + rng.uniform(-0.2f, 0.2f);
        const float rr = r * rng.uniform(1.0f - roughness, 1.0f);
        poly << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a) * 0.85f);
    }
    // Smooth closed curve through the midpoints of the polygon's sides.
    QPainterPath path;
    const int n = poly.size();
    auto mid = [&](int i) { return (poly[i % n] + poly[(i + 1) % n]) / 2; };
    // The corners serve as control points and the curve passes through the midpoints, where
    // neighbouring pieces share a tangent. The loop runs to n inclusive: its last piece bends
    // around corner 0 and ends at mid(n), which is mid(0), the starting point.
    path.moveTo(mid(0));
    for (int i = 1; i <= n; ++i)
        path.quadTo(poly[i % n], mid(i));
    path.closeSubpath();
    return path;
}

void tuft(QPainter &p, QPointF at, float size, QColor color)
{
    // The three blades rise from the same point, since y grows downwards and their offsets are
    // negative. The middle one is the longest, 1.25 times size.
    QPen pen(color, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(at, at + QPointF(-size * 0.55, -size * 0.9));
    p.drawLine(at, at + QPointF(0.1 * size, -size * 1.25));
    p.drawLine(at, at + QPointF(size * 0.6, -size * 0.85));
}

void tufts(Deco &d, int count, float size, float margin = 6.0f)
{
    for (int i = 0; i < count; ++i) {
        const QPointF at = d.onBase(margin);
        // About one tuft in three is light. Taking this draw in a statement of its own, before the
        // one for the size, fixes the order in which the generator is used; inside the argument
        // list of the call it would be unspecified.
        const bool light = d.rng.below(3) == 0;
        tuft(d.p, at, size * d.rng.uniform(0.8f, 1.2f), light ? QColor(150, 198, 84) : QColor(44, 96, 32));
    }
}

void rock(QPainter &p, Rng &rng, QPointF c, float r, QColor color)
{
    // The shadow lies below and to the right and goes first, so that the stone covers most of it.
    // The outline comes from blob, so a rock also uses up draws of the generator.
    shadow(p, around(c + QPointF(r * 0.25, r * 0.45), r * 1.05, r * 0.7), 90);
    const QPainterPath shape = blob(c, r, rng);
    p.setPen(QPen(color.darker(230), 1.2));
    p.setBrush(litBrush(shape.boundingRect(), color));
    p.drawPath(shape);
    p.setPen(QPen(color.lighter(150), 1.2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 100 degrees and running for 70 puts this highlight on the upper left.
    p.drawArc(around(c, r * 0.55, r * 0.4), 100 * 16, 70 * 16);
}

void flower(QPainter &p, QPointF at, float r, QColor petals)
{
    // The two leaves go first so that the petals lie over them, and the yellow centre goes last to
    // cover the place where the petals meet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 100, 30));
    p.drawEllipse(around(at + QPointF(-r * 1.2, r * 0.9), r * 0.9, r * 0.45));
    p.drawEllipse(around(at + QPointF(r * 1.2, r * 1.0), r * 0.9, r * 0.45));
    p.setBrush(petals);
    p.setPen(QPen(petals.darker(150), 0.6));
    for (int i = 0; i < 5; ++i) {
        // Taking off a quarter turn puts the first petal straight up, with the others 72 degrees
        // apart.
        const float a = 2 * kPi * i / 5 - kPi / 2;
        p.drawEllipse(around(at + QPointF(std::cos(a) * r * 0.75, std::sin(a) * r * 0.75), r * 0.55, r * 0.55));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 50));
    p.drawEllipse(around(at, r * 0.42, r * 0.42));
}

void scatterFlowers(Deco &d, int count, const std::vector<QColor> &colors, float r)
{
    // colors must not be empty, because its size is passed to Rng::below as the divisor. The
    // flowers keep to the base material through onBase, so on tiles with an overlay the other side
    // stays free of them.
    for (int i = 0; i < count; ++i) {
        const QPointF at = d.onBase(4.0f, 8.0f);
        flower(d.p, at, r * d.rng.uniform(0.85f, 1.15f), colors[d.rng.below(int(colors.size()))]);
    }
}

void bush(QPainter &p, Rng &rng, QPointF c, float r, QColor dots = QColor())
{
    // Paints from back to front: shadow, ring of lobes, the middle lobe, light leaves and then the
    // berries. No region is added here; the caller pushes one that suits the size it asked for.
    shadow(p, around(c + QPointF(r * 0.2, r * 0.55), r * 1.1, r * 0.6), 110);
    const QColor leaf(52, 118, 44);
    std::vector<QPointF> lobes;
    for (int i = 0; i < 7; ++i) {
        const float a = 2 * kPi * i / 7 + rng.uniform(-0.2f, 0.2f);
        lobes.push_back(c + QPointF(std::cos(a) * r * 0.5, std::sin(a) * r * 0.42));
    }
    // The eighth lobe lies slightly above the centre and is drawn last, so it covers the inner
    // edges of the ring.
    lobes.push_back(c - QPointF(0, r * 0.1));
    p.setPen(QPen(leaf.darker(250), 1.0));
    for (const QPointF &l : lobes) {
        const QRectF box = around(l, r * 0.52, r * 0.48);
        p.setBrush(litBrush(box, leaf, 150, 200));
        p.drawEllipse(box);
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        const QPointF at = c + QPointF(rng.uniform(-0.7f, 0.5f) * r, rng.uniform(-0.6f, 0.3f) * r);
        p.setBrush(QColor(120, 186, 80, 150));
        p.drawEllipse(around(at, 2.4, 1.6));
    }
    // A default QColor is invalid, and that is how a caller asks for a bush without berries. With
    // a colour, each berry is a dark disc, the coloured one over it and a white speck to the upper
    // left.
    if (dots.isValid()) {
        for (int i = 0; i < 9; ++i) {
            const QPointF at = c + QPointF(rng.uniform(-0.75f, 0.75f) * r, rng.uniform(-0.65f, 0.55f) * r);
            p.setBrush(dots.darker(160));
            p.drawEllipse(around(at + QPointF(0.6, 0.6), 2.6, 2.6));
            p.setBrush(dots);
            p.drawEllipse(around(at, 2.3, 2.3));
            p.setBrush(QColor(255, 255, 255, 160));
            p.drawEllipse(around(at - QPointF(0.8, 0.8), 0.8, 0.8));
        }
    }
}

void roundTree(QPainter &p, Rng &rng, QPointF c, float r, QColor fruit = QColor())
{
    shadow(p, around(c + QPointF(r * 0.25, r * 0.75), r * 1.0, r * 0.45), 120);
    // Trunk showing below the crown.
    QLinearGradient bark(c.x() - 7, 0, c.x() + 7, 0);
    bark.setColorAt(0, QColor(120, 82, 46));
    bark.setColorAt(1, QColor(66, 42, 22));
    p.setPen(QPen(QColor(46, 28, 14), 1));
    p.setBrush(bark);
    // The trunk starts at the centre of the crown and is drawn before it, so its upper part gets
    // hidden. With r = 46 at y = 58 the trunk reaches down to about 102 and the crown to about 90,
    // which leaves some 12 px to see.
    p.drawRoundedRect(QRectF(c.x() - 7, c.y(), 14, r * 0.95), 3, 3);
    const QColor leaf(46, 112, 40);
    p.setPen(QPen(leaf.darker(260), 1.0));
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * i / 8 + rng.uniform(-0.15f, 0.15f);
        const QRectF box = around(c + QPointF(std::cos(a) * r * 0.45, std::sin(a) * r * 0.38 - r * 0.15),
                                  r * 0.5, r * 0.46);
        p.setBrush(litBrush(box, leaf, 150, 210));
        p.drawEllipse(box);
    }
    // The large central lobe closes the gap in the middle of the ring. Leaves and fruit follow it,
    // so they end up on top of the crown.
    const QRectF crown = around(c - QPointF(0, r * 0.18), r * 0.62, r * 0.55);
    p.setBrush(litBrush(crown, leaf.lighter(110), 150, 180));
    p.drawEllipse(crown);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        const QPointF at = c + QPointF(rng.uniform(-0.8f, 0.5f) * r, rng.uniform(-0.8f, 0.2f) * r);
        p.setBrush(QColor(130, 196, 86, 130));
        p.drawEllipse(around(at, 3.0, 2.0));
    }
    // As in bush, an invalid colour means no fruit. A tree with fruit takes 16 more draws than one
    // without, after everything else has been placed.
    if (fruit.isValid()) {
        for (int i = 0; i < 8; ++i) {
            const QPointF at = c + QPointF(rng.uniform(-0.75f, 0.75f) * r, rng.uniform(-0.8f, 0.3f) * r);
            p.setBrush(fruit.darker(170));
            p.drawEllipse(around(at + QPointF(0.8, 0.8), 3.6, 3.6));
            p.setBrush(fruit);
            p.drawEllipse(around(at, 3.4, 3.4));
            p.setBrush(QColor(255, 255, 255, 170));
            p.drawEllipse(around(at - QPointF(1.2, 1.2), 1.1, 1.1));
        }
    }
}

// base is the foot of the trunk and h the height of the tree above it. The trunk comes first so
// that the lowest tier covers its top.
void pine(QPainter &p, QPointF base, float h, bool snowy)
{
    shadow(p, around(base + QPointF(h * 0.12, 2), h * 0.42, h * 0.14), 120);
    p.setPen(QPen(QColor(46, 28, 14), 1));
    p.setBrush(QColor(96, 62, 32));
    p.drawRect(QRectF(base.x() - 5, base.y() - h * 0.18, 10, h * 0.2));
    const QColor needle(28, 92, 52);
    for (int i = 0; i < 3; ++i) {
        // The tiers go from the top down and each overlaps the one before. With h = 100 and the
        // foot at y = 112 they span 12 to 56, 36 to 76 and 60 to 96, with half widths of 20, 30
        // and 40.
        const float top = base.y() - h + i * h * 0.24;
        const float bottom = base.y() - h * 0.16 - (2 - i) * h * 0.2;
        const float half = h * (0.2f + 0.1f * i);
        QPolygonF tri;
        tri << QPointF(base.x(), top) << QPointF(base.x() + half, bottom) << QPointF(base.x() - half, bottom);
        QLinearGradient g(base.x() - half, 0, base.x() + half, 0);
        g.setColorAt(0, needle.lighter(150));
        g.setColorAt(0.5, needle);
        g.setColorAt(1, needle.darker(180));
        p.setPen(QPen(needle.darker(250), 1));
        p.setBrush(g);
        p.drawPolygon(tri);
        if (snowy) {
            QPolygonF cap;
            // At 45 percent of the way down a triangle has 45 percent of its half width, so the
            // outer corners of the cap lie exactly on the sides of the tier. The two points
            // between them give the snow a ragged lower edge.
            cap << QPointF(base.x(), top) << QPointF(base.x() + half * 0.45, top + (bottom - top) * 0.45)
                << QPointF(base.x() + half * 0.15, top + (bottom - top) * 0.38)
                << QPointF(base.x() - half * 0.1, top + (bottom - top) * 0.5)
                << QPointF(base.x() - half * 0.45, top + (bottom - top) * 0.45);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(246, 250, 255));
            p.drawPolygon(cap);
        }
    }
}

void cracks(QPainter &p, Rng &rng, int count, QColor color, float width)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        // Works on the whole tile without asking the layout, so it suits tiles of a single
        // material, which is where the decorate functions call it.
        QPointF at(rng.uniform(16, 112), rng.uniform(16, 112));
        float angle = rng.uniform(0, 2 * kPi);
        QPainterPath path(at);
        // Four to seven steps of 5 to 11 px, each turning by up to 0.7 radians from the last, so a
        // crack wanders without doubling back sharply. Whatever runs past the edge is clipped.
        const int steps = 4 + rng.below(4);
        for (int s = 0; s < steps; ++s) {
            angle += rng.uniform(-0.7f, 0.7f);
            at += QPointF(std::cos(angle), std::sin(angle)) * rng.uniform(5, 11);
            path.lineTo(at);
        }
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

void drawNumber(QImage &image, int number)
{
    // Opens a painter of its own. A QImage takes one painter at a time, so the one used for the
    // decorations must be gone before this is called.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    const QString text = QString::number(number);
    const QFontMetrics metrics(font);
    // The plate grows with the text, from one digit to three, and the extra 7 px leave a margin on
    // both sides of the digits.
    const QRectF box(2, 2, metrics.horizontalAdvance(text) + 7, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(QColor(255, 255, 255));
    p.drawText(box, Qt::AlignCenter, text);
}

// ---- decorations, by kind ----------------------------------------------------------------------

void decorateGrass(Deco &d, int variant)
{
    // Variants 2 to 13 reach the default branch, where a margin of 8 keeps the few tufts off the
    // water. Variant 1 differs from variant 0 by having many more and larger tufts.
    switch (variant) {
    case 0: tufts(d, 5, 4.5f); break;
    case 1:
        tufts(d, 34, 6.0f);
        break;
    case 14: {
        tufts(d, 6, 4.5f);
        const QPointF c(66, 68);
        rock(d.p, d.rng, c, 24, QColor(140, 138, 130));
        // The outline made by blob stays within 24 px of c and is flattened in height, so this
        // circle takes in the whole stone and a little ground above and below it.
        d.solids.push_back(solidCircle(c, 24));
        break;
    }
    case 15:
        tufts(d, 6, 4.5f);
        // These pebbles and the mushrooms after them add no region, so the tile stays walkable all
        // over.
        for (int i = 0; i < 5; ++i)
            rock(d.p, d.rng, d.onBase(6), d.rng.uniform(3.5f, 6.0f), QColor(150, 146, 136));
        for (int i = 0; i < 3; ++i) {
            const QPointF at = d.onBase(8);
            d.p.setPen(QPen(QColor(120, 100, 80), 1));
            d.p.setBrush(QColor(236, 226, 200));
            d.p.drawRect(QRectF(at.x() - 1.5, at.y() - 2, 3, 5));
            d.p.setBrush(QColor(200, 40, 36));
            // From 0 to 180 degrees is the upper half of the ellipse, and drawChord closes it with
            // a straight line, which gives the cap its flat underside.
            d.p.drawChord(around(at - QPointF(0, 2), 6, 5), 0, 180 * 16);
            d.p.setPen(Qt::NoPen);
            d.p.setBrush(QColor(255, 255, 255));
            d.p.drawEllipse(around(at + QPointF(-2, -4), 1, 1));
            d.p.drawEllipse(around(at + QPointF(2, -5), 1, 1));
        }
        break;
    default: tufts(d, 4, 4.5f, 8); break;
    }
}

void decorateDirt(Deco &d, int variant)
{
    switch (variant) {
    case 1: {
        // Cart tracks straight across, so they continue into the next tile.
        for (float y : {46.0f, 82.0f}) {
            d.p.setPen(QPen(QColor(86, 58, 34, 150), 6, Qt::SolidLine, Qt::FlatCap));
            d.p.drawLine(QPointF(0, y), QPointF(kTileSize, y));
            d.p.setPen(QPen(QColor(190, 150, 106, 90), 1.2));
            d.p.drawLine(QPointF(0, y + 3.5), QPointF(kTileSize, y + 3.5));
        }
        for (int i = 0; i < 6; ++i)
            rock(d.p, d.rng, d.onBase(4), d.rng.uniform(3, 5), QColor(170, 150, 120));
        break;
    }
    case 14: {
        // The puddle adds no region, so it can be walked through like the dirt around it, unlike
        // the pit of variant 15.
        const QRectF pool = around(QPointF(64, 70), 34, 20);
        d.p.setPen(QPen(QColor(84, 58, 34), 3));
        d.p.setBrush(QColor(70, 110, 160));
        d.p.drawEllipse(pool);
        d.p.setPen(QPen(QColor(200, 226, 246, 200), 1.5));
        d.p.drawArc(pool.adjusted(8, 5, -8, -5), 100 * 16, 60 * 16);
        d.p.drawArc(pool.adjusted(14, 9, -14, -9), 280 * 16, 50 * 16);
        break;
    }
    case 15: {
        // The light rim comes from a pen 4 px wide, and the gradient is darkest up and to the left
        // of the centre, so the pit looks deep on the side away from the light.
        const QPointF c(64, 66);
        d.p.setPen(QPen(QColor(176, 136, 92), 4));
        QRadialGradient g(c + QPointF(-6, -6), 30);
        g.setColorAt(0, QColor(20, 12, 6));
        g.setColorAt(1, QColor(70, 46, 26));
        d.p.setBrush(g);
        d.p.drawEllipse(around(c, 24, 20));
        for (int i = 0; i < 6; ++i) {
            const float a = d.rng.uniform(0, 2 * kPi);
            rock(d.p, d.rng, c + QPointF(std::cos(a) * 32, std::sin(a) * 28), 4, QColor(150, 120, 86));
        }
        // The region has the size of the pit. The stones, 4 px in radius, lie on an ellipse of 32
        // by 28 px outside it and stay walkable.
        d.solids.push_back({true, around(c, 24, 20), false});
        break;
    }
    default:
        // Variants 2 to 13 arrive here as well and get nothing, so their boundary stays plain.
        if (variant == 0)
            for (int i = 0; i < 3; ++i)
                rock(d.p, d.rng, d.onBase(4), d.rng.uniform(3, 4.5f), QColor(170, 150, 120));
        break;
    }
}

void shell(QPainter &p, QPointF at, float r, float angle)
{
    // save and restore keep the move and the rotation from affecting what the caller draws next.
    // angle is in degrees, as QPainter::rotate expects.
    p.save();
    p.translate(at);
    p.rotate(angle);
    p.setPen(QPen(QColor(170, 120, 100), 0.8));
    p.setBrush(QColor(250, 226, 214));
    p.drawPie(around(QPointF(0, 0), r, r), 20 * 16, 140 * 16);
    for (int i = 0; i < 4; ++i) {
        // The ribs stand at 30, 70, 110 and 150 degrees, inside the fan from 20 to 160. The sine
        // is negated because Qt's pie angles turn counter-clockwise while y grows downwards.
        const float a = (30 + i * 40) * kPi / 180;
        p.drawLine(QPointF(0, 0), QPointF(std::cos(a) * r * 0.9, -std::sin(a) * r * 0.9));
    }
    p.restore();
}

void starfish(QPainter &p, QPointF at, float r, float angle)
{
    QPolygonF star;
    // Ten corners alternate between the full radius and 0.42 of it, which makes five arms. angle
    // is in radians here, whereas shell takes degrees.
    for (int i = 0; i < 10; ++i) {
        const float a = angle + kPi * i / 5;
        const float rr = (i % 2 == 0) ? r : r * 0.42f;
        star << at + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    }
    p.setPen(QPen(QColor(170, 70, 30), 1));
    p.setBrush(QColor(236, 120, 60));
    p.drawPolygon(star);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 150));
    p.drawEllipse(around(at, 1.5, 1.5));
}

void decorateSand(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        for (int i = 0; i < 4; ++i)
            shell(d.p, d.onBase(6), d.rng.uniform(4, 6), d.rng.uniform(-40, 40));
        break;
    case 14: {
        const QPointF base(64, 96);
        shadow(d.p, around(base + QPointF(8, 0), 22, 7), 100);
        const QColor green(70, 140, 60);
        // Draws one limb of the cactus, with a gradient across the limb's own width so that each
        // is lit from the left.
        auto part = [&](const QRectF &r) {
            QLinearGradient g(r.left(), 0, r.right(), 0);
            g.setColorAt(0, green.lighter(140));
            g.setColorAt(0.5, green);
            g.setColorAt(1, green.darker(180));
            d.p.setPen(QPen(green.darker(250), 1));
            d.p.setBrush(g);
            d.p.drawRoundedRect(r, r.width() / 2, r.width() / 2);
        };
        // The arms go first, each as an upright piece and a connecting one, and the trunk last, so
        // that it covers the ends reaching into it. The left connection spans x = 38 to 60 while
        // the trunk begins at 54.
        part(QRectF(38, 52, 12, 24));
        part(QRectF(38, 70, 22, 10));
        part(QRectF(76, 44, 12, 26));
        part(QRectF(66, 64, 20, 10));
        part(QRectF(54, 30, 20, 68));
        d.p.setPen(QPen(QColor(40, 90, 36), 1));
        d.p.drawLine(QPointF(64, 36), QPointF(64, 94));
        d.p.setPen(QPen(QColor(250, 240, 200), 1));
        for (int i = 0; i < 8; ++i) {
            const QPointF at(d.rng.uniform(56, 72), d.rng.uniform(34, 92));
            d.p.drawLine(at, at + QPointF(d.rng.below(2) ? 2.5 : -2.5, -1));
        }
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(240, 90, 130));
        d.p.drawEllipse(around(QPointF(64, 30), 5, 4));
        // One rectangle from (38, 30) to (88, 98) bounds the trunk and both arms, so the free
        // corners beside the arms are solid too. The blossom rises slightly above it.
        d.solids.push_back({false, QRectF(38, 30, 50, 68), false});
        break;
    }
    case 15:
        // Fixed places and angles instead of random ones, and no regions: starfish and shells can
        // be walked over.
        starfish(d.p, QPointF(44, 78), 11, 0.3f);
        starfish(d.p, QPointF(88, 48), 8, 1.1f);
        shell(d.p, QPointF(84, 92), 5, 20);
        shell(d.p, QPointF(36, 40), 4, -30);
        break;
    default: break;
    }
}

void lilyPad(QPainter &p, QPointF at, float r, float angle, bool blossom)
{
    p.setPen(QPen(QColor(30, 80, 30), 1));
    p.setBrush(QColor(70, 146, 56));
    // The pad covers 320 degrees from angle onwards, which leaves a notch of 40. The veins stand
    // at 30 to 270 degrees past angle, so none runs through the notch. angle is in degrees.
    p.drawPie(around(at, r, r * 0.85), int(angle * 16), 320 * 16);
    p.setPen(QPen(QColor(46, 110, 40), 0.8));
    for (int i = 0; i < 5; ++i) {
        const float a = (angle + 30 + i * 60) * kPi / 180;
        p.drawLine(at, at + QPointF(std::cos(a) * r * 0.8, -std::sin(a) * r * 0.7));
    }
    if (blossom) {
        p.setPen(QPen(QColor(200, 90, 140), 0.8));
        p.setBrush(QColor(250, 170, 210));
        for (int i = 0; i < 6; ++i) {
            const float a = 2 * kPi * i / 6;
            p.drawEllipse(around(at + QPointF(std::cos(a) * 3.5, std::sin(a) * 3.5), 3, 3));
        }
        p.setBrush(QColor(255, 220, 90));
        p.drawEllipse(around(at, 2, 2));
    }
}

void ripples(QPainter &p, QPointF at, float r, QColor color)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        QColor c = color;
        // The rings have 0.4, 0.7 and 1.0 times r as their half width and lose a third of the
        // alpha each time: 150 gives 150, 100 and 50.
        c.setAlpha(color.alpha() * (3 - i) / 3);
        p.setPen(QPen(c, 1.3));
        p.drawEllipse(around(at, r * (0.4 + 0.3 * i), r * (0.26 + 0.2 * i)));
    }
}

void decorateWater(Deco &d, int variant)
{
    // None of the branches adds a region. The base of this kind is solid already, so pads, rocks
    // and rings lie on ground that cannot be walked on.
    switch (variant) {
    case 1:
        d.p.setPen(QPen(QColor(210, 236, 255, 200), 1.5, Qt::SolidLine, Qt::RoundCap));
        d.p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 9; ++i) {
            const QPointF at(d.rng.uniform(14, 114), d.rng.uniform(14, 114));
            d.p.drawArc(around(at, 6, 3), 20 * 16, 140 * 16);
        }
        break;
    case 14:
        lilyPad(d.p, QPointF(44, 50), 15, 20, false);
        lilyPad(d.p, QPointF(84, 80), 18, 200, true);
        lilyPad(d.p, QPointF(40, 96), 10, 120, false);
        break;
    case 15:
        for (QPointF c : {QPointF(50, 56), QPointF(88, 86)}) {
            // The rings go first and slightly lower, so that the rock covers their centre and
            // seems to stand in the water.
            ripples(d.p, c + QPointF(0, 4), 40, QColor(230, 246, 255, 150));
            rock(d.p, d.rng, c, c.x() < 60 ? 16 : 11, QColor(120, 116, 108));
        }
        break;
    default:
        // Variant 0 also lands in this branch and is left as bare water. For the mixed tiles,
        // onBase(10) keeps the glints on the water side.
        if (variant >= 2) {
            // Water on the overlay side (sand) is not drawn on; a glint or two on the water.
            d.p.setPen(QPen(QColor(210, 236, 255, 170), 1.3, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 3; ++i)
                d.p.drawArc(around(d.onBase(10), 5, 2.5), 20 * 16, 140 * 16);
        }
        break;
    }
}

void decorateDeepWater(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        ripples(d.p, QPointF(44, 48), 40, QColor(90, 140, 200, 140));
        ripples(d.p, QPointF(90, 92), 30, QColor(90, 140, 200, 120));
        break;
    case 14: {
        const QPointF c(64, 66);
        // Three arms a third of a turn apart, each winding 1.6 times around while its radius grows
        // from 4 to 48 px. The height is scaled by 0.8, so the whirl stays between x = 16 and 112.
        for (int arm = 0; arm < 3; ++arm) {
            QPainterPath spiral;
            for (int i = 0; i <= 60; ++i) {
                const float t = i / 60.0f;
                const float a = arm * 2 * kPi / 3 + t * 3.2f * kPi;
                const float r = 4 + t * 44;
                const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.8);
                if (i == 0)
                    spiral.moveTo(pt);
                else
                    spiral.lineTo(pt);
            }
            d.p.setBrush(Qt::NoBrush);
            d.p.setPen(QPen(QColor(140, 190, 236, 150), 2.2, Qt::SolidLine, Qt::RoundCap));
            d.p.drawPath(spiral);
        }
        // Drawn after the arms so that the dark centre hides their starting points.
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(6, 20, 50, 180));
        d.p.drawEllipse(around(c, 8, 6));
        break;
    }
    case 15:
        for (int i = 0; i < 3; ++i) {
            // The fixed part spreads the three fish over the columns 28, 58 and 88, and the random
            // part moves each by up to 6 px, so they do not bunch together.
            const QPointF at(28 + i * 30 + d.rng.uniform(-6, 6), 40 + d.rng.uniform(0, 50));
            const float a = d.rng.uniform(-30, 30);
            // Body and tail are drawn about the origin and placed by the transform, so both turn
            // as one. Without the restore, the next fish would be moved relative to this one.
            d.p.save();
            d.p.translate(at);
            d.p.rotate(a);
            d.p.setPen(Qt::NoPen);
            d.p.setBrush(QColor(4, 16, 40, 120));
            d.p.drawEllipse(around(QPointF(0, 0), 11, 4.5));
            QPolygonF tail;
            tail << QPointF(9, 0) << QPointF(17, -5) << QPointF(17, 5);
            d.p.drawPolygon(tail);
            d.p.restore();
        }
        break;
    default: break;
    }
}

void decorateStone(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        cracks(d.p, d.rng, 4, QColor(70, 66, 60), 1.2f);
        d.p.setPen(Qt::NoPen);
        for (int i = 0; i < 10; ++i) {
            // Moss along the joints.
            const float x = 32.0f * d.rng.below(4) + d.rng.uniform(-2, 2);
            const float y = d.rng.uniform(4, 124);
            d.p.setBrush(QColor(76, 120, 46, 170));
            // One draw decides the direction. Exchanging x and y, and the two radii with them,
            // turns a patch on an upright line into one on a level line.
            if (d.rng.below(2))
                d.p.drawEllipse(around(QPointF(x + 1, y), 3, 5));
            else
                d.p.drawEllipse(around(QPointF(y, x + 1), 5, 3));
        }
        break;
    case 14: {
        const QRectF grate(36, 36, 56, 56);
        d.p.setPen(QPen(QColor(50, 48, 46), 2));
        d.p.setBrush(QColor(100, 98, 96));
        d.p.drawRect(grate);
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(12, 12, 14));
        // Six dark slots of 5 px, 8.5 px apart: the first starts at x = 41 and the last ends at
        // 88.5, inside the frame that ends at 92. The grate adds no region and can be walked over.
        for (int i = 0; i < 6; ++i)
            d.p.drawRect(QRectF(41 + i * 8.5, 41, 5, 46));
        d.p.setBrush(QColor(140, 138, 134));
        d.p.drawRect(QRectF(36, 62, 56, 4));
        break;
    }
    case 15: {
        const QPointF c(64, 64);
        shadow(d.p, around(c + QPointF(6, 8), 34, 30), 110);
        const QRectF base = around(c, 30, 30);
        d.p.setPen(QPen(QColor(70, 68, 64), 1.5));
        d.p.setBrush(litBrush(base, QColor(168, 164, 156), 130, 180));
        d.p.drawEllipse(base);
        const QRectF shaft = around(c, 22, 22);
        d.p.setBrush(litBrush(shaft, QColor(190, 186, 178), 125, 160));
        d.p.drawEllipse(shaft);
        d.p.setPen(QPen(QColor(120, 116, 110), 1));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawEllipse(around(c, 15, 15));
        // Has the radius of the base and not that of the narrower shaft, so the whole drawn foot
        // of the column blocks.
        d.solids.push_back(solidCircle(c, 30));
        break;
    }
    default: break;
    }
}

void decorateBrick(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        d.p.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            const float x = d.rng.uniform(0, 128);
            // Squaring the draw crowds the leaves towards the bottom: half of the draws are below
            // 0.5, which places them within 20 px of the lower edge, and the highest reach 80 px
            // up.
            const float y = 128 - std::pow(d.rng.uniform(0, 1), 2.0f) * 80;
            d.p.setBrush(i % 3 ? QColor(70, 118, 44, 170) : QColor(110, 160, 64, 170));
            d.p.drawEllipse(around(QPointF(x, y), d.rng.uniform(2.5f, 5), d.rng.uniform(2, 3.5f)));
        }
        break;
    case 14: {
        // The wall is solid as it is, so the window adds no region. The sill overlaps the lower
        // end of the frame by 2 px and is therefore drawn last.
        const QRectF sill(38, 86, 52, 7);
        const QRectF frame(42, 30, 44, 58);
        d.p.setPen(QPen(QColor(60, 40, 24), 1.5));
        d.p.setBrush(QColor(120, 82, 46));
        d.p.drawRect(frame);
        QLinearGradient glass(frame.topLeft(), frame.bottomRight());
        glass.setColorAt(0, QColor(120, 170, 210));
        glass.setColorAt(0.45, QColor(40, 70, 110));
        glass.setColorAt(1, QColor(20, 34, 60));
        d.p.setBrush(glass);
        const QRectF pane = frame.adjusted(5, 5, -5, -5);
        d.p.drawRect(pane);
        d.p.setPen(QPen(QColor(120, 82, 46), 3));
        d.p.drawLine(QPointF(pane.center().x(), pane.top()), QPointF(pane.center().x(), pane.bottom()));
        d.p.drawLine(QPointF(pane.left(), pane.center().y()), QPointF(pane.right(), pane.center().y()));
        d.p.setPen(QPen(QColor(230, 240, 255, 150), 2));
        d.p.drawLine(QPointF(pane.left() + 4, pane.top() + 10), QPointF(pane.left() + 10, pane.top() + 4));
        d.p.setPen(QPen(QColor(90, 86, 80), 1));
        d.p.setBrush(QColor(186, 180, 168));
        d.p.drawRect(sill);
        break;
    }
    case 15: {
        const QRectF door(38, 44, 52, 84);
        QPainterPath shape;
        shape.moveTo(door.left(), kTileSize);
        shape.lineTo(door.left(), door.top() + 26);
        // The box of the arc is 52 px square, as wide as the door, so the sweep is a true half
        // circle of radius 26 starting where the left side ends. arcTo takes whole degrees, and
        // -180 goes clockwise over the top.
        shape.arcTo(QRectF(door.left(), door.top(), door.width(), 52), 180, -180);
        shape.lineTo(door.right(), kTileSize);
        shape.closeSubpath();
        d.p.setPen(QPen(QColor(170, 164, 150), 6));
        d.p.setBrush(Qt::NoBrush);
        // Draws the stone surround first with a pen 6 px wide. The wood painted over the same path
        // then hides the inner half, which leaves roughly 3 px showing around the door.
        d.p.drawPath(shape);
        QLinearGradient wood(door.left(), 0, door.right(), 0);
        wood.setColorAt(0, QColor(140, 92, 48));
        wood.setColorAt(1, QColor(96, 60, 30));
        d.p.setPen(QPen(QColor(50, 30, 14), 1.5));
        d.p.setBrush(wood);
        d.p.drawPath(shape);
        d.p.setPen(QPen(QColor(70, 44, 22), 1));
        for (int i = 1; i < 4; ++i) {
            const float x = door.left() + i * door.width() / 4;
            d.p.drawLine(QPointF(x, door.top() + 4), QPointF(x, kTileSize));
        }
        d.p.setPen(QPen(QColor(50, 50, 54), 3));
        d.p.drawLine(QPointF(door.left() + 2, 78), QPointF(door.right() - 2, 78));
        d.p.drawLine(QPointF(door.left() + 2, 112), QPointF(door.right() - 2, 112));
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(220, 190, 90));
        d.p.drawEllipse(around(QPointF(door.right() - 10, 95), 3, 3));
        // Makes the door's rectangle walkable within the solid wall, down to the lower edge of the
        // tile, so the opening connects with the tile below. The corners beside the arch belong to
        // the rectangle as well.
        d.solids.push_back({false, door, true});
        break;
    }
    default: break;
    }
}

void decoratePlanks(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        d.p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 5; ++i) {
            // The knots sit in the middle of one of eight rows, each 16 px high, at y = 8, 24 and
            // so on up to 120.
            const QPointF at(d.rng.uniform(12, 116), 16 * d.rng.below(8) + 8);
            d.p.setPen(QPen(QColor(90, 56, 26), 1.2));
            d.p.drawEllipse(around(at, 5, 2.5));
            d.p.drawEllipse(around(at, 2, 1));
        }
        d.p.setPen(Qt::NoPen);
        for (int row = 0; row < 8; ++row) {
            // The nails take their column from a hash of the row and not from d.rng, so the places
            // are fixed and the generator's sequence is left alone.
            const int seam = int(unitHash(row, 0, 61) * 128.0f);
            d.p.setBrush(QColor(60, 56, 54));
            for (int side : {-3, 4}) {
                // Adding 128 before the remainder keeps the column from going negative: with the
                // seam at 1 the left nail comes to 126, at the far edge of the tile.
                const float x = float((seam + side + 128) % 128);
                d.p.drawEllipse(around(QPointF(x, row * 16 + 8.5), 1.3, 1.3));
            }
        }
        break;
    case 14: {
        // The order builds the box up: shadow, face, board lines, then the thick frame with its
        // diagonal and a thin line inside it. The region is the face itself, without the shadow.
        const QRectF crate(32, 30, 64, 64);
        shadow(d.p, crate.translated(6, 8).adjusted(-4, -4, 4, 4), 110);
        d.p.setPen(QPen(QColor(70, 44, 20), 2));
        d.p.setBrush(QColor(186, 140, 80));
        d.p.drawRect(crate);
        d.p.setPen(QPen(QColor(130, 90, 46), 1));
        for (int i = 1; i < 4; ++i)
            d.p.drawLine(QPointF(crate.left() + 8, crate.top() + i * 16),
                         QPointF(crate.right() - 8, crate.top() + i * 16));
        d.p.setPen(QPen(QColor(120, 80, 38), 7));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawRect(crate.adjusted(4, 4, -4, -4));
        d.p.drawLine(crate.topLeft() + QPointF(6, 6), crate.bottomRight() - QPointF(6, 6));
        d.p.setPen(QPen(QColor(70, 44, 20), 1));
        d.p.drawRect(crate.adjusted(7.5, 7.5, -7.5, -7.5));
        d.solids.push_back({false, crate, false});
        break;
    }
    case 15: {
        const QPointF c(64, 64);
        shadow(d.p, around(c + QPointF(6, 8), 34, 32), 110);
        const QRectF top = around(c, 29, 29);
        d.p.setPen(QPen(QColor(60, 36, 16), 2));
        d.p.setBrush(litBrush(top, QColor(150, 96, 48), 130, 170));
        d.p.drawEllipse(top);
        d.p.setPen(QPen(QColor(90, 90, 96), 4));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawEllipse(around(c, 25, 25));
        d.p.setPen(QPen(QColor(96, 60, 28), 1));
        for (int i = -2; i <= 2; ++i) {
            const float x = c.x() + i * 8;
            // Half the length of a chord, so the board lines end on a circle of radius 22 within
            // the hoop: 22 px for the middle line, about 20.5 at 8 px and 15.1 at 16 px from it.
            // The max guards the square root if the spacing is made larger.
            const float h = std::sqrt(std::max(0.0f, 22.0f * 22.0f - (i * 8.0f) * (i * 8.0f)));
            d.p.drawLine(QPointF(x, c.y() - h), QPointF(x, c.y() + h));
        }
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(40, 26, 14));
        d.p.drawEllipse(around(c + QPointF(10, -8), 2.5, 2.5));
        d.solids.push_back(solidCircle(c, 29));
        break;
    }
    default: break;
    }
}

void decorateRoof(Deco &d, int variant)
{
    switch (variant) {
    case 1: {
        // The ridge spans the full width, so it carries on into a tile of the same variant on
        // either side.
        const QRectF ridge(0, 54, kTileSize, 18);
        QLinearGradient g(0, ridge.top(), 0, ridge.bottom());
        g.setColorAt(0, QColor(120, 40, 30));
        g.setColorAt(0.35, QColor(206, 100, 70));
        g.setColorAt(1, QColor(100, 32, 22));
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(0, 0, 0, 80));
        d.p.drawRect(ridge.translated(0, 4));
        d.p.setBrush(g);
        d.p.drawRect(ridge);
        d.p.setPen(QPen(QColor(80, 24, 16), 1.5));
        for (int x = 8; x < kTileSize; x += 24)
            d.p.drawLine(QPointF(x, ridge.top() + 1), QPointF(x, ridge.bottom() - 1));
        break;
    }
    case 14: {
        const QRectF chimney(46, 34, 36, 42);
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(0, 0, 0, 90));
        d.p.drawRect(chimney.translated(8, 10));
        d.p.setPen(QPen(QColor(60, 30, 20), 1.5));
        d.p.setBrush(QColor(150, 80, 60));
        d.p.drawRect(chimney);
        d.p.setPen(QPen(QColor(196, 180, 160), 1));
        // Five courses of 8.4 px fill the 42 px of the chimney, hence four lines between them. The
        // upright joints alternate between 12 and 24 px from the left, which gives the pattern of
        // laid bricks.
        for (int i = 1; i < 5; ++i) {
            const float y = chimney.top() + i * 8.4f;
            d.p.drawLine(QPointF(chimney.left(), y), QPointF(chimney.right(), y));
            const float x = chimney.left() + ((i % 2) ? 12 : 24);
            d.p.drawLine(QPointF(x, y - 8.4f), QPointF(x, y));
        }
        d.p.setPen(QPen(QColor(60, 56, 52), 2));
        d.p.setBrush(QColor(20, 16, 14));
        d.p.drawRect(chimney.adjusted(7, 6, -7, -24));
        d.p.setPen(Qt::NoPen);
        // The puffs drift 9 px right and 7 px up each time, growing while their alpha drops from
        // 150 by 30 to 60.
        for (int i = 0; i < 4; ++i) {
            d.p.setBrush(QColor(220, 220, 224, 150 - i * 30));
            d.p.drawEllipse(around(QPointF(70 + i * 9, 32 - i * 7), 6 + i * 2, 5 + i * 1.5));
        }
        break;
    }
    case 15: {
        const QRectF frame(40, 40, 48, 40);
        // Like the ridge and the chimney, the skylight adds no region, because the roof is solid
        // throughout its base.
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(0, 0, 0, 80));
        d.p.drawRect(frame.translated(4, 6));
        d.p.setPen(QPen(QColor(60, 50, 44), 1.5));
        d.p.setBrush(QColor(200, 196, 186));
        d.p.drawRect(frame);
        QLinearGradient glass(frame.topLeft(), frame.bottomRight());
        glass.setColorAt(0, QColor(200, 230, 250));
        glass.setColorAt(0.5, QColor(90, 140, 190));
        glass.setColorAt(1, QColor(40, 70, 120));
        d.p.setBrush(glass);
        d.p.drawRect(frame.adjusted(5, 5, -5, -5));
        d.p.setPen(QPen(QColor(200, 196, 186), 3));
        d.p.drawLine(QPointF(64, 45), QPointF(64, 75));
        break;
    }
    default: break;
    }
}

void decorateLava(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        for (int i = 0; i < 4; ++i) {
            // One plate per quarter of the tile: i % 2 picks the column, 24 or 80, and i / 2 the
            // row, 30 or 88, with a small random shift. The plates add no region, so they remain
            // solid like the lava.
            const QPointF at(24 + (i % 2) * 56 + d.rng.uniform(-6, 6), 30 + (i / 2) * 58 + d.rng.uniform(-6, 6));
            const QPainterPath plate = blob(at, d.rng.uniform(11, 17), d.rng, 7, 0.3f);
            d.p.setPen(QPen(QColor(255, 196, 70), 2));
            d.p.setBrush(QColor(64, 34, 28));
            d.p.drawPath(plate);
        }
        break;
    case 14:
        for (int i = 0; i < 6; ++i) {
            const QPointF at(d.rng.uniform(20, 108), d.rng.uniform(22, 108));
            const float r = d.rng.uniform(4, 9);
            d.p.setPen(QPen(QColor(130, 30, 10), 1.5));
            d.p.setBrush(litBrush(around(at, r, r), QColor(255, 170, 50), 150, 150));
            d.p.drawEllipse(around(at, r, r));
            d.p.setPen(Qt::NoPen);
            d.p.setBrush(QColor(255, 250, 200, 200));
            d.p.drawEllipse(around(at - QPointF(r * 0.35, r * 0.35), r * 0.25, r * 0.25));
        }
        break;
    case 15: {
        const QPointF c(64, 64);
        const QPainterPath stoneShape = blob(c, 32, d.rng, 9, 0.12f);
        // The glow is the same outline drawn with a wide pen before the stone, so that its outer
        // part is left showing.
        d.p.setPen(QPen(QColor(255, 150, 40), 5));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawPath(stoneShape);
        d.p.setPen(QPen(QColor(30, 26, 26), 1.5));
        d.p.setBrush(litBrush(stoneShape.boundingRect(), QColor(84, 76, 72), 140, 180));
        d.p.drawPath(stoneShape);
        cracks(d.p, d.rng, 2, QColor(40, 34, 32), 1.0f);
        // Opens the otherwise solid lava: the ellipse with radii 30 and 26 nearly fills the stone,
        // whose outline lies at most 32 px from the centre.
        d.solids.push_back({true, around(c, 30, 26), true});
        break;
    }
    default: break;
    }
}

void snowman(QPainter &p, QPointF c)
{
    shadow(p, around(c + QPointF(6, 30), 26, 9), 90);
    const QColor snow(236, 242, 252);
    const QRectF body = around(c + QPointF(0, 14), 22, 20);
    const QRectF head = around(c - QPointF(0, 18), 14, 13);
    p.setPen(QPen(QColor(150, 166, 196), 1.2));
    p.setBrush(litBrush(body, snow, 110, 140));
    p.drawEllipse(body);
    // The scarf goes between body and head, so it lies on the body while the head covers its upper
    // edge.
    p.setPen(QPen(QColor(180, 40, 40), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-12, -4), c + QPointF(12, -4));
    p.drawLine(c + QPointF(8, -4), c + QPointF(12, 8));
    p.setPen(QPen(QColor(150, 166, 196), 1.2));
    p.setBrush(litBrush(head, snow, 110, 140));
    p.drawEllipse(head);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawEllipse(around(c + QPointF(-5, -21), 1.8, 1.8));
    p.drawEllipse(around(c + QPointF(5, -21), 1.8, 1.8));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(around(c + QPointF(0, 6 + i * 8), 1.8, 1.8));
    QPolygonF nose;
    nose << c + QPointF(-1, -17) << c + QPointF(10, -14) << c + QPointF(-1, -14);
    p.setBrush(QColor(240, 130, 40));
    p.drawPolygon(nose);
}

void decorateSnow(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        d.p.setPen(Qt::NoPen);
        d.p.setBrush(QColor(120, 140, 180, 90));
        for (int i = 0; i < 7; ++i) {
            // The trail runs from the lower left, (8, 112), to the upper right, (116, 22). The
            // second print of each pair is 8 px to the right and 6 px ahead, which gives the look
            // of steps.
            const QPointF at(8 + i * 18, 112 - i * 15);
            d.p.drawEllipse(around(at + QPointF(-4, 0), 2.6, 4));
            d.p.drawEllipse(around(at + QPointF(4, -6), 2.6, 4));
        }
        break;
    case 14:
        snowman(d.p, QPointF(64, 62));
        // The circle spans y = 40 to 96. It covers the body down to its lowest point and leaves
        // the top of the head free.
        d.solids.push_back(solidCircle(QPointF(64, 68), 28));
        break;
    case 15:
        pine(d.p, QPointF(64, 110), 96, true);
        // Covers the lower, wide tiers and the foot, from y = 42 to 110. The tip of the tree,
        // which reaches up to y = 14, stays walkable.
        d.solids.push_back(solidCircle(QPointF(64, 76), 34));
        break;
    default: break;
    }
}

void decorateIce(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        // Two passes, white and then a thinner blue, so the blue cracks lie over the white ones.
        // The ice stays walkable.
        cracks(d.p, d.rng, 5, QColor(250, 255, 255, 230), 1.4f);
        cracks(d.p, d.rng, 3, QColor(110, 160, 200, 160), 1.0f);
        break;
    case 14: {
        const QPointF c(64, 66);
        const QPainterPath hole = blob(c, 26, d.rng, 8, 0.12f);
        d.p.setPen(QPen(QColor(250, 255, 255), 4));
        d.p.setBrush(QColor(26, 58, 90));
        d.p.drawPath(hole);
        d.p.setPen(QPen(QColor(70, 120, 160), 1.2));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawArc(around(c, 14, 8), 20 * 16, 120 * 16);
        // Slightly smaller than the hole, whose corners are taken at up to 26 px from the centre,
        // so the icy rim can be stepped on.
        d.solids.push_back(solidCircle(c, 24));
        break;
    }
    case 15: {
        const QPointF c(64, 68);
        shadow(d.p, around(c + QPointF(6, 14), 26, 10), 80);
        QPolygonF outline;
        outline << c + QPointF(0, -34) << c + QPointF(18, -12) << c + QPointF(22, 16)
                << c + QPointF(0, 24) << c + QPointF(-22, 14) << c + QPointF(-16, -14);
        d.p.setPen(QPen(QColor(90, 150, 200), 1.5));
        d.p.setBrush(QColor(170, 220, 246));
        d.p.drawPolygon(outline);
        QPolygonF lit;
        // The bright left facet and the dark right one share the edge from the tip to the point
        // (-2, 2). Below that point the mid-blue of the outline's own fill remains as the front
        // face.
        lit << c + QPointF(0, -34) << c + QPointF(-16, -14) << c + QPointF(-22, 14) << c + QPointF(-2, 2);
        d.p.setBrush(QColor(226, 246, 255));
        d.p.drawPolygon(lit);
        QPolygonF dark;
        dark << c + QPointF(0, -34) << c + QPointF(18, -12) << c + QPointF(22, 16) << c + QPointF(-2, 2);
        d.p.setBrush(QColor(120, 180, 222));
        d.p.drawPolygon(dark);
        d.solids.push_back(solidCircle(c, 24));
        break;
    }
    default: break;
    }
}

void decorateBush(Deco &d, int variant)
{
    const QPointF c(64, 64);
    switch (variant) {
    case 0:
        // The tufts go first, so the bush covers those that happen to fall under it. Variant 1
        // uses the same order and adds berries.
        tufts(d, 4, 4.5f, 40);
        bush(d.p, d.rng, c, 38);
        d.solids.push_back(solidCircle(c, 36));
        break;
    case 1:
        tufts(d, 4, 4.5f, 40);
        bush(d.p, d.rng, c, 38, QColor(60, 80, 200));
        d.solids.push_back(solidCircle(c, 36));
        break;
    case 14:
        bush(d.p, d.rng, QPointF(40, 44), 22);
        bush(d.p, d.rng, QPointF(88, 84), 24);
        // The circles are 1 px smaller than the radii asked for. The centres are about 62 px apart
        // and the radii add up to 44, so a gap of some 18 px stays open between the bushes.
        d.solids.push_back(solidCircle(QPointF(40, 44), 21));
        d.solids.push_back(solidCircle(QPointF(88, 84), 23));
        break;
    case 15:
        bush(d.p, d.rng, c, 38, QColor(246, 150, 190));
        d.solids.push_back(solidCircle(c, 36));
        break;
    default: tufts(d, 5, 4.5f, 10); break;
    }
}

void decorateTree(Deco &d, int variant)
{
    switch (variant) {
    case 0:
        roundTree(d.p, d.rng, QPointF(64, 58), 46);
        // The circle lies 4 px below the centre of the crown, so that it takes in the foot of the
        // trunk, which ends near y = 102.
        d.solids.push_back(solidCircle(QPointF(64, 62), 44));
        break;
    case 1:
        pine(d.p, QPointF(64, 112), 100, false);
        d.solids.push_back(solidCircle(QPointF(64, 76), 34));
        break;
    case 14: {
        const QPointF c(64, 68);
        shadow(d.p, around(c + QPointF(8, 10), 24, 14), 110);
        QLinearGradient bark(c.x() - 18, 0, c.x() + 18, 0);
        bark.setColorAt(0, QColor(130, 90, 50));
        bark.setColorAt(1, QColor(70, 44, 22));
        d.p.setPen(QPen(QColor(46, 28, 14), 1.2));
        d.p.setBrush(bark);
        // The stump is a front face and a rounded lower end, both in bark, with the pale cut
        // surface laid over the upper edge. The rings on that surface share its centre.
        d.p.drawRect(QRectF(c.x() - 18, c.y() - 6, 36, 16));
        d.p.drawEllipse(around(c + QPointF(0, 10), 18, 7));
        const QRectF top = around(c - QPointF(0, 6), 18, 8);
        d.p.setBrush(QColor(214, 176, 120));
        d.p.drawEllipse(top);
        d.p.setPen(QPen(QColor(150, 110, 66), 1));
        d.p.setBrush(Qt::NoBrush);
        d.p.drawEllipse(around(top.center(), 11, 5));
        d.p.drawEllipse(around(top.center(), 5, 2.2));
        d.solids.push_back(solidCircle(c, 20));
        break;
    }
    case 15:
        roundTree(d.p, d.rng, QPointF(64, 58), 46, QColor(220, 40, 36));
        d.solids.push_back(solidCircle(QPointF(64, 62), 44));
        break;
    default: tufts(d, 5, 4.5f, 10); break;
    }
}

void decorateFlowers(Deco &d, int variant)
{
    // No branch adds a region, so flower tiles stay walkable. The default branch puts three
    // flowers on the grass side of the mixed tiles.
    switch (variant) {
    case 0: scatterFlowers(d, 14, {QColor(220, 50, 50), QColor(236, 80, 70)}, 4.0f); break;
    case 1: scatterFlowers(d, 14, {QColor(250, 214, 50), QColor(246, 180, 40)}, 4.0f); break;
    case 14: scatterFlowers(d, 16, {QColor(90, 120, 230), QColor(150, 110, 230)}, 3.6f); break;
    case 15:
        scatterFlowers(d, 8, {QColor(250, 250, 246)}, 5.5f);
        scatterFlowers(d, 8, {QColor(240, 130, 180), QColor(200, 90, 220)}, 4.0f);
        break;
    default: scatterFlowers(d, 3, {QColor(220, 50, 50), QColor(250, 214, 50)}, 3.6f); break;
    }
}

void decoratePath(Deco &d, int variant)
{
    switch (variant) {
    case 1:
        d.p.setPen(Qt::NoPen);
        // This variant is paved all over, so onBase would find no place; the puddles and the grass
        // between the stones take their points straight from the generator.
        for (int i = 0; i < 8; ++i) {
            d.p.setBrush(QColor(110, 86, 56, 120));
            d.p.drawEllipse(around(QPointF(d.rng.uniform(10, 118), d.rng.uniform(10, 118)),
                                   d.rng.uniform(6, 12), d.rng.uniform(4, 8)));
        }
        for (int i = 0; i < 14; ++i)
            tuft(d.p, QPointF(d.rng.uniform(8, 120), d.rng.uniform(10, 120)), 4.0f, QColor(86, 140, 52));
        break;
    case 14: {
        for (int i = 0; i < 5; ++i) {
            // Steps from the lower left to the upper right, 23 px across and 20 px up each time.
            // This variant has no overlay, so the stones are the whole path and lie on grass.
            const QPointF at(18 + i * 23, 104 - i * 20 + d.rng.uniform(-4, 4));
            const QPainterPath stone = blob(at, d.rng.uniform(10, 13), d.rng, 8, 0.15f);
            d.p.setPen(Qt::NoPen);
            d.p.setBrush(QColor(0, 0, 0, 70));
            d.p.drawPath(stone.translated(2, 3));
            d.p.setPen(QPen(QColor(90, 86, 76), 1.2));
            d.p.setBrush(litBrush(stone.boundingRect(), QColor(176, 168, 150), 125, 150));
            d.p.drawPath(stone);
        }
        tufts(d, 6, 4.5f);
        break;
    }
    case 15: {
        const QPointF c(64, 64);
        shadow(d.p, around(c + QPointF(5, 7), 46, 44), 100);
        const QRectF rim = around(c, 42, 42);
        d.p.setPen(QPen(QColor(80, 76, 70), 1.5));
        d.p.setBrush(litBrush(rim, QColor(176, 170, 158), 125, 160));
        d.p.drawEllipse(rim);
        const QRectF pool = around(c, 33, 33);
        QRadialGradient water(c, 33);
        water.setColorAt(0, QColor(110, 180, 230));
        water.setColorAt(1, QColor(40, 100, 170));
        d.p.setBrush(water);
        d.p.drawEllipse(pool);
        // Leaves its faintest pen set, and the centre stone drawn next is outlined with it, since
        // just the brush is changed in between.
        ripples(d.p, c, 50, QColor(220, 240, 255, 160));
        d.p.setBrush(litBrush(around(c, 8, 8), QColor(170, 164, 152)));
        d.p.drawEllipse(around(c, 8, 8));
        d.p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const float a = 2 * kPi * i / 8;
            d.p.setBrush(QColor(240, 250, 255, 190));
            d.p.drawEllipse(around(c + QPointF(std::cos(a) * 14, std::sin(a) * 14), 2, 2));
        }
        // Has the radius of the rim, so the whole fountain blocks while the paving in the corners
        // stays open.
        d.solids.push_back(solidCircle(c, 42));
        break;
    }
    default: break;
    }
}

// kind and variant come from demoTile. Each branch may draw as it likes, but whatever should block
// or open the way has to be pushed to d.solids here.
void decorate(Deco &d, int kind, int variant)
{
    switch (kind) {
    case KGrass: decorateGrass(d, variant); break;
    case KDirt: decorateDirt(d, variant); break;
    case KSand: decorateSand(d, variant); break;
    case KWater: decorateWater(d, variant); break;
    case KDeepWater: decorateDeepWater(d, variant); break;
    case KStone: decorateStone(d, variant); break;
    case KBrick: decorateBrick(d, variant); break;
    case KPlanks: decoratePlanks(d, variant); break;
    case KRoof: decorateRoof(d, variant); break;
    case KLava: decorateLava(d, variant); break;
    case KSnow: decorateSnow(d, variant); break;
    case KIce: decorateIce(d, variant); break;
    case KBush: decorateBush(d, variant); break;
    case KTree: decorateTree(d, variant); break;
    case KFlowers: decorateFlowers(d, variant); break;
    case KPath: decoratePath(d, variant); break;
    default: break;
    }
}

QImage drawCollision(const Kind &kind, const Layout &layout, const std::vector<Solid> &solids)
{
    // Solidity per pixel, from the exact geometry: clean halves, quarters and diagonals.
    std::vector<unsigned char> solid(kTileSize * kTileSize);
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Uses neither wobble nor rounding, so the map can differ from the painted edge by a
            // few pixels. The test is strict: on a DiagNE tile the pixels with x = y have a
            // distance of 0 and take the solidity of the base.
            const bool inOverlay = overlayDistance(layout, px, py, 0.0f) < 0;
            bool s = inOverlay ? kind.overlaySolid : kind.baseSolid;
            // The regions are applied in the order in which they were added, so where two overlap
            // the later one decides.
            for (const Solid &region : solids)
                if (region.contains(px, py))
                    s = !region.walkable;
            solid[y * kTileSize + x] = s;
        }
    }
    auto solidAt = [&](int x, int y) {
        // Outside the tile counts as solid. A solid area that touches the border gets no dark line
        // there, and the areas of neighbouring tiles look joined.
        if (x < 0 || y < 0 || x >= kTileSize || y >= kTileSize)
            return true;
        return solid[y * kTileSize + x] != 0;
    };
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    for (int y = 0; y < kTileSize; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kTileSize; ++x) {
            if (solidAt(x, y)) {
                // A solid pixel with an open neighbour on one of its four sides forms the outline,
                // which thus lies within the solid area and is 1 px wide.
                const bool edge = !solidAt(x - 1, y) || !solidAt(x + 1, y) || !solidAt(x, y - 1)
                                  || !solidAt(x, y + 1);
                // The hatching has stripes 2 px wide in every 8 along the diagonal. As 128 is a
                // multiple of 8, the stripes meet those of the next tile.
                if (edge)
                    out[x] = qRgb(0, 0, 0);
                else if (((x + y) & 7) < 2)
                    out[x] = qRgb(28, 6, 6);
                else
                    out[x] = qRgb(140, 28, 26);
            } else {
                // Lines at 0, 16 and so on up to 112; the line at 128 is the first one of the next
                // tile.
                const bool grid = x % 16 == 0 || y % 16 == 0;
                out[x] = grid ? qRgb(200, 204, 196) : qRgb(238, 240, 232);
            }
        }
    }
    return image;
}

} // namespace

// number must not be negative, as its remainder would then be a negative index. Example: 242 is 15
// * 16 + 2, so kind 15 is KPath and variant 2 the path from east to west. From 256 on the kinds
// repeat, while the random decorations and the label still follow the full number.
TileArt demoTile(int number, bool withNumber)
{
    const int kindIndex = (number / 16) % 16;
    const int variant = number % 16;
    const Kind &kind = kinds()[kindIndex];
    const Layout layout = layoutFor(kindIndex, variant);

    TileArt art;
    art.picture = composeGround(kind, layout);
    std::vector<Solid> solids;
    {
        // The braces end the painter before drawNumber opens another on the same picture.
        QPainter painter(&art.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The seed depends on the number alone, so a tile gets the same random sequence in each
        // run and whether or not it carries a label.
        Rng rng(0x51ED0000u + static_cast<unsigned>(number));
        Deco deco{painter, rng, kind, layout, solids};
        decorate(deco, kindIndex, variant);
    }
    // Reads the regions that decorate has just collected; run earlier, it would show the bare
    // ground without trees, crates or doors.
    art.collision = drawCollision(kind, layout, solids);
    if (withNumber) {
        // The labels go on last and over both pictures, so they hide what lies in the upper left
        // corner but do not change the rest.
        drawNumber(art.picture, number);
        drawNumber(art.collision, number);
    }
    return art;
}

} // namespace quadrivo::art
