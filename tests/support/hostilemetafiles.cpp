#include "support/hostilemetafiles.h"
#include "support/lebytes.h"
#include "support/metafilefixtures.h"
#include "pictures/metafilerecords.h"

#include <QColor>

using namespace quadrivo;

namespace testsupport {

namespace {

// EMR_EXTCREATEFONTINDIRECTW: object 1, a LOGFONTW of the given height named "DejaVu Sans".
QByteArray emfFont(qint32 height)
{
    QByteArray out;
    append32(out, EMR_EXTCREATEFONTINDIRECTW);
    append32(out, 8 + 4 + 92);
    append32(out, 1);                       // ihFont
    append32(out, quint32(-height));        // lfHeight: the character height
    for (int i = 0; i < 3; ++i)             // lfWidth, lfEscapement, lfOrientation
        append32(out, 0);
    append32(out, 400);                     // lfWeight
    append32(out, 0);                       // italic, underline, strike-out, charset
    append32(out, 0);                       // precision, clipping, quality, pitch and family
    const QString face = QStringLiteral("DejaVu Sans");
    for (int i = 0; i < 32; ++i)
        append16(out, i < face.size() ? face.at(i).unicode() : 0);
    return out;
}

// EMR_EXTTEXTOUTW of `text` at (x, y), with its rectangle and one advance per character.
QByteArray emfText(const QString &text, int x, int y, int advance)
{
    const quint32 chars = quint32(text.size());
    const quint32 offString = 76;
    const quint32 stringBytes = (chars * 2 + 3) / 4 * 4;
    const quint32 offDx = offString + stringBytes;
    QByteArray out;
    append32(out, EMR_EXTTEXTOUTW);
    append32(out, offDx + 4 * chars);
    for (int i = 0; i < 4; ++i)              // rclBounds
        append32(out, 0);
    append32(out, 1);                        // iGraphicsMode: GM_COMPATIBLE
    append32(out, 0);                        // exScale, eyScale
    append32(out, 0);
    append32(out, quint32(x));               // ptlReference
    append32(out, quint32(y));
    append32(out, chars);
    append32(out, offString);
    append32(out, 0);                        // fOptions
    for (int i = 0; i < 4; ++i)              // rcl
        append32(out, 0);
    append32(out, offDx);
    for (QChar c : text)
        append16(out, c.unicode());
    while (quint32(out.size()) < offDx)
        out.append('\0');
    for (quint32 i = 0; i < chars; ++i)
        append32(out, quint32(advance));
    return out;
}

} // namespace

QByteArray emfWithText(const QString &text, QSize pixels)
{
    QByteArray body;
    body += emfFont(40);
    body += emfRecord(EMR_SELECTOBJECT, {1});
    body += emfRecord(EMR_SETBKMODE, {1});                        // TRANSPARENT
    body += emfRecord(EMR_SETTEXTCOLOR, {colorRef(Qt::black)});
    body += emfText(text, 4, 4, 24);
    body += emfRecord(EMR_EOF, {0, 16, 20});
    return emfFile(pixels, QPoint(), body, 2);
}

QString textAddingImage(const QString &href, QSize pixels)
{
    return QStringLiteral("A]]></text><image x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" "
                          "preserveAspectRatio=\"none\" xlink:href=\"%3\"/><text><![CDATA[B")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(href.toHtmlEscaped());
}

QByteArray wmfFloodFillMaze(int corridors, int height)
{
    const int width = 3 * corridors + 1;
    QByteArray records;
    records += wmfRecord(META_SETWINDOWORG, {0, 0});
    records += wmfRecord(META_SETWINDOWEXT, {quint16(height), quint16(width)});
    records += wmfRecord(META_CREATEPENINDIRECT, {0 /* PS_SOLID */, 0, 0, 0, 0});   // black, one pixel wide
    records += wmfRecord(META_SELECTOBJECT, {0});
    const quint32 red = colorRef(Qt::red);
    records += wmfRecord(META_CREATEBRUSHINDIRECT, {0, quint16(red & 0xFFFF), quint16(red >> 16), 0});
    records += wmfRecord(META_SELECTOBJECT, {1});
    // Walls every third x, open at the bottom and at the top in turn (gaps of a few pixels, so
    // that rounding to the device does not close them).
    for (int i = 0; i < corridors; ++i) {
        const quint16 x = quint16(3 * i + 2);
        const bool openBelow = i % 2 == 0;
        records += wmfRecord(META_MOVETO, {quint16(openBelow ? 0 : 4), x});
        records += wmfRecord(META_LINETO, {quint16(openBelow ? height - 4 : height), x});
    }
    // Fill up to the black walls from the first corridor (parameters: mode, colour, y, x).
    records += wmfRecord(META_EXTFLOODFILL, {0 /* FLOODFILLBORDER */, 0, 0, 10, 0});
    records += wmfRecord(META_EOF, {});
    return wmfFile(QSize(width, height), QPoint(), records, 2);
}

} // namespace testsupport
