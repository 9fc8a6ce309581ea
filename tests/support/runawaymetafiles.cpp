/*
 * Builds EMF and WMF files in memory whose records ask for a chosen amount of work: repeated
 * drawing, saved states, packed bitmaps, text or a winding flood fill. A metafile builder collects
 * its records in one QByteArray, then hands them to emf() or wmf(), which add the end record and
 * have the header put in front. The handle or object count passed along must cover the fonts and
 * pens those records create.
 */
#include "support/runawaymetafiles.h"
#include "support/lebytes.h"
#include "support/metafilefixtures.h"

#include <QtEndian>

namespace testsupport {

namespace {

const QSize picture(200, 200);

constexpr quint32 EMR_POLYGON16 = 86;
constexpr quint32 EMR_MOVETOEX = 27;
constexpr quint32 EMR_LINETO = 54;
constexpr quint32 EMR_SAVEDC = 33;
constexpr quint32 EMR_RESTOREDC = 34;
constexpr quint32 EMR_SELECTOBJECT = 37;
constexpr quint32 EMR_STRETCHDIBITS = 81;
constexpr quint32 EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr quint32 EMR_EXTTEXTOUTW = 84;

constexpr quint16 META_SAVEDC = 0x001E;
constexpr quint16 META_RESTOREDC = 0x0127;
constexpr quint16 META_SELECTOBJECT = 0x012D;
constexpr quint16 META_SETWINDOWEXT = 0x020C;
constexpr quint16 META_CREATEPENINDIRECT = 0x02FA;
constexpr quint16 META_CREATEFONTINDIRECT = 0x02FB;
constexpr quint16 META_POLYGON = 0x0324;
constexpr quint16 META_POLYLINE = 0x0325;
constexpr quint16 META_FLOODFILL = 0x0419;
constexpr quint16 META_TEXTOUT = 0x0521;
constexpr quint16 META_EXTFLOODFILL = 0x0548;

// Records of a payload: padded to 4 bytes (EMF) or 2 (WMF).
QByteArray emfPayloadRecord(quint32 type, QByteArray payload)
{
    // The size written below includes this padding and the 8 bytes of type and size: a 5-byte
    // payload grows to 8 and the record says 16.
    while (payload.size() % 4)
        payload.append('\0');
    QByteArray out;
    append32(out, type);
    append32(out, quint32(8 + payload.size()));
    return out + payload;
}

QByteArray wmfPayloadRecord(quint16 function, QByteArray payload)
{
    if (payload.size() % 2)
        payload.append('\0');
    QByteArray out;
    // Counted in words, with three for the size and function themselves: a 5-byte payload is
    // padded to 6 and gives 3 + 3 = 6.
    append32(out, quint32(3 + payload.size() / 2));
    append16(out, function);
    return out + payload;
}

// The files around the records, their end records added.
QByteArray emf(const QByteArray &records, quint16 handles)
{
    return emfFile(picture, QPoint(), records + emfRecord(14 /* EMR_EOF */, {0, 16, 20}), handles);
}

QByteArray wmf(QSize size, const QByteArray &records, quint16 objects)
{
    return wmfFile(size, QPoint(), records + wmfRecord(0 /* META_EOF */, {}), objects);
}

// Both formats draw in a window the size of the picture.
QByteArray wmfWindow()
{
    // WMF stores a call's parameters last to first, so the height precedes the width.
    return wmfRecord(META_SETWINDOWEXT, {quint16(picture.height()), quint16(picture.width())});
}

// The CRC that PNG chunks carry, worked out bit by bit. The subtraction gives a mask of all ones
// when the low bit is set and zero otherwise, which replaces a branch.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG numbers are big-endian, unlike those in the metafiles. The length counts data alone, while
// the CRC also covers the type.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type, 4) + data;
    char b[4];
    QByteArray out;
    qToBigEndian(quint32(data.size()), b);
    out.append(b, 4);
    out += body;
    qToBigEndian(crc32(body), b);
    out.append(b, 4);
    return out;
}

// EMR_STRETCHDIBITS of the whole picture from a bitmap header (and colour table) and its bits.
QByteArray stretchDibits(const QByteArray &info, const QByteArray &bits, qint32 width, qint32 height)
{
    // Offsets count from the start of the record, so this is the 8 bytes of type and size plus the
    // 18 fields of 4 bytes below. With a bare 40-byte header the bits start at 120.
    const quint32 fixed = 80;
    QByteArray p;
    for (qint32 v : {0, 0, picture.width() - 1, picture.height() - 1})   // rclBounds
        append32(p, quint32(v));
    for (qint32 v : {0, 0, 0, 0, width, height})   // destination, source corner and size
        append32(p, quint32(v));
    append32(p, fixed);                               // offBmiSrc
    append32(p, quint32(info.size()));
    append32(p, fixed + quint32(info.size()));        // offBitsSrc
    append32(p, quint32(bits.size()));
    append32(p, 0);                                   // DIB_RGB_COLORS
    append32(p, 0x00CC0020);                          // SRCCOPY
    append32(p, quint32(picture.width()));
    append32(p, quint32(picture.height()));
    return emfPayloadRecord(EMR_STRETCHDIBITS, p + info + bits);
}

// A 40-byte BITMAPINFOHEADER; 3780 pixels per metre is about 96 per inch. A colour table is left
// to the caller: colours is only the number the header claims.
QByteArray bitmapInfo(qint32 width, qint32 height, quint16 bitCount, quint32 compression,
                      quint32 imageSize, quint32 colours)
{
    QByteArray out;
    for (quint32 v : {40u, quint32(width), quint32(height)})
        append32(out, v);
    append16(out, 1);
    append16(out, bitCount);
    for (quint32 v : {compression, imageSize, 3780u, 3780u, colours, 0u})
        append32(out, v);
    return out;
}

// UTF-16LE, without a terminator.
QByteArray utf16(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        append16(out, c.unicode());
    return out;
}

} // namespace

