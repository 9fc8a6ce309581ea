#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>

namespace quadrivo {

// The checks a metafile passes before the converting libraries see its bytes, and the check of
// the SVG the EMF converter writes before Qt's renderer sees it (Qt Core only, so that they are
// tested and fuzzed on their own). Each throws PlatformError "Metafile image is not valid".
//
// Besides the structure (headers, every record's size, the counts and offsets inside records,
// object indexes, bitmaps), a file may ask only so much of the libraries, whose time or memory
// grows with these without bound. The limits are far above real clip art.
namespace metafilelimits {
// Records in the file (EMF: 100,000 line segments cost the converter 1.3 s and 470 MB).
constexpr int records = 50000;
// SAVEDC nesting, and the largest value a RESTOREDC may name (both libraries walk their saved
// states record by record).
constexpr int saveDepth = 256;
// The points of all poly-line, polygon and poly-polygon records together (Qt's filling of an EMF's
// polygons takes seconds for half a million points).
constexpr qint64 points = 100000;
// Characters of text. The WMF player's cost grows with the square of a string's length (1,000
// characters: 1.1 s), so there a string has at most 512 and the squares of all strings' lengths
// add up to at most 2 * 512^2 (two strings of 512, or 200 of 51). EMF text, drawn by Qt, costs
// by its length (8192 characters: 0.5 s at its dearest height, about 100 pixels; the height
// itself adds nothing beyond: 1,000,000 pixels high, 0.04 s).
constexpr qint64 wmfTextPerRecord = 512;
constexpr qint64 wmfTextSquares = 2 * wmfTextPerRecord * wmfTextPerRecord;
constexpr qint64 emfTextPerRecord = 8192;
constexpr qint64 emfText = 2 * emfTextPerRecord;
// A WMF font's height and width in pixels of the picture, estimated through the largest scale a
// window extent of the file sets (a glyph 32,000 pixels high: 7.6 s and 660 MB).
constexpr double wmfFontPixels = 4096;
// The pixels of all bitmaps in the file (each at most 4096 x 4096); a JPEG or PNG inside a
// bitmap record may not be larger than the size its header declares.
constexpr qint64 bitmapPixels = qint64(4096) * 4096;
} // namespace metafilelimits

// Flood fills in WMF are refused: the player fills pixel by pixel, recursing once per pixel.
// A bitmap with a colour table must use only the entries the table has.

// A picture size from a physical extent in pixels, refused when empty or beyond 4096 a side.
QSize pictureSize(double width, double height);

struct CheckedEmf
{
    QByteArray bytes;   // the records up to and including EMR_EOF, header description blanked
    QSize size;
    QRectF view;        // the frame in the converter's SVG coordinates
};
CheckedEmf checkEmf(const QByteArray &file);

struct CheckedWmf
{
    QByteArray bytes;   // the metafile up to and including META_EOF, its header's sizes made true
    QSize size;         // empty without the placeable header
};
CheckedWmf checkWmf(const QByteArray &file);

// The converter's SVG must be well-formed XML without a document type, entities or processing
// instructions, with no style or script elements, whose links (href attributes, url() values)
// name only its own elements, and whose images are data: URLs, so that the renderer opens nothing.
void checkConvertedSvg(const QByteArray &svg);

} // namespace quadrivo
