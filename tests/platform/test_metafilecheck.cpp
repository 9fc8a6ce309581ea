/*
 * Feeds hand-built metafile bytes and converted SVG text to checkEmf, checkWmf and
 * checkConvertedSvg, and compares the message of the PlatformError they throw. Two helpers turn
 * the throw into a string, so the data tables need to state only the input and, for SVG, whether
 * it passes. Both tests expect one and the same refusal text, which does not tell which rule was
 * broken. A new row should therefore break a single rule and be valid otherwise.
 */
#include "pictures/error.h"
#include "pictures/metafilecheck.h"
#include "support/runawaymetafiles.h"

#include <QTest>

#include <climits>

using namespace quadrivo;
using namespace testsupport;

namespace {

const QString invalidMessage = QStringLiteral("Metafile image is not valid");

// The check's message, or an empty string when the check passes the file. Only the check runs:
// the libraries never see these bytes.
QString checkError(const QByteArray &bytes, bool enhanced)
{
    // The checks report by throwing, so reaching the return after them means the bytes passed. An
    // exception of another type is not caught here and does not count as a refusal.
    try {
        if (enhanced)
            checkEmf(bytes);
        else
            checkWmf(bytes);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

QString svgError(const QByteArray &svg)
{
    try {
        checkConvertedSvg(svg);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

QString text(int length)
{
    // A plain ASCII letter, so the length given is the number of characters and of UTF-16 units
    // alike.
    return QString(length, QLatin1Char('W'));
}

} // namespace

class TestMetafileCheck : public QObject
{
    Q_OBJECT

private slots:
    void runawayFilesAreRefusedByTheCheck_data();
    void runawayFilesAreRefusedByTheCheck();
    void convertedSvg_data();
    void convertedSvg();
};

void TestMetafileCheck::runawayFilesAreRefusedByTheCheck_data()
{
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("emf: 100,000 LINETO") << true << emfLineTos(100000);
    // Derived from the limit, so the row follows the constant. It stays at the edge only while the
    // fixture adds the same number of records of its own.
    QTest::newRow("emf: one record over the count") << true << emfLineTos(metafilelimits::records - 2);
    QTest::newRow("emf: 20,000 SAVEDC, RESTOREDC(-20000)") << true << emfSaves(20000, -20000);
    QTest::newRow("emf: SAVEDC nested 257 deep") << true << emfSaves(257, -1);
    QTest::newRow("emf: 8 million SAVEDC") << true << emfSaves(8000000, -1);
    // INT_MIN has no positive counterpart in an int, so turning this level into a count with a
    // plain minus would overflow.
    QTest::newRow("emf: RESTOREDC(INT_MIN)") << true << emfSaves(1, INT_MIN);
    QTest::newRow("emf: ten 5700 x 5700 PNG claiming 1 x 1")
        << true << emfPngBitmaps(10, QSize(5700, 5700));
    QTest::newRow("emf: a PNG one pixel wider than declared")
        << true << emfPngBitmaps(1, QSize(65, 64), QSize(64, 64));
    // Each bitmap has 4096 * 2049 = 8,392,704 pixels, about half of 4096 * 4096 = 16,777,216. The
    // two together make 16,785,408, so only a running total refuses them.
    QTest::newRow("emf: bitmaps over 4096 x 4096 pixels together")
        << true << emfPngBitmaps(2, QSize(4096, 2049), QSize(4096, 2049));
    QTest::newRow("emf: 16 polygons of 32,000 points") << true << emfPolygons(16, 32000);
    QTest::newRow("emf: text of 8193 characters") << true << emfText(text(8193));
    // Each string is one character shorter than the row above; the three add up to 24,576, so this
    // row is about the sum.
    QTest::newRow("emf: three strings of 8192 characters")
        << true << emfText(text(8192), 16, QStringLiteral("DejaVu Sans"), 3);
    QTest::newRow("emf: index 255 in a 2-colour table") << true << emfPaletteBitmap(2, 255);
    // A table of 16 colours has the indices 0 to 15, so 16 is the first one past its end.
    QTest::newRow("emf: index 16 in a 16-colour table") << true << emfPaletteBitmap(16, 16);
    // Copied as it is into a CDATA section, "]]>" would end the section and what follows would be
    // read as markup.
    QTest::newRow("emf: text ending a CDATA section") << true << emfText(QStringLiteral("a]]>b"));
    // Copied as it is into a quoted attribute, the quote would end the value and x would become an
    // attribute of its own.
    QTest::newRow("emf: quote in a face name")
        << true << emfText(QStringLiteral("a"), 16, QStringLiteral("Sans\" x=\"1"));

    QTest::newRow("wmf: EXTFLOODFILL in 1-pixel corridors") << false << wmfFloodFill(true);
    QTest::newRow("wmf: FLOODFILL in 1-pixel corridors") << false << wmfFloodFill(false);
    QTest::newRow("wmf: a glyph 32,000 high") << false << wmfText(1, 32000);
    QTest::newRow("wmf: a glyph 4097 high") << false << wmfText(1, 4097);
    QTest::newRow("wmf: TEXTOUT of 1000 characters") << false << wmfText(1000);
    QTest::newRow("wmf: TEXTOUT of 513 characters") << false << wmfText(513);
    QTest::newRow("wmf: three TEXTOUT of 512 characters") << false << wmfText(512, 16, 3);
    QTest::newRow("wmf: 20,000 SAVEDC, RESTOREDC(-20000)") << false << wmfSaves(20000, -20000);
    // The 16-bit counterpart of INT_MIN: 32768 does not fit a signed 16-bit number.
    QTest::newRow("wmf: RESTOREDC(-32768)") << false << wmfSaves(1, -32768);
    QTest::newRow("wmf: 500 polygons of 32,000 points") << false << wmfPolygons(500, 32000);
    QTest::newRow("wmf: 100,001 points") << false << wmfPolygons(2, 50001);
    // At four bytes a colour the table would take 0x181818180 bytes, which no longer fits in 32
    // bits.
    QTest::newRow("wmf: 24-bit bitmap claiming 0x60606060 colours")
        << false << wmfDeepBitmap(0x60606060);
    QTest::newRow("wmf: 24-bit bitmap claiming 16 colours it lacks") << false << wmfDeepBitmap(16);
}

// Each file is refused by the check itself, before any library sees it, and so fast: the
// same files without the check take seconds to minutes, gigabytes or the stack.
void TestMetafileCheck::runawayFilesAreRefusedByTheCheck()
{
    QFETCH(bool, enhanced);
    QFETCH(QByteArray, bytes);
    QCOMPARE(checkError(bytes, enhanced), invalidMessage);
}

void TestMetafileCheck::convertedSvg_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<bool>("passes");

    const QByteArray open = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">";
    const QByteArray close = "</svg>\n";
    auto svg = [&](const char *body) { return open + body + close; };

    // The one row that must pass; without it a check that refused everything would satisfy the
    // test. It holds the allowed references: fragments of the same document, also with spaces
    // inside url(), and PNG data in an image. Nothing here has the id "g", so a fragment need not
    // name an existing element. The markup in the CDATA section is plain text.
    QTest::newRow("the converter's own") << svg(
        "<defs><clipPath id=\"c\"><path d=\"M 0 0 L 9 9 Z\"/></clipPath></defs>"
        "<g clip-path=\"url(#c)\"><path style=\"fill:url( #g );stroke:none\" d=\"M 1 1 L 5 5\"/>"
        "<image id=\"i\" width=\"2\" height=\"2\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/>"
        "<use xlink:href=\"#i\"/><text><![CDATA[a <b> & c]]></text></g>") << true;
    QTest::newRow("image of a local file")
        << svg("<image width=\"9\" height=\"9\" xlink:href=\"/some/local/file.png\"/>") << false;
    // The leading space is part of the case: comparing the start of the raw value with "file:"
    // would miss it.
    QTest::newRow("image of a file URL")
        << svg("<image xlink:href=\" file:///etc/passwd\"/>") << false;
    QTest::newRow("image of a web address")
        << svg("<image xlink:href=\"http://example.com/a.png\"/>") << false;
    QTest::newRow("image by href without prefix") << svg("<image href=\"/dev/stdin\"/>") << false;
    QTest::newRow("use of another file") << svg("<use xlink:href=\"other.svg#a\"/>") << false;
    QTest::newRow("data URL outside an image")
        << svg("<use xlink:href=\"data:image/svg+xml;base64,PHN2Zy8+\"/>") << false;
    QTest::newRow("paint from another file")
        << svg("<path fill=\"url(other.svg#g)\" d=\"M 0 0\"/>") << false;
    // The first url() is a fragment and fine, so the check has to go on to the later ones in the
    // same attribute.
    QTest::newRow("paint from another file after an own one")
        << svg("<path style=\"fill:url(#g);stroke:url(a.svg#s)\" d=\"M 0 0\"/>") << false;
    QTest::newRow("style element") << svg("<style>@import url(a.css);</style>") << false;
    QTest::newRow("processing instruction") << svg("<?xml-stylesheet href=\"a.css\"?>") << false;
    // Built without svg(), because a document type must stand before the root element. The entity
    // is declared, so the reference to it is well-formed XML.
    QTest::newRow("document type with entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaa\">]>"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&a;</text></svg>")
        << false;
    QTest::newRow("undeclared entity") << svg("<text>&a;</text>") << false;
    // This is well-formed: a CDATA section, a real image element and an empty CDATA section. The
    // parser has nothing to object to, so the refusal must come from the image's reference.
    QTest::newRow("CDATA ended inside the text, markup after it")
        << svg("<text><![CDATA[a]]><image xlink:href=\"/x.png\"/><![CDATA[]]></text>") << false;
    // Broken twice: "]]>" may not stand in plain character data, and the g element is never
    // closed.
    QTest::newRow("not well-formed") << svg("<text><![CDATA[a]]>]]></text><g>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestMetafileCheck::convertedSvg()
{
    QFETCH(QByteArray, svg);
    QFETCH(bool, passes);
    // An empty message stands for a pass, as svgError returns it when nothing was thrown.
    QCOMPARE(svgError(svg), passes ? QString() : invalidMessage);
}

QTEST_MAIN(TestMetafileCheck)
#include "test_metafilecheck.moc"
