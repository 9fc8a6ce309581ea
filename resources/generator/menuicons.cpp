/*
 * Draws the menu icons and the program's and layout file's pictures from tables of letters and
 * filled rectangles, with paletteColor as the one map from letter to colour. A menu icon function
 * makes its own 16 px Canvas, lays shapes on it, later ones covering earlier ones, and returns the
 * image; menuIcons puts it in the slot of its MenuIcon. The two theme pictures are templates over
 * the canvas type, so one drawing gives pixels through Canvas in themePicture and SVG rectangles
 * through SvgCanvas in themeSvg. Nothing that changes is kept between calls.
 */
#include "menuicons.h"

#include "resources/menuicon.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cstring>
#include <utility>

namespace quadrivo::art {

namespace {

using Rows = std::array<const char *, 16>;

// The sixteen colours of the classic palette, one letter each; '.' is transparent.
QRgb paletteColor(char c)
{
    switch (c) {
    case 'k': return qRgba(0, 0, 0, 255);
    case 'r': return qRgba(128, 0, 0, 255);
    case 'g': return qRgba(0, 128, 0, 255);
    case 'y': return qRgba(128, 128, 0, 255);
    case 'b': return qRgba(0, 0, 128, 255);
    case 'm': return qRgba(128, 0, 128, 255);
    case 't': return qRgba(0, 128, 128, 255);
    case 's': return qRgba(192, 192, 192, 255);
    case 'd': return qRgba(128, 128, 128, 255);
    case 'R': return qRgba(255, 0, 0, 255);
    case 'G': return qRgba(0, 255, 0, 255);
    case 'Y': return qRgba(255, 255, 0, 255);
    case 'B': return qRgba(0, 0, 255, 255);
    case 'M': return qRgba(255, 0, 255, 255);
    case 'C': return qRgba(0, 255, 255, 255);
    case 'w': return qRgba(255, 255, 255, 255);
    // Unknown letters come here as well as '.'. Canvas::set would write this value and clear the
    // pixel, whereas SvgCanvas::fill lays nothing for it.
    default: return qRgba(0, 0, 0, 0);
    }
}

class Canvas
{
public:
    explicit Canvas(int size)
        : mImage(size, size, QImage::Format_ARGB32)
    {
        // A new QImage holds undefined pixels until it is filled.
        mImage.fill(Qt::transparent);
    }

    void set(int x, int y, char c)
    {
        // Shapes may hang over the edge; the part outside is dropped here.
        if (x >= 0 && y >= 0 && x < mImage.width() && y < mImage.height())
            mImage.setPixel(x, y, paletteColor(c));
    }

    // Rows of letters laid over what is there; '.' leaves a pixel as it is.
    void layer(const Rows &rows, int dx = 0, int dy = 0)
    {
        for (int y = 0; y < 16; ++y) {
            const char *row = rows[y];
            // A table with fewer than 16 entries has null pointers at its end, which strlen must
            // not see. An empty string needs no such test: it is a row of no letters.
            if (!row)
                continue;
            const int n = int(std::strlen(row));
            for (int x = 0; x < n; ++x)
                if (row[x] != '.')
                    set(x + dx, y + dy, row[x]);
        }
    }

    // Covers x to x + w - 1 and y to y + h - 1. A width or height of zero or less draws nothing,
    // which the folded corner in drawLayoutFileIcon counts on in its first row.
    void fill(int x, int y, int w, int h, char c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, c);
    }

    void frame(int x, int y, int w, int h, char c)
    {
        fill(x, y, w, 1, c);
        fill(x, y + h - 1, w, 1, c);
        fill(x, y, 1, h, c);
        fill(x + w - 1, y, 1, h, c);
    }

    // A window: black frame, title bar of `title` (two rows once the window is tall enough),
    // white client area.
    void window(int x, int y, int w, int h, char title)
    {
        // White goes down first and the frame last, so the black border stays whole. At h = 8 row
        // 1 is the title, row 2 the black line and rows 3 to 6 stay white; at h = 16 the title
        // takes rows 1 and 2, and white starts at row 4.
        fill(x, y, w, h, 'w');
        const int bar = h >= 9 ? 2 : 1;
        fill(x + 1, y + 1, w - 2, bar, title);
        fill(x + 1, y + 1 + bar, w - 2, 1, 'k');
        frame(x, y, w, h, 'k');
    }

