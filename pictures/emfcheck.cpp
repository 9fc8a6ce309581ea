#include "pictures/metafilecheck.h"

#include <cmath>

#include "pictures/metafilecheckshared.h"
#include "pictures/metafilerecords.h"

namespace quadrivo {

using namespace metafilecheck;

namespace {

// A DIB given as offsets and sizes inside an EMF record; no bitmap when both sizes are zero.
void checkEmfDib(const Bytes &record, qint64 at, Budget &budget)
{
    const quint32 offBmi = record.u32(at);
    const quint32 cbBmi = record.u32(at + 4);
    const quint32 offBits = record.u32(at + 8);
    const quint32 cbBits = record.u32(at + 12);
    if (cbBmi == 0 && cbBits == 0)
        return;
    require(offBmi >= 8 && offBits >= 8);
    checkDib(record.sub(offBmi, cbBmi), record.sub(offBits, cbBits), budget);
}

// The smallest size of the EMF records whose fixed fields the converter reads; 0 for records
// it skips or whose fields it does not read. The table is indexed by the record type
// (EmfRecordType), ten to a row.
quint32 emfMinimumSize(quint32 type)
{
    static const quint16 sizes[] = {
        0,   88,  28,  28,  28,  28,  28,  32,  32,  16,    // 0-9
        16,  16,  16,  16,  20,  20,  12,  12,  12,  12,    // 10-19
        12,  12,  12,  32,  12,  12,  16,  16,  8,   24,    // 20-29
        24,  24,  24,  8,   12,  32,  36,  12,  28,  24,    // 30-39
        12,  28,  24,  24,  32,  40,  40,  40,  12,  16,    // 40-49
        20,  16,  8,   24,  16,  40,  28,  12,  12,  8,     // 50-59
        8,   8,   24,  24,  24,  8,   8,   12,  8,   0,     // 60-69
        12,  32,  40,  28,  28,  16,  100, 108, 128, 140,   // 70-79
        76,  80,  104, 76,  76,  28,  28,  28,  28,  28,    // 80-89
        32,  32,  28,  32,  32,  52,  0,   0,   12,  0,     // 90-99
        12,  12,  0,   0,   48,  0,   0,   0,   36,  0,     // 100-109
        0,   0,   0,   0,   108, 12,  108, 0,   36,  0,     // 110-119
    };
    return type < sizeof sizes / sizeof sizes[0] ? sizes[type] : 0;
}

// The converter writes text into the SVG as it is, inside CDATA sections, and a font's face name
// inside an attribute: a string that would end the section (or the attribute) is refused. The
// string is count characters of unit bytes from at; a face name ends at its first NUL.
void checkEmfString(const Bytes &r, qint64 at, qint64 count, int unit, bool faceName)
{
    auto character = [&](qint64 i) { return unit == 2 ? r.u16(at + 2 * i) : r.u8(at + i); };
    for (qint64 i = 0; i < count; ++i) {
        const quint32 c = character(i);
        if (faceName) {
            if (c == 0)
                return;
            require(c != '"' && c != '<' && c != '>' && c != '&');
        } else if (c == '>' && i >= 2) {
            require(character(i - 1) != ']' || character(i - 2) != ']');
        }
    }
}

// Checks one EMF record's counts, offsets and object indexes against the record itself, and
// adds what it asks of the converter to the budget.
void checkEmfRecord(const Bytes &r, quint32 type, quint32 handles, Budget &budget)
{
    const qint64 size = r.size();
    require(size >= emfMinimumSize(type));
    auto fits = [&](qint64 end) { require(end >= 0 && end <= size); };
    auto createdIndex = [&](qint64 at) {
        const quint32 index = r.u32(at);
        require(index >= 1 && index < handles);
    };
    auto usedIndex = [&](qint64 at) {
        const quint32 index = r.u32(at);
        require((index & 0x80000000u) || index < handles);
    };
    // Counts of the poly-polygon records: the polygons' point counts must add up within cpts.
    auto polyCounts = [&](qint64 polys, qint64 points, qint64 pointSize) {
        fits(32 + 4 * polys + pointSize * points);
        qint64 total = 0;
        for (qint64 i = 0; i < polys; ++i)
            total += r.u32(32 + 4 * i);
        require(total <= points);
    };
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        fits(28 + 8 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:   // the 16-bit forms
        fits(28 + 4 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON:
        polyCounts(r.u32(24), r.u32(28), 8);
        budget.addPoints(r.u32(28));
        break;
    case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
        polyCounts(r.u32(24), r.u32(28), 4);
        budget.addPoints(r.u32(28));
        break;
    case EMR_POLYDRAW:   // points, then one type byte each
        fits(28 + 9 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case EMR_POLYDRAW16:
        fits(28 + 5 * qint64(r.u32(24)));
        budget.addPoints(r.u32(24));
        break;
    case EMR_SAVEDC:
        budget.save();
        break;
    case EMR_RESTOREDC:
        budget.restore(r.i32(8));
        break;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
        const qint64 chars = r.u32(44);
        const quint32 options = r.u32(52);
        const qint64 offString = r.u32(48);
        const qint64 offDx = r.u32((options & 0x100) ? 56 : 72);   // ETO_NO_RECT drops the rect
        budget.addText(chars, false);
        if (chars > 0) {
            require(offString >= 8 && offDx >= 8);
            fits(offString + chars * (type == EMR_EXTTEXTOUTW ? 2 : 1));
            fits(offDx + chars * 4 * ((options & 0x2000) ? 2 : 1));   // ETO_PDY: x and y
            checkEmfString(r, offString, chars, type == EMR_EXTTEXTOUTW ? 2 : 1, false);
        }
        break;
    }
    case EMR_SMALLTEXTOUT: {
        const qint64 chars = r.u32(16);
        const quint32 options = r.u32(20);
        const qint64 offString = 36 + ((options & 0x100) ? 0 : 16);
        const int unit = (options & 0x200) ? 1 : 2;
        budget.addText(chars, false);
        fits(offString + chars * unit);
        checkEmfString(r, offString, chars, unit, false);
        break;
    }
    case EMR_COMMENT:
        fits(12 + qint64(r.u32(8)));
        break;
    case EMR_CREATEPALETTE:
        createdIndex(8);
        fits(16 + 4 * qint64(r.u16(14)));
        break;
    case EMR_SETPALETTEENTRIES:
        usedIndex(8);
        fits(20 + 4 * qint64(r.u32(16)));
        break;
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN:
    case EMR_EXTSELECTCLIPRGN: {   // regions
        const qint64 at = type == EMR_EXTSELECTCLIPRGN ? 8 : 24;
        const qint64 data = type == EMR_EXTSELECTCLIPRGN ? 16
                            : type == EMR_FRAMERGN       ? 40
                            : type == EMR_FILLRGN        ? 32
                                                         : 28;
        const qint64 cb = r.u32(at);
        fits(data + cb);
        if (cb > 0) {
            require(cb >= 32);
            require(32 + 16 * qint64(r.u32(data + 8)) <= cb);
        }
        if (type == EMR_FILLRGN || type == EMR_FRAMERGN)
            usedIndex(28);
        break;
    }
    case EMR_GRADIENTFILL: {
        const qint64 vertices = r.u32(24);
        const qint64 shapes = r.u32(28);
        fits(36 + 16 * vertices + shapes * (r.u32(32) == 2 ? 12 : 8));
        break;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT:
        checkEmfDib(r, 84, budget);
        break;
    case EMR_MASKBLT:
        checkEmfDib(r, 84, budget);
        checkEmfDib(r, 112, budget);
        break;
    case EMR_PLGBLT:
        checkEmfDib(r, 96, budget);
        checkEmfDib(r, 124, budget);
        break;
    case EMR_SETDIBITSTODEVICE: case EMR_STRETCHDIBITS:
        checkEmfDib(r, 48, budget);
        break;
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT:
        createdIndex(8);
        checkEmfDib(r, 16, budget);
        break;
    case EMR_EXTCREATEPEN:
        createdIndex(8);
        checkEmfDib(r, 12, budget);
        fits(52 + 4 * qint64(r.u32(48)));
        break;
    case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT:
        createdIndex(8);
        break;
    case EMR_EXTCREATEFONTINDIRECTW:   // the face name after the LOGFONTW's fixed fields
        createdIndex(8);
        checkEmfString(r, 40, 32, 2, true);
        break;
    case EMR_SELECTOBJECT: case EMR_DELETEOBJECT: case EMR_SELECTPALETTE:
        usedIndex(8);
        break;
    default:
        break;
    }
}

} // namespace

CheckedEmf checkEmf(const QByteArray &file)
{
    const Bytes all(file.constData(), file.size());
    require(all.has(0, 88));
    require(all.u32(0) == EMR_HEADER);
    const quint32 headerSize = all.u32(4);
    require(all.u32(40) == 0x464D4520);   // " EMF"
    const quint32 nBytes = all.u32(48);
    require(headerSize >= 88 && headerSize % 4 == 0 && nBytes >= headerSize
            && nBytes <= quint64(file.size()));
    const quint32 handles = all.u16(56);
    require(all.i32(72) > 0 && all.i32(76) > 0 && all.i32(80) > 0 && all.i32(84) > 0);

    // The converter draws in the reference device's pixels, from rclBounds' corner, so the bounds
    // must not be empty. The picture shows rclFrame, turned into those pixels through the device's
    // size in millimetres (micrometres where the header has them); rclBounds when the frame is
    // empty. Both rectangles include their right and bottom edges.
    const qint64 boundsLeft = all.i32(8);
    const qint64 boundsTop = all.i32(12);
    const qint64 boundsW = qint64(all.i32(16)) - boundsLeft + 1;
    const qint64 boundsH = qint64(all.i32(20)) - boundsTop + 1;
    require(boundsW > 1 && boundsH > 1);
    const qint64 frameW = qint64(all.i32(32)) - all.i32(24);
    const qint64 frameH = qint64(all.i32(36)) - all.i32(28);
    QSize size;
    QRectF view;
    if (frameW > 0 && frameH > 0) {
        size = pictureSize(frameW * 96.0 / 2540.0, frameH * 96.0 / 2540.0);
        double pxPerMmX = double(all.i32(72)) / all.i32(80);
        double pxPerMmY = double(all.i32(76)) / all.i32(84);
        if (headerSize >= 108 && all.i32(100) > 0 && all.i32(104) > 0) {
            pxPerMmX = all.i32(72) * 1000.0 / all.i32(100);
            pxPerMmY = all.i32(76) * 1000.0 / all.i32(104);
        }
        view = QRectF(all.i32(24) / 100.0 * pxPerMmX - boundsLeft,
                      all.i32(28) / 100.0 * pxPerMmY - boundsTop, frameW / 100.0 * pxPerMmX,
                      frameH / 100.0 * pxPerMmY);
    } else {
        size = pictureSize(double(boundsW), double(boundsH));
        view = QRectF(0, 0, double(boundsW), double(boundsH));
    }
    require(std::isfinite(view.x()) && std::isfinite(view.y()) && view.width() > 0
            && view.height() > 0 && std::isfinite(view.width()) && std::isfinite(view.height()));

    Budget budget;
    qint64 offset = 0;
    for (bool first = true;; first = false) {
        budget.record();
        require(offset + 8 <= nBytes);
        const quint32 type = all.u32(offset);
        const quint32 recordSize = all.u32(offset + 4);
        require(recordSize >= 8 && recordSize % 4 == 0 && recordSize <= nBytes - offset);
        require(first == (type == EMR_HEADER));   // one header, and first
        if (!first)
            checkEmfRecord(all.sub(offset, recordSize), type, handles, budget);
        offset += recordSize;
        if (type == EMR_EOF)
            break;
    }

    CheckedEmf checked{file.left(qsizetype(offset)), size, view};
    // The description is not drawn; blanking it keeps the converter from reading its strings.
    qToLittleEndian<quint32>(0, checked.bytes.data() + 60);   // nDescription
    qToLittleEndian<quint32>(0, checked.bytes.data() + 64);   // offDescription
    return checked;
}

} // namespace quadrivo