QByteArray blackPng(QSize size)
{
    QByteArray header;
    char b[4];
    for (int v : {size.width(), size.height()}) {
        qToBigEndian(quint32(v), b);
        header.append(b, 4);
    }
    header.append("\x08\x02\x00\x00\x00", 5);   // 8-bit RGB, deflate, no filter, no interlace
    // Each row has a filter byte before its pixels, so 1000 x 1000 means 3001 * 1000 zero bytes,
    // held whole in memory here. They deflate to a tiny fraction, so a small file demands a large
    // image.
    const qsizetype stride = 1 + 3 * qsizetype(size.width());
    const QByteArray rows(stride * size.height(), '\0');   // filter 0, black
    const QByteArray zlib = qCompress(rows, 9).mid(4);   // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
           + pngChunk("IEND", QByteArray());
}

QByteArray emfLineTos(int count)
{
    QByteArray records = emfRecord(EMR_MOVETOEX, {10, 10});
    // The end points sweep rows from 10 to 189, inside the picture: i = 179 ends at (189, 10), i =
    // 180 at (10, 11).
    for (int i = 0; i < count; ++i)
        records += emfRecord(EMR_LINETO, {quint32(10 + i % 180), quint32(10 + (i / 180) % 180)});
    return emf(records, 1);
}

QByteArray emfSaves(int saves, qint32 restore)
{
    QByteArray records;
    for (int i = 0; i < saves; ++i)
        records += emfRecord(EMR_SAVEDC, {});
    records += emfRecord(EMR_RESTOREDC, {quint32(restore)});
    return emf(records, 1);
}

QByteArray emfPngBitmaps(int count, QSize pngSize, QSize declared)
{
    const QByteArray png = blackPng(pngSize);
    // Header, source and destination all say declared, so a reader going by them expects 1 x 1 by
    // default while the PNG unpacks to pngSize. For BI_PNG the image size is the PNG's byte
    // length.
    const QByteArray info = bitmapInfo(declared.width(), declared.height(), 24, 5 /* BI_PNG */,
                                       quint32(png.size()), 0);
    QByteArray records;
    for (int i = 0; i < count; ++i)
        records += stretchDibits(info, png, declared.width(), declared.height());
    return emf(records, 1);
}