    // A reference into the canvas. The icon functions return QImage by value, and that copy shares
    // the pixels and outlives the canvas.
    const QImage &image() const { return mImage; }

private:
    QImage mImage;
};

const Rows kScissors{{
    "................",
    "...k........k...",
    "...kd......dk...",
    "....kd....dk....",
    "....kd....dk....",
    ".....kd..dk.....",
    "......kddk......",
    ".......kk.......",
    "......rrrr......",
    ".....rr..rr.....",
    "..rrrr....rrrr..",
    ".rr..r....r..rr.",
    ".r...r....r...r.",
    ".rr.rr....rr.rr.",
    "..rrr......rrr..",
    "................",
}};

const Rows kCopy{{
    "................",
    ".kkkkkkkk.......",
    ".kwwwwwwk.......",
    ".kwddddwk.......",
    ".kwwwwwwk.......",
    ".kwdddkkkkkkkk..",
    ".kwwwwkwwwwwwk..",
    ".kwdddkwddddwk..",
    ".kwwwwkwwwwwwk..",
    ".kkkkkkwddddwk..",
    "......kwwwwwwk..",
    "......kwddddwk..",
    "......kwwwwwwk..",
    "......kwddddwk..",
    "......kwwwwwwk..",
    "......kkkkkkkk..",
}};

const Rows kPaste{{
    "................",
    ".....kkkkkk.....",
    ".kkkkkssssskkk..",
    ".kyyykkkkkkyyk..",
    ".kyyyyyyyyyyyk..",
    ".kyyyyyyyyyyyk..",
    ".kyyykkkkkkkkkk.",
    ".kyyykwwwwwwwwk.",
    ".kyyykwddddddwk.",
    ".kyyykwwwwwwwwk.",
    ".kyyykwddddddwk.",
    ".kyyykwwwwwwwwk.",
    ".kyyykwddddwwwk.",
    ".kyyykwwwwwwwwk.",
    ".kkkkkkkkkkkkkk.",
    "................",
}};

const Rows kDownArrow{{
    "......kkkk......",
    "......kbbk......",
    "......kbbk......",
    "......kbbk......",
    "...kkkkbbkkkk...",
    "....kbbbbbbk....",
    ".....kbbbbk.....",
    "......kbbk......",
    ".......kk.......",
    "", "", "", "", "", "", "",
}};

const Rows kExit{{
    "................",
    ".kkkkkkkk.......",
    ".kdrrrrrk.......",
    ".kdrrrrrk.......",
    ".kdrrrrrk...g...",
    ".kdrrrrrk...gg..",
    ".kdrrrrrkgggggg.",
    ".kdrrrYrkggggggg",
    ".kdrrrrrkgggggg.",
    ".kdrrrrrk...gg..",
    ".kdrrrrrk...g...",
    ".kdrrrrrk.......",
    ".kdrrrrrk.......",
    ".kdrrrrrk.......",
    ".kkkkkkkk.......",
    "................",
}};

const Rows kNewPage{{
    "................",
    "...kkkkkkk......",
    "...kwwwwwkk.....",
    "...kwwwwwksk....",
    "...kwwwwwkkkk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kwwwwwwwwk...",
    "...kkkkkkkkkk...",
}};

// Touches no pixel of kNewPage: it lies in columns 11 to 13 of rows 0 to 2, where the page ends at
// column 10.
const Rows kSparkle{{
    "............Y...",
    "...........YwY..",
    "............Y...",
    "", "", "", "", "", "", "", "", "", "", "", "", "",
}};

const Rows kFolder{{
    "................",
    "................",
    ".kkkk...........",
    "kyyyyk..........",
    "kyyyyykkkkkkk...",
    "kyyyyyyyyyyyk...",
    "kyyykkkkkkkkkkkk",
    "kyykYYYYYYYYYYk.",
    "kyykYYYYYYYYYYk.",
    "kykYYYYYYYYYYk..",
    "kykYYYYYYYYYYk..",
    "kkYYYYYYYYYYk...",
    "kkYYYYYYYYYYk...",
    "kkkkkkkkkkkk....",
    "................",
    "................",
}};

const Rows kDisk{{
    "kkkkkkkkkkkkkkk.",
    "kbbssssssssbbbk.",
    "kbbsssbbsssbbbk.",
    "kbbsssbbsssbbbk.",
    "kbbssssssssbbbk.",
    "kbbbbbbbbbbbbbk.",
    "kbbbbbbbbbbbbbk.",
    "kbwwwwwwwwwwwbk.",
    "kbwddddddddwwbk.",
    "kbwwwwwwwwwwwbk.",
    "kbwddddddwwwwbk.",
    "kbwwwwwwwwwwwbk.",
    "kbwwwwwwwwwwwbk.",
    "kbwwwwwwwwwwwbk.",
    "kkkkkkkkkkkkkkk.",
    "................",
}};

const Rows kPencil{{
    "", "", "", "", "", "", "",
    ".............kk.",
    "............kRRk",
    "...........kYYk.",
    "..........kYYk..",
    ".........kYYk...",
    "........kYYk....",
    "........kwk.....",
    "........kk......",
    "",
}};

const Rows kSmallPage{{
    "................",
    ".kkkkkkk........",
    ".kwwwwwkk.......",
    ".kwwwwwksk......",
    ".kwddwwkkkk.....",
    ".kwwwwwwwwk.....",
    ".kwddddddwk.....",
    ".kwwwwwwwwk.....",
    ".kwddddddwk.....",
    ".kwwwwwwwwk.....",
    ".kwddddwwwk.....",
    ".kwwwwwwwwk.....",
    ".kwwwwwwwwk.....",
    ".kwwwwwwwwk.....",
    ".kwwwwwwwwk.....",
    ".kkkkkkkkkk.....",
}};

const Rows kCross{{
    "", "", "", "", "", "", "",
    "........kk...kk.",
    ".......kRRk.kRRk",
    "........kRRkRRk.",
    ".........kRRRk..",
    ".........kRRRk..",
    "........kRRkRRk.",
    ".......kRRk.kRRk",
    "........kk...kk.",
    "",
}};

// 'C' is only a marker here: about turns it into 'B' and help into 'Y', so the cyan reaches
// neither icon.
const Rows kCircle{{
    ".....kkkkkk.....",
    "...kkCCCCCCkk...",
    "..kCCCCCCCCCCk..",
    ".kCCCCCCCCCCCCk.",
    ".kCCCCCCCCCCCCk.",
    "kCCCCCCCCCCCCCCk",
    "kCCCCCCCCCCCCCCk",
    "kCCCCCCCCCCCCCCk",
    "kCCCCCCCCCCCCCCk",
    "kCCCCCCCCCCCCCCk",
    "kCCCCCCCCCCCCCCk",
    ".kCCCCCCCCCCCCk.",
    ".kCCCCCCCCCCCCk.",
    "..kCCCCCCCCCCk..",
    "...kkCCCCCCkk...",
    ".....kkkkkk.....",
}};

const Rows kInfoGlyph{{
    "",
    "",
    ".......ww.......",
    ".......ww.......",
    "",
    "......www.......",
    ".......ww.......",
    ".......ww.......",
    ".......ww.......",
    ".......ww.......",
    ".......ww.......",
    "......wwww......",
    "", "", "", "",
}};

const Rows kQuestionGlyph{{
    "",
    "",
    "......bbbb......",
    ".....bb..bb.....",
    ".....bb..bb.....",
    ".........bb.....",
    "........bb......",
    ".......bb.......",
    ".......bb.......",
    "",
    ".......bb.......",
    ".......bb.......",
    "", "", "", "",
}};

// Points down into the grid of loadTileSet, which starts at row 3 and so is covered in its upper
// right corner.
const Rows kInArrow{{
    "...........kkkk.",
    "...........kGGk.",
    "...........kGGk.",
    "..........kkGGkk",
    "..........kGGGGk",
    "...........kGGk.",
    "............kk..",
    "", "", "", "", "", "", "", "", "",
}};

const Rows kPicture{{
    "................",
    "kkkkkkkkkkkk....",
    "kCCCCCCCCCCk....",
    "kCCCCCCCYYCk....",
    "kCCCCCCCYYCk....",
    "kCCCCCCCCCCk....",
    "kCCCgCCCCCCk....",
    "kCCgggCCCgCk....",
    "kCgggggCgggk....",
    "kggggggggggk....",
    "kggggggggggk....",
    "kkkkkkkkkkkk....",
    "", "", "", "",
}};

const Rows kOutArrow{{
    "", "", "", "", "", "", "", "", "",
    "............k...",
    "............kk..",
    ".......kkkkkkGk.",
    ".......kGGGGGGGk",
    ".......kkkkkkGk.",
    "............kk..",
    "............k...",
}};

QImage cut()
{
    Canvas c(16);
    c.layer(kScissors);
    return c.image();
}

QImage copy()
{
    Canvas c(16);
    c.layer(kCopy);
    return c.image();
}

QImage paste()
{
    Canvas c(16);
    c.layer(kPaste);
    return c.image();
}

QImage cascadeWindows()
{
    Canvas c(16);
    c.window(0, 0, 10, 8, 'd');
    c.window(3, 3, 10, 8, 'd');
    c.window(6, 6, 10, 8, 'b');
    return c.image();
}

QImage minimiseAll()
{
    Canvas c(16);
    c.layer(kDownArrow, 0, 0);
    c.window(0, 11, 7, 5, 'b');
    c.window(9, 11, 7, 5, 'b');
    return c.image();
}

QImage exitIcon()
{
    Canvas c(16);
    c.layer(kExit);
    return c.image();
}

QImage newFile()
{
    Canvas c(16);
    c.layer(kNewPage);
    c.layer(kSparkle);
    return c.image();
}

QImage openFile()
{
    Canvas c(16);
    c.layer(kFolder);
    return c.image();
}

QImage save()
{
    Canvas c(16);
    c.layer(kDisk);
    return c.image();
}

QImage closeFile()
{
    Canvas c(16);
    c.layer(kSmallPage);
    c.layer(kCross);
    return c.image();
}

QImage about()
{
    Canvas c(16);
    c.layer(kCircle);
    // The 'i' on blue rather than the cyan of the help circle.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (c.image().pixel(x, y) == paletteColor('C'))
                c.set(x, y, 'B');
    c.layer(kInfoGlyph);
    return c.image();
}

QImage saveAs()
{
    Canvas c(16);
    c.layer(kDisk);
    c.layer(kPencil);
    return c.image();
}

// A 3x3 grid of coloured tiles with 3 px cells, its top-left corner at (x, y).
void tileGrid(Canvas &c, int x, int y, const char *colors)
{
    // Three cells of 3 px and four lines make 13. The cells start 1, 5 and 9 px in, and colors
    // must hold nine letters, row by row.
    c.fill(x, y, 13, 13, 'k');
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            c.fill(x + 1 + i * 4, y + 1 + j * 4, 3, 3, colors[j * 3 + i]);
}

QImage loadTileSet()
{
    Canvas c(16);
    tileGrid(c, 0, 3, "gYBsgBryg");
    c.layer(kInArrow);
    return c.image();
}

QImage exportBitmap()
{
    Canvas c(16);
    c.layer(kPicture);
    c.layer(kOutArrow);
    return c.image();
}

QImage detectCollision()
{
    Canvas c(16);
    c.fill(0, 0, 16, 16, 'w');
    for (int i = 0; i < 16; i += 5) {
        c.fill(i, 0, 1, 16, 'd');
        c.fill(0, i, 16, 1, 'd');
    }
    // Three solid cells as one L-shaped block: dark red, a black hatch, a black outline.
    auto inBlock = [](int x, int y) { return x >= 5 && x < 16 && y >= 5 && y < 16 && (y <= 10 || x >= 10); };
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!inBlock(x, y))
                continue;
            // A block pixel with a neighbour outside is outline. x = 16 counts as outside, so the
            // block is closed at the picture's edge too.
            const bool edge = !inBlock(x - 1, y) || !inBlock(x + 1, y) || !inBlock(x, y - 1) || !inBlock(x, y + 1);
            // The hatch runs diagonally, as x + y is constant along it: (7, 8) sums to 15 and is
            // black, (7, 7) to 14 and is red.
            c.set(x, y, edge || (x + y) % 3 == 0 ? 'k' : 'r');
        }
    }
    return c.image();
}

