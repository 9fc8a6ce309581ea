/*
 * Writes small EMF and WMF files record by record, so that tests know exactly what a converter is
 * given. The drawing functions concatenate records into a body with a filled rectangle and pass it
 * to emfFile() or wmfFile(), which put a matching header in front. The body has to be complete by
 * then, since the header stores its size. The two formats differ in units and order: EMF sizes are
 * in bytes with 32-bit fields, WMF sizes in 16-bit words with the parameters reversed.
 */
#include "support/metafilefixtures.h"
#include "support/lebytes.h"
#include "pictures/metafilerecords.h"

#include <QtEndian>

#include <cmath>

using namespace quadrivo;

namespace testsupport {

namespace {

// The top bit marks a stock object, which is selected without being created first and takes no
// handle.
constexpr quint32 NULL_PEN = 0x80000008;
constexpr quint16 PS_NULL = 5;

// 0.01 mm at 96 pixels per inch.
quint32 hundredthsOfMm(int pixels)
{
    // 96 pixels are one inch and give 2540; a single pixel is 26.46, rounded to 26. The signed
    // step keeps a negative origin as two's complement.
    return quint32(qint32(std::lround(pixels * 2540.0 / 96.0)));
}

} // namespace

// COLORREF: 0x00BBGGRR, the same in both formats.
quint32 colorRef(const QColor &c)
{
    // Red sits in the lowest byte: pure red is 0x000000FF, pure blue 0x00FF0000.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QByteArray emfRecord(quint32 type, std::initializer_list<quint32> fields)
{
    QByteArray out;
    append32(out, type);
    // The size counts the type and size fields themselves, 8 bytes, so a record with four fields
    // is 24 bytes long.
    append32(out, quint32(8 + 4 * fields.size()));
    for (quint32 f : fields)
        append32(out, f);
    return out;
}

QByteArray wmfRecord(quint16 function, std::initializer_list<quint16> params)
{
    QByteArray out;
    // Counted in words: two for this size, one for the function, then the parameters. Four
    // parameters make 7 words, or 14 bytes.
    append32(out, quint32(3 + params.size()));
    append16(out, function);
    for (quint16 p : params)
        append16(out, p);
    return out;
}

QByteArray emfFile(QSize pixels, QPoint o, const QByteArray &body, quint16 handles)
{
    // The reference device: 1024 x 768 pixels at 96 pixels per inch.
    const quint32 headerSize = 108;
    const int w = pixels.width();
    const int h = pixels.height();
    QByteArray header;
    append32(header, EMR_HEADER);
    append32(header, headerSize);
    // Unlike the frame below, these bounds name the last pixel inside: a width of 120 from 0 ends
    // at 119 here, but at 3175 hundredths of a millimetre, the full 120 pixels, in the frame.
    for (int v : {o.x(), o.y(), o.x() + w - 1, o.y() + h - 1})   // rclBounds, inclusive
        append32(header, quint32(v));
    for (int v : {o.x(), o.y(), o.x() + w, o.y() + h})   // rclFrame
        append32(header, hundredthsOfMm(v));
    append32(header, 0x464D4520);   // " EMF"
    append32(header, 0x10000);      // nVersion
    append32(header, quint32(headerSize + body.size()));   // nBytes
    // Starts at one for the header, itself a record. The walk below steps by each record's own
    // size field, so the body must consist of whole records with sizes that are not zero.
    quint32 records = 1;
    for (qsizetype at = 0; at + 8 <= body.size(); at += qFromLittleEndian<quint32>(body.constData() + at + 4))
        ++records;
    append32(header, records);      // nRecords
    // Index 0 of the handle table is reserved, so a file that creates one object passes 2.
    append16(header, handles);
    append16(header, 0);
    append32(header, 0);            // nDescription
    append32(header, 0);            // offDescription
    append32(header, 0);            // nPalEntries
    append32(header, 1024);         // szlDevice
    append32(header, 768);
    append32(header, 271);          // szlMillimeters
    append32(header, 203);
    append32(header, 0);            // cbPixelFormat
    append32(header, 0);            // offPixelFormat
    append32(header, 0);            // bOpenGL
    // The same device size in finer units: 1024 pixels at 96 per inch are 270.933 mm, 768 are
    // 203.2 mm.
    append32(header, 270933);       // szlMicrometers
    append32(header, 203200);
    Q_ASSERT(header.size() == int(headerSize));
    return header + body;
}

QByteArray wmfFile(QSize pixels, QPoint o, const QByteArray &records, quint16 objects, bool placeable)
{
    // The whole metafile in words: 9 for this header plus half the record bytes. The placeable
    // header in front is not part of the count.
    const quint32 words = quint32(9 + records.size() / 2);
    QByteArray header;
    append16(header, 1);     // in memory
    append16(header, 9);     // header size in words
    append16(header, 0x0300);
    // Low word first, which gives the same bytes as one 32-bit field.
    append16(header, quint16(words & 0xFFFF));
    append16(header, quint16(words >> 16));
    append16(header, objects);
    append32(header, 8);     // the largest record, in words (the renderer makes it true)
    append16(header, 0);

    if (!placeable)
        return header + records;

    QByteArray out;
    append32(out, 0x9AC6CDD7);
    append16(out, 0);        // hWmf
    append16(out, quint16(o.x()));   // bounding box: left, top, right, bottom
    append16(out, quint16(o.y()));
    append16(out, quint16(o.x() + pixels.width()));
    append16(out, quint16(o.y() + pixels.height()));
    append16(out, 96);       // units per inch
    append32(out, 0);
    append16(out, 0);        // checksum, filled in below
    out += header + records;
    // Must follow the last change to the fields above, since the checksum covers them.
    fixWmfChecksum(out);
    return out;
}

QByteArray emfDrawing(const MetafileDrawing &drawing)
{
    const QPoint o = drawing.origin;
    // Records use logical coordinates, so the rectangle moves along with the picture's origin.
    const QRect r = drawing.rect.translated(o);
    QByteArray body;
    body += emfRecord(EMR_CREATEBRUSHINDIRECT, {1, 0 /* BS_SOLID */, colorRef(drawing.colour), 0});
    body += emfRecord(EMR_SELECTOBJECT, {1});
    // Without an outline only the brush colours pixels, so the filled area is exactly the
    // rectangle.
    body += emfRecord(EMR_SELECTOBJECT, {NULL_PEN});
    // The box's right and bottom edges are outside the filled area.
    body += emfRecord(EMR_RECTANGLE, {quint32(r.left()), quint32(r.top()), quint32(r.right() + 1),
                                      quint32(r.bottom() + 1)});
    // No palette entries, their offset, and the record's size once more at its end: 8 + 3 * 4 =
    // 20.
    body += emfRecord(EMR_EOF, {0, 16, 20});

    return emfFile(drawing.pixels, o, body, 2);
}

QByteArray wmfDrawing(const MetafileDrawing &drawing, bool placeable)
{
    const QPoint o = drawing.origin;
    const QRect r = drawing.rect.translated(o);
    const quint16 w = quint16(drawing.pixels.width());
    const quint16 h = quint16(drawing.pixels.height());
    const quint32 colour = colorRef(drawing.colour);

    QByteArray records;
    // WMF parameters come in reverse, so y stands before x, and height before width in the next
    // record.
    records += wmfRecord(META_SETWINDOWORG, {quint16(o.y()), quint16(o.x())});
    records += wmfRecord(META_SETWINDOWEXT, {h, w});
    records += wmfRecord(META_CREATEBRUSHINDIRECT,
                         {0 /* BS_SOLID */, quint16(colour & 0xFFFF), quint16(colour >> 16), 0});
    // WMF records carry no handle of their own: a new object takes the lowest free slot. The brush
    // is therefore 0 and the pen 1, and swapping the two creations would swap the numbers.
    records += wmfRecord(META_SELECTOBJECT, {0});
    records += wmfRecord(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});
    records += wmfRecord(META_SELECTOBJECT, {1});
    // Parameters in reverse order: bottom, right, top, left; right and bottom are outside.
    records += wmfRecord(META_RECTANGLE, {quint16(r.bottom() + 1), quint16(r.right() + 1),
                                          quint16(r.top()), quint16(r.left())});
    records += wmfRecord(META_EOF, {});

    return wmfFile(drawing.pixels, o, records, 2, placeable);
}

void fixWmfChecksum(QByteArray &wmf)
{
    // XOR of the 16-bit words ahead of the checksum field. The old checksum is not read, so this
    // can be called again after a test changes a header field; the data must reach at least to the
    // end of that field.
    quint16 sum = 0;
    for (int i = 0; i < wmfoffsets::checksum; i += 2)
        sum ^= qFromLittleEndian<quint16>(wmf.constData() + i);
    qToLittleEndian(sum, wmf.data() + wmfoffsets::checksum);
}

} // namespace testsupport
