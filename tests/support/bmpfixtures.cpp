/*
 * Builds BMP files in memory from a pattern computed per pixel, so a test can work out the colour
 * a loader should give at any point. Each writer first gathers its pixel block, row by row, and
 * only then calls headers(), which needs the block's size for its fields. Rows go from the bottom
 * up unless a top-down file is asked for. The pattern uses only colours of the palette's cube,
 * which is what makes the 8-bit forms lossless.
 */
#include "support/bmpfixtures.h"
#include "support/lebytes.h"

#include <QList>
#include <QtEndian>

#include <functional>

namespace testsupport {

namespace {

// Colour levels of the 6x6x6 cube that makes up the first 216 entries of the 8-bit palette.
int level(int n)
{
    // Wraps after six steps, so level(7) is 51; n must not be negative, or the level would be too.
    return 51 * (n % 6);
}

int cubeIndex(const QColor &c)
{
    // Exact only for channels that are multiples of 51: (51, 102, 255) gives 36 + 12 + 5 = 53, and
    // paletteColour(53) gives the same colour back.
    return (c.red() / 51) * 36 + (c.green() / 51) * 6 + c.blue() / 51;
}

QColor paletteColour(int index)
{
    if (index < 216)
        return QColor(51 * (index / 36), 51 * ((index / 6) % 6), 51 * (index % 6));
    // Runs from 8 at index 216 to 242 at index 255.
    const int grey = 8 + (index - 216) * 6;   // the rest: greys not in the cube
    return QColor(grey, grey, grey);
}

bool isLight(const QColor &c)
{
    // Light means an average channel value of at least 128: (255, 102, 51) adds up to 408, above
    // the limit of 384.
    return c.red() + c.green() + c.blue() >= 3 * 128;
}

// File header and 40-byte information header, then the palette; the pixel data follows.
QByteArray headers(int width, int height, int bitsPerPixel, quint32 compression,
                   const QList<QColor> &palette, qsizetype pixelBytes)
{
    // Where the pixels start: 54 without a palette, 54 + 1024 = 1078 with 256 entries.
    const quint32 offset = 14 + 40 + quint32(palette.size()) * 4;
    QByteArray out;
    out.append("BM", 2);
    append32(out, offset + quint32(pixelBytes));
    append32(out, 0);
    append32(out, offset);

    append32(out, 40);
    append32(out, quint32(width));
    // A negative height marks a top-down file; the cast keeps its two's complement bits, so -4 is
    // written as 0xFFFFFFFC.
    append32(out, quint32(height));
    append16(out, 1);
    append16(out, quint16(bitsPerPixel));
    append32(out, compression);
    append32(out, quint32(pixelBytes));
    append32(out, 2835);
    append32(out, 2835);
    append32(out, quint32(palette.size()));
    append32(out, 0);
    // Palette entries are stored blue first, with a fourth byte of zero.
    for (const QColor &c : palette) {
        out.append(char(c.blue()));
        out.append(char(c.green()));
        out.append(char(c.red()));
        out.append(char(0));
    }
    return out;
}

int rowBytes(int width, int bitsPerPixel)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

QList<QColor> palette256()
{
    QList<QColor> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(paletteColour(i));
    return palette;
}

QByteArray bmp24Of(int width, int height, bool topDown, const std::function<QColor(int, int)> &at)
{
    const int stride = rowBytes(width, 24);
    QByteArray pixels;
    for (int r = 0; r < height; ++r) {
        // The colour is asked for by picture row, while r counts rows in file order: with height 3
        // a bottom-up file stores y = 2, 1, 0.
        const int y = topDown ? r : height - 1 - r;
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            const QColor c = at(x, y);
            row.append(char(c.blue()));
            row.append(char(c.green()));
            row.append(char(c.red()));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    return headers(width, topDown ? -height : height, 24, 0, {}, pixels.size()) + pixels;
}

} // namespace

QByteArray rleRow(const QList<int> &indices, bool four)
{
    QByteArray out;
    const int n = int(indices.size());
    int i = 0;
    while (i < n) {
        int run = 1;
        // The count has to fit in one byte, so a longer run is split at 255.
        while (i + run < n && run < 255 && indices.at(i + run) == indices.at(i))
            ++run;
        if (run >= 2) {
            out.append(char(run));
            // In RLE4 the byte holds two alternating pixels, so a run of index 5 needs 0x55.
            out.append(char(four ? (indices.at(i) << 4) | indices.at(i) : indices.at(i)));
            i += run;
            continue;
        }
        int literal = 1;
        // The stretch stops before the next equal pair, leaving it to be coded as a run. For 1, 2,
        // 3, 3 it ends after two pixels, and the pair of 3s follows as a run.
        while (i + literal < n && literal < 254
               && !(i + literal + 1 < n && indices.at(i + literal) == indices.at(i + literal + 1)))
            ++literal;
        // After a zero byte the values 0, 1 and 2 are the codes for end of line, end of bitmap and
        // a position change, so absolute mode can only hold three pixels or more.
        if (literal >= 3) {
            out.append(char(0));
            out.append(char(literal));
            QByteArray given;
            for (int k = 0; k < literal; ++k) {
                // In RLE4 the first pixel of each pair goes into the high half of the byte: 1, 2,
                // 3 become 0x12, 0x30.
                const int v = indices.at(i + k);
                if (!four)
                    given.append(char(v));
                else if (k % 2 == 0)
                    given.append(char(v << 4));
                else
                    given[given.size() - 1] = char(given.at(given.size() - 1) | v);
            }
            // The count byte still gives the real number of pixels, so a decoder skips this
            // padding.
            if (given.size() % 2)
                given.append(char(0));
            out.append(given);
        } else {
            for (int k = 0; k < literal; ++k) {
                out.append(char(1));
                const int v = indices.at(i + k);
                out.append(char(four ? (v << 4) : v));
            }
        }
        i += literal;
    }
    return out;
}

// Pure function of the coordinates, which must not be negative. Pixel (3, 1) is level(1),
// level(1), level(1), that is (51, 51, 51); green repeats every six rows.
QColor fixturePixel(int x, int y)
{
    // Rows differ in green, so a flipped picture shows; red changes every 1, 2 or 3 pixels
    // depending on the row, which gives run-length encoding both runs and literal stretches.
    return QColor(level(x / (1 + y % 3)), level(y), level((x + y) / 4));
}

QColor fixturePixelAtDepth(int bitsPerPixel, int x, int y)
{
    const QColor c = fixturePixel(x, y);
    if (bitsPerPixel == 1)
        return isLight(c) ? QColor(Qt::white) : QColor(Qt::black);
    return c;
}

QByteArray bmp24(int width, int height, bool topDown)
{
    return bmp24Of(width, height, topDown, fixturePixel);
}

QByteArray bmpSolid(int width, int height, QColor colour)
{
    return bmp24Of(width, height, false, [colour](int, int) { return colour; });
}

QByteArray bmp8Palette(int width, int height)
{
    const int stride = rowBytes(width, 8);
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < width; ++x)
            row.append(char(cubeIndex(fixturePixel(x, y))));
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    return headers(width, height, 8, 0, palette256(), pixels.size()) + pixels;
}

QByteArray bmp1(int width, int height)
{
    const int stride = rowBytes(width, 1);
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte. A clear
            // bit is index 0, so black must stay first in the palette below.
            if (isLight(fixturePixel(x, y)))
                row[x / 8] = char(row.at(x / 8) | (0x80 >> (x % 8)));
        }
        pixels.append(row);
    }
    return headers(width, height, 1, 0, {QColor(Qt::black), QColor(Qt::white)}, pixels.size())
           + pixels;
}

QByteArray bmpRle8(int width, int height)
{
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        QList<int> indices;
        for (int x = 0; x < width; ++x)
            indices.append(cubeIndex(fixturePixel(x, y)));
        pixels.append(rleRow(indices, false));
        // The topmost row, written last, is closed by the end of bitmap code alone.
        if (y > 0) {
            pixels.append(char(0));   // end of line
            pixels.append(char(0));
        }
    }
    pixels.append(char(0));   // end of bitmap
    pixels.append(char(1));
    constexpr quint32 BI_RLE8 = 1;
    return headers(width, height, 8, BI_RLE8, palette256(), pixels.size()) + pixels;
}

} // namespace testsupport