QImage tileHorizontally()
{
    Canvas c(16);
    c.window(0, 0, 16, 8, 'd');
    c.window(0, 8, 16, 8, 'b');
    return c.image();
}

QImage tileVertically()
{
    Canvas c(16);
    c.window(0, 0, 8, 16, 'd');
    c.window(8, 0, 8, 16, 'b');
    return c.image();
}

QImage cascadeStaircase()
{
    Canvas c(16);
    // Steps of 2 px from (0, 2); the last window ends at column 14 and row 14, and it alone has
    // the blue title.
    for (int i = 0; i < 4; ++i)
        c.window(i * 2, i * 2 + 2, 9, 7, i == 3 ? 'b' : 'd');
    return c.image();
}

QImage arrangeIcons()
{
    Canvas c(16);
    c.window(0, 0, 16, 16, 'b');
    for (int i = 0; i < 3; ++i) {
        c.fill(2 + i * 4, 11, 3, 3, 'y');
        c.frame(2 + i * 4, 11, 3, 3, 'k');
    }
    return c.image();
}

QImage help()
{
    Canvas c(16);
    c.layer(kCircle);
    // Matching the exact colour leaves the black rim and the transparent corners alone; ARGB32
    // keeps a colour just as it was set.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (c.image().pixel(x, y) == paletteColor('C'))
                c.set(x, y, 'Y');
    c.layer(kQuestionGlyph);
    return c.image();
}