QByteArray emfPaletteBitmap(int paletteSize, quint8 index)
{
    QByteArray info = bitmapInfo(4, 4, 8, 0 /* BI_RGB */, 16, quint32(paletteSize));
    for (int i = 0; i < paletteSize; ++i) {
        const quint8 grey = quint8(i * 40);
        append32(info, quint32(grey) | quint32(grey) << 8 | quint32(grey) << 16);
    }
    // Four 8-bit pixels already fill a 4-byte aligned row, so 16 bytes are the whole bitmap. An
    // index of paletteSize or more points past the table.
    return emf(stretchDibits(info, QByteArray(16, char(index)), 4, 4), 1);
}

QByteArray emfText(const QString &text, qint32 height, const QString &face, int strings)
{
    QByteArray font;
    append32(font, 1);                // ihFont
    append32(font, quint32(-height)); // lfHeight: the character height
    for (quint32 v : {0u, 0u, 0u, 400u, 0u, 0u})   // width .. weight, the flag and set bytes
        append32(font, v);
    // At most 31 characters, so the 32-unit field keeps its terminating zero.
    QByteArray name = utf16(face.left(31));
    name = name.leftJustified(64, '\0', true);
    font += name;
    QByteArray records = emfPayloadRecord(EMR_EXTCREATEFONTINDIRECTW, font);
    // EMF handle 0 stands for the metafile itself, so the font is 1 and the file declares 2
    // handles.
    records += emfRecord(EMR_SELECTOBJECT, {1});

    const QByteArray string = utf16(text);
    const quint32 offString = 76;
    // The advances start on a 4-byte boundary: 5 characters take 10 bytes, padded to 12, which
    // puts them at 76 + 12 = 88. Both offsets include the record's first 8 bytes, which p lacks.
    const quint32 offDx = offString + quint32((string.size() + 3) / 4 * 4);
    QByteArray p;
    for (qint32 v : {0, 0, picture.width() - 1, picture.height() - 1})   // rclBounds
        append32(p, quint32(v));
    append32(p, 1);                   // GM_COMPATIBLE
    append32(p, 0);                   // exScale, eyScale
    append32(p, 0);
    append32(p, 10);                  // ptlReference
    append32(p, 100);
    append32(p, quint32(text.size()));
    append32(p, offString);
    append32(p, 0);                   // fOptions
    for (qint32 v : {0, 0, 0, 0})     // rcl
        append32(p, quint32(v));
    append32(p, offDx);
    p += string;
    while (p.size() + 8 < int(offDx))
        p.append('\0');
    for (int i = 0; i < text.size(); ++i)
        append32(p, 8);
    const QByteArray textOut = emfPayloadRecord(EMR_EXTTEXTOUTW, p);
    for (int i = 0; i < strings; ++i)
        records += textOut;
    return emf(records, 2);
}

QByteArray emfPolygons(int polygons, int points)
{
    QByteArray p;
    for (qint32 v : {0, 0, picture.width() - 1, picture.height() - 1})
        append32(p, quint32(v));
    append32(p, quint32(points));
    // A sawtooth: y climbs 7 for each step in x and wraps, as from (35, 185) to (36, 12). From i =
    // 180 the points repeat.
    for (int i = 0; i < points; ++i) {
        append16(p, quint16(10 + i % 180));
        append16(p, quint16(10 + (i * 7) % 180));
    }
    const QByteArray polygon = emfPayloadRecord(EMR_POLYGON16, p);
    QByteArray records;
    for (int i = 0; i < polygons; ++i)
        records += polygon;
    return emf(records, 1);
}

