#include "pictures/metafilecheck.h"

#include <cmath>
#include <cstdlib>

#include "pictures/metafilecheckshared.h"
#include "pictures/metafilerecords.h"

namespace quadrivo {

using namespace metafilecheck;

namespace {

// WMF functions with their smallest parameter count in 16-bit words, for the records whose
// fixed parameters the player reads.
int wmfMinimumParams(quint16 function)
{
    switch (function) {
    case META_SETBKMODE: case META_SETMAPMODE: case META_SETROP2: case META_SETRELABS:
    case META_SETPOLYFILLMODE: case META_SETSTRETCHBLTMODE: case META_SETTEXTCHAREXTRA:
    case META_INVERTREGION: case META_PAINTREGION: case META_SELECTCLIPREGION:
    case META_SELECTOBJECT: case META_SETTEXTALIGN: case META_RESTOREDC: case META_RESIZEPALETTE:
    case META_DELETEOBJECT: case META_SELECTPALETTE:
        return 1;
    case META_SETBKCOLOR: case META_SETTEXTCOLOR: case META_SETTEXTJUSTIFICATION:
    case META_SETWINDOWORG: case META_SETWINDOWEXT: case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT: case META_OFFSETWINDOWORG: case META_OFFSETVIEWPORTORG:
    case META_LINETO: case META_MOVETO: case META_OFFSETCLIPRGN: case META_FILLREGION:
    case META_SETMAPPERFLAGS: case META_SETLAYOUT: case META_CREATEPALETTE: case META_SETPALENTRIES:
    case META_DIBCREATEPATTERNBRUSH:
        return 2;
    case META_CREATEBRUSHINDIRECT: case META_SCALEWINDOWEXT: case META_SCALEVIEWPORTEXT:
    case META_EXCLUDECLIPRECT: case META_INTERSECTCLIPRECT: case META_ELLIPSE: case META_FLOODFILL:
    case META_RECTANGLE: case META_SETPIXEL: case META_FRAMEREGION: case META_ANIMATEPALETTE:
        return 4;
    case META_CREATEPENINDIRECT: case META_EXTFLOODFILL:
        return 5;
    case META_ROUNDRECT: case META_PATBLT:
        return 6;
    case META_ARC: case META_PIE: case META_CHORD:
        return 8;
    case META_CREATEFONTINDIRECT:
        return 9;
    case META_CREATEREGION:   // the region header
        return 11;
    default:
        return 0;
    }
}

// A DIB that fills the rest of a WMF record from the given byte.
void checkWmfDib(const Bytes &params, qint64 at, Budget &budget)
{
    const Bytes dib = params.sub(at, params.size() - at);
    const quint32 headerSize = dib.u32(0);
    qint64 colours = 0;
    if (headerSize == 12) {
        const int bits = dib.u16(10);
        colours = bits <= 8 ? 3 * (qint64(1) << bits) : 0;
    } else if (headerSize >= 40) {
        const int bits = dib.u16(14);
        const qint64 used = dib.u32(32);
        colours = 4 * (bits <= 8 ? (used ? used : qint64(1) << bits) : used);
        if (dib.u32(16) == 3 && headerSize == 40)   // BITFIELDS masks after the header
            colours += 12;
    }
    require(headerSize > 0 && headerSize + colours <= dib.size());
    checkDib(dib, dib.sub(headerSize + colours, dib.size() - headerSize - colours), budget);
}

// The player draws a font's glyphs at their size in pixels: the largest height or width of the
// file's fonts, and the largest pixels per logical unit a window extent sets (the picture's
// side over the extent; 96 per units-per-inch before any extent).
struct WmfFonts
{
    qint64 largest = 0;
    double scale = 1;
};

// Checks one WMF record's parameters against the record itself, and adds what it asks of the
// player to the budget. picture is the picture's size, or the largest one without the placeable
// header.
void checkWmfRecord(const Bytes &p, quint16 function, quint16 objects, Budget &budget,
                    WmfFonts &fonts, QSize picture)
{
    const qint64 words = p.size() / 2;
    require(words >= wmfMinimumParams(function));
    auto fits = [&](qint64 needed) { require(needed >= 0 && needed <= words); };
    switch (function) {
    case META_POLYGON: case META_POLYLINE:
        fits(1 + 2 * qint64(p.u16(0)));
        budget.addPoints(p.u16(0));
        break;
    case META_POLYPOLYGON: {
        const qint64 polys = p.u16(0);
        fits(1 + polys);
        qint64 points = 0;
        for (qint64 i = 0; i < polys; ++i)
            points += p.u16(2 + 2 * i);
        fits(1 + polys + 2 * points);
        budget.addPoints(points);
        break;
    }
    case META_TEXTOUT: {   // length, string, y, x
        const qint64 length = p.u16(0);
        fits(1 + (length + 1) / 2 + 2);
        budget.addText(length, true);
        break;
    }
    case META_EXTTEXTOUT: {   // y, x, length, options, [rect], string, [dx]
        fits(4);
        const qint64 length = p.u16(4);
        const quint16 options = p.u16(6);
        fits(4 + ((options & 0x0006) ? 4 : 0) + (length + 1) / 2);
        budget.addText(length, true);
        break;
    }
    case META_CREATEFONTINDIRECT:   // height, width, ...
        fonts.largest = std::max({fonts.largest, std::abs(qint64(p.i16(0))), std::abs(qint64(p.i16(2)))});
        break;
    case META_SETWINDOWEXT:   // y, x
        if (p.i16(0) != 0)
            fonts.scale = std::max(fonts.scale, picture.height() / std::abs(double(p.i16(0))));
        if (p.i16(2) != 0)
            fonts.scale = std::max(fonts.scale, picture.width() / std::abs(double(p.i16(2))));
        break;
    case META_SAVEDC:
        budget.save();
        break;
    case META_RESTOREDC:
        budget.restore(p.i16(0));
        break;
    case META_FLOODFILL: case META_EXTFLOODFILL:
        invalid();
    case META_DIBBITBLT:   // raster operation, source and destination, then the DIB
        if (words > 9)
            checkWmfDib(p, 16, budget);
        break;
    case META_DIBSTRETCHBLT:
        if (words > 11)
            checkWmfDib(p, 20, budget);
        break;
    case META_STRETCHDIB:
        fits(11);
        checkWmfDib(p, 22, budget);
        break;
    case META_SETDIBTODEV:
        fits(9);
        checkWmfDib(p, 18, budget);
        break;
    case META_DIBCREATEPATTERNBRUSH:
        fits(2);
        if (p.u16(0) != 3)   // BS_PATTERN carries an old-style bitmap the player skips
            checkWmfDib(p, 4, budget);
        break;
    case META_CREATEPALETTE: case META_SETPALENTRIES: case META_ANIMATEPALETTE:
        fits(2 + 2 * qint64(p.u16(2)));
        break;
    case META_SELECTOBJECT: case META_DELETEOBJECT: case META_SELECTPALETTE:
    case META_SELECTCLIPREGION:
        require(p.u16(0) < objects);
        break;
    default:
        break;
    }
}

} // namespace

CheckedWmf checkWmf(const QByteArray &file)
{
    const Bytes all(file.constData(), file.size());
    qint64 header = 0;
    QSize size;
    require(all.has(0, 18));
    if (all.u32(0) == 0x9AC6CDD7u) {
        require(all.has(0, 22 + 18));
        const qint64 width = std::abs(qint64(all.i16(10)) - all.i16(6));
        const qint64 height = std::abs(qint64(all.i16(12)) - all.i16(8));
        const quint16 inch = all.u16(14);
        require(width > 0 && height > 0 && inch > 0);
        size = pictureSize(width * 96.0 / inch, height * 96.0 / inch);
        header = 22;
    }
    const quint16 kind = all.u16(header);
    require((kind == 1 || kind == 2) && all.u16(header + 2) == 9);
    const quint16 version = all.u16(header + 4);
    require(version == 0x0100 || version == 0x0300);
    const quint16 objects = all.u16(header + 10);

    Budget budget;
    WmfFonts fonts;
    if (header)
        fonts.scale = 96.0 / all.u16(14);
    const QSize picture = header ? size : QSize(maxSide, maxSide);
    qint64 offset = header + 18;
    quint32 largest = 0;
    for (;;) {
        budget.record();
        require(all.has(offset, 6));
        const quint32 words = all.u32(offset);
        const quint16 function = all.u16(offset + 4);
        require(words >= 3 && qint64(words) * 2 <= all.size() - offset);
        checkWmfRecord(all.sub(offset + 6, qint64(words) * 2 - 6), function, objects, budget,
                       fonts, picture);
        largest = std::max(largest, words);
        offset += qint64(words) * 2;
        if (function == META_EOF)
            break;
    }
    require(fonts.largest * fonts.scale <= limits::wmfFontPixels);

    CheckedWmf checked{file.left(qsizetype(offset)), size};
    // The player sizes its record buffer from the header; make it what the records need.
    char *h = checked.bytes.data() + header;
    const quint32 totalWords = quint32((offset - header) / 2);
    qToLittleEndian<quint16>(quint16(totalWords & 0xFFFF), h + 6);
    qToLittleEndian<quint16>(quint16(totalWords >> 16), h + 8);
    qToLittleEndian<quint32>(largest, h + 12);
    return checked;
}

} // namespace quadrivo