// The same drawing as vector shapes: every fill is one square-cornered rectangle of its colour,
// laid over the ones before, so that an SVG renderer at the drawing's size (or a whole multiple of
// it) gives the pixels of the bitmap drawing.
class SvgCanvas
{
public:
    explicit SvgCanvas(int size)
        : mSize(size)
    {
    }

    void set(int x, int y, char c) { fill(x, y, 1, 1, c); }

    void fill(int x, int y, int w, int h, char c)
    {
        const QRgb rgb = paletteColor(c);
        if (qAlpha(rgb) == 0 || w <= 0 || h <= 0)
            return;   // transparent: nothing to lay
        // name() gives #rrggbb without alpha, which loses nothing as the letters that get here are
        // opaque: 'g' becomes #008000. None of the values holds a '%', which the next arg() could
        // take for a place marker.
        mShapes += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                       .arg(x)
                       .arg(y)
                       .arg(w)
                       .arg(h)
                       .arg(QColor(rgb).name())
                       .toLatin1();
    }

    // One unit of the viewBox is one pixel of the drawing, and crispEdges asks the renderer not to
    // smooth edges. The shapes are only read, so drawing may go on afterwards.
    QByteArray document() const
    {
        const QByteArray size = QByteArray::number(mSize);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + size + "\" height=\"" + size
               + "\" viewBox=\"0 0 " + size + " " + size + "\" shape-rendering=\"crispEdges\">\n"
               + mShapes + "</svg>\n";
    }

private:
    int mSize;
    // Rectangles in the order drawn; SVG paints in document order, so later ones cover earlier
    // ones as on Canvas.
    QByteArray mShapes;
};