QByteArray wmfFloodFill(bool extended)
{
    // Walls on every other column, open at alternate ends: one corridor a pixel wide snakes
    // through the picture, and the fill, which goes a row at a time, recurses once per pixel.
    const QSize size(640, 640);
    QByteArray records = wmfRecord(META_SETWINDOWEXT, {quint16(size.height()), quint16(size.width())});
    records += wmfRecord(META_CREATEPENINDIRECT, {0 /* PS_SOLID */, 0 /* one pixel */, 0, 0, 0});
    // WMF object numbers start at 0, unlike EMF handles, so the pen is 0.
    records += wmfRecord(META_SELECTOBJECT, {0});
    const int height = size.height();
    for (int x = 1; x < size.width(); x += 2) {
        // Wall x = 1 runs from row 0 to 638 and leaves the bottom open; x = 3 runs from 1 to 639
        // and leaves the top open. Points are stored x first, unlike scalar parameters.
        const int top = (x / 2) % 2 ? 1 : 0;
        records += wmfRecord(META_POLYLINE, {2, quint16(x), quint16(top), quint16(x),
                                             quint16(top + height - 2)});
    }
    if (extended)   // FLOODFILLBORDER up to black, from the corner
        records += wmfRecord(META_EXTFLOODFILL, {0, 0, 0, 0, 0});
    else
        records += wmfRecord(META_FLOODFILL, {0, 0, 0, 0});
    return wmf(size, records, 1);
}

QByteArray wmfText(int chars, qint16 height, int strings)
{
    QByteArray records = wmfWindow();
    QByteArray font;
    for (quint16 v : {quint16(-height), quint16(0), quint16(0), quint16(0), quint16(400)})
        append16(font, v);
    append32(font, 0);   // italic, underline, strike-out, character set
    append32(font, 0);   // precisions, quality, pitch and family
    font += QByteArray("DejaVu Sans").leftJustified(32, '\0');
    records += wmfPayloadRecord(META_CREATEFONTINDIRECT, font);
    records += wmfRecord(META_SELECTOBJECT, {0});
    QByteArray text;
    append16(text, quint16(chars));
    QByteArray string(chars, 'W');
    // The padding is not counted in chars, but y and x must start on a whole word: 5 characters
    // give 2 + 6 + 4 = 12 bytes.
    if (chars % 2)
        string.append('\0');
    text += string;
    append16(text, 100);   // y, x
    append16(text, 10);
    const QByteArray textOut = wmfPayloadRecord(META_TEXTOUT, text);
    for (int i = 0; i < strings; ++i)
        records += textOut;
    return wmf(picture, records, 1);
}

QByteArray wmfSaves(int saves, qint16 restore)
{
    QByteArray records = wmfWindow();
    for (int i = 0; i < saves; ++i)
        records += wmfRecord(META_SAVEDC, {});
    records += wmfRecord(META_RESTOREDC, {quint16(restore)});
    return wmf(picture, records, 0);
}

QByteArray wmfDeepBitmap(quint32 coloursUsed)
{
    QByteArray p;
    append32(p, 0x00CC0020);   // SRCCOPY
    for (quint16 v : {0, 2, 3, 0, 0, 16, 20, 2, 2})   // colour usage, source, destination
        append16(p, v);
    // A row of 3 pixels takes 9 bytes, padded to 12. The bits follow the header at once, so a
    // reader that skips a claimed table of 256 entries looks 1024 bytes too far on.
    p += bitmapInfo(3, 2, 24, 0 /* BI_RGB */, 0, coloursUsed) + QByteArray(2 * 12, char(0x60));
    return wmf(picture, wmfWindow() + wmfPayloadRecord(0x0F43 /* META_STRETCHDIB */, p), 0);
}

QByteArray wmfPolygons(int polygons, int points)
{
    QByteArray p;
    append16(p, quint16(points));
    for (int i = 0; i < points; ++i) {
        append16(p, quint16(10 + i % 180));
        append16(p, quint16(10 + (i * 7) % 180));
    }
    const QByteArray polygon = wmfPayloadRecord(META_POLYGON, p);
    QByteArray records = wmfWindow();
    for (int i = 0; i < polygons; ++i)
        records += polygon;
    return wmf(picture, records, 0);
}

} // namespace testsupport