// A grid of cols x rows cells of `cell` px at (x0, y0), with a black line between them and round
// about; each cell has its colour of `colors`, dithered with the lighter partner colour.
template<typename C>
void drawGrid(C &c, int x0, int y0, int cols, int rows, int cell, const char *colors)
{
    // The black block goes first, and the cells leave one pixel of it between them: four columns
    // of 6 px take 4 * 7 + 1 = 29.
    c.fill(x0, y0, cols * (cell + 1) + 1, rows * (cell + 1) + 1, 'k');
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const char color = colors[j * cols + i];
            const int cx = x0 + 1 + i * (cell + 1);
            const int cy = y0 + 1 + j * (cell + 1);
            c.fill(cx, cy, cell, cell, color);
            // A dither of the lighter partner colour gives each cell some texture.
            char light = '.';
            // Letters without a partner, such as 'w', keep '.' and stay plain.
            switch (color) {
            case 'g': light = 'G'; break;
            case 'b': light = 'B'; break;
            case 'r': light = 'R'; break;
            case 'y': light = 'Y'; break;
            case 'd': light = 's'; break;
            case 't': light = 'C'; break;
            default: break;
            }
            if (light == '.')
                continue;
            // One pixel in five, shifted from row to row: row 0 has x = 0 and 5, row 1 has 3, row
            // 2 has 1. A cell of 1 px consists of its first pixel only and so turns wholly into
            // the lighter colour.
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    if ((x + 2 * y) % 5 == 0)
                        c.set(cx + x, cy + y, light);
        }
    }
}

// The program's picture at `size`: the grid centred, with a grey drop shadow.
template<typename C>
void drawProgramIcon(C &c, int size)
{
    int cols = 4, rows = 3, cell = (size - 4) / 4 - 1;   // the cell that leaves a pixel of shadow and a margin: 6 at 32 px
    const char *colors = "gbtgyrdbggyr";
    // Four columns would leave cells of 2 px at 16 px. Two columns of 6 px make 15, and the shadow
    // takes the last pixel.
    if (size <= 16) {
        cols = 2, rows = 2, cell = 6;
        colors = "gbry";
    }
    const int w = cols * (cell + 1) + 1;
    const int h = rows * (cell + 1) + 1;
    // The 1 taken off keeps room for the shadow: at 32 px the grid is 29 by 22, giving x0 = 1 and
    // y0 = 4, and the shadow ends at column 30.
    const int x0 = (size - w - 1) / 2;
    const int y0 = (size - h - 1) / 2;
    c.fill(x0 + 1, y0 + 1, w, h, 'd');
    drawGrid(c, x0, y0, cols, rows, cell, colors);
}

// The layout file's picture at `size`: a page with its top right corner folded over, a grey drop
// shadow, the 4x3 grid of the program's picture on it and, where there is room, lines of text
// under the grid (a layout file is text naming the cells' pictures).
template<typename C>
void drawLayoutFileIcon(C &c, int size)
{
    // At 32 px this gives x0 4, width 24, height 31 and fold 8. The height stops one short of the
    // picture so that the shadow has the last row.
    const int x0 = size / 8, width = size - 2 * x0, height = size - 1, fold = size / 4;
    // At 32 px right is 27 and bottom 30; rowEnd then goes from 20 in row 0 to 27 in row 7, where
    // the fold meets the side.
    const int right = x0 + width - 1, bottom = height - 1;
    // Rows of the page: in the corner's rows the page ends at the fold's diagonal.
    const auto rowEnd = [&](int y) { return y < fold ? right - fold + 1 + y : right; };
    for (int y = 0; y < height; ++y)
        c.fill(x0 + 1, y + 1, rowEnd(y) - x0 + 1, 1, 'd');
    // A full black row, then white one pixel in from both ends: what stays black is the outline,
    // diagonal included. The first and last rows get no white.
    for (int y = 0; y < height; ++y) {
        c.fill(x0, y, rowEnd(y) - x0 + 1, 1, 'k');
        if (y > 0 && y < bottom)
            c.fill(x0 + 1, y, rowEnd(y) - x0 - 1, 1, 'w');
    }
    // The folded flap: the triangle under the diagonal, outlined on its left and at its foot.
    const int flapX = right - fold + 1;
    // In row v the grey is v - 1 wide, which stops short of the black diagonal at flapX + v; in
    // row 1 only the left line is drawn.
    for (int v = 1; v < fold - 1; ++v) {
        c.set(flapX, v, 'k');
        c.fill(flapX + 1, v, v - 1, 1, 's');
    }
    c.fill(flapX, fold - 1, fold, 1, 'k');

    const int pad = size / 24;   // none at 16 and 22 px, where the grid needs all the room
    const int inner = width - 2 - 2 * pad;
    // At 32 px inner is 20, so the cell is 19 / 4 - 1 = 3 and the grid 17 wide, set in by half of
    // the 3 px left over. At 16 px the cell is 1.
    const int cell = (inner - 1) / 4 - 1;
    const int gridW = 4 * (cell + 1) + 1, gridH = 3 * (cell + 1) + 1;
    const int gridY = fold + 1;
    drawGrid(c, x0 + 1 + pad + (inner - gridW) / 2, gridY, 4, 3, cell, "gbtgyrdbggyr");
    // Starts one row below the grid and keeps clear of the page's foot; odd lines are three
    // quarters long. At 32 px these are rows 23, 25 and 27, with widths 20, 15 and 20; at 16 px no
    // line fits.
    for (int y = gridY + gridH + 1, line = 0; y + 2 <= bottom; y += 2, ++line)
        c.fill(x0 + 1 + pad, y, line % 2 ? inner * 3 / 4 : inner, 1, 'd');
}

// Up to 48 px the pictures are drawn for their size, with one-pixel lines; from 64 px on they
// are the 32 px picture enlarged by a whole factor, pixel for pixel, so that they stay crisp.
template<typename Draw>
QImage themePicture(int size, Draw draw)
{
    // The inner call asks for 32, which is below 64, so it goes no deeper. FastTransformation
    // repeats pixels instead of blending them.
    if (size >= 64 && size % 32 == 0)
        return themePicture(32, draw).scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Canvas c(size);
    draw(c, size);
    return c.image();
}

// The scalable form of a picture: its 32 px drawing as shapes.
template<typename Draw>
QByteArray themeSvg(Draw draw)
{
    SvgCanvas c(32);
    draw(c, 32);
    return c.document();
}

// A function template cannot be passed on by name alone; these lambdas can, and auto & takes
// Canvas as well as SvgCanvas.
const auto kProgramIcon = [](auto &c, int size) { drawProgramIcon(c, size); };
const auto kLayoutFileIcon = [](auto &c, int size) { drawLayoutFileIcon(c, size); };

} // namespace

std::vector<QImage> menuIcons()
{
    // The slot comes from the enum value, so the order of the calls does not matter, and main
    // turns the slot's index into the file name. A slot without a put stays a null image, which
    // cannot be saved, and the generator then ends with 1.
    std::vector<QImage> icons(kMenuIconCount);
    auto put = [&icons](MenuIcon icon, QImage picture) { icons[size_t(icon)] = std::move(picture); };
    put(MenuIcon::Cut, cut());
    put(MenuIcon::Copy, copy());
    put(MenuIcon::Paste, paste());
    put(MenuIcon::Cascade, cascadeWindows());
    put(MenuIcon::MinimizeAll, minimiseAll());
    put(MenuIcon::Exit, exitIcon());
    put(MenuIcon::New, newFile());
    put(MenuIcon::Open, openFile());
    put(MenuIcon::Save, save());
    put(MenuIcon::Close, closeFile());
    put(MenuIcon::About, about());
    put(MenuIcon::SaveAs, saveAs());
    put(MenuIcon::LoadTileSet, loadTileSet());
    put(MenuIcon::ExportBitmap, exportBitmap());
    put(MenuIcon::DetectCollision, detectCollision());
    put(MenuIcon::TileHorizontally, tileHorizontally());
    put(MenuIcon::TileVertically, tileVertically());
    put(MenuIcon::CascadeStaircase, cascadeStaircase());
    put(MenuIcon::Arrange, arrangeIcons());
    put(MenuIcon::Help, help());
    return icons;
}

QImage programIcon(int size)
{
    return themePicture(size, kProgramIcon);
}

QByteArray programIconSvg()
{
    return themeSvg(kProgramIcon);
}

QImage layoutFileIcon(int size)
{
    return themePicture(size, kLayoutFileIcon);
}

QByteArray layoutFileIconSvg()
{
    return themeSvg(kLayoutFileIcon);
}

std::vector<int> programIconThemeSizes()
{
    // A new size of 64 or more should be a multiple of 32; otherwise themePicture draws it at its
    // own size, with one-pixel lines.
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

} // namespace quadrivo::art
