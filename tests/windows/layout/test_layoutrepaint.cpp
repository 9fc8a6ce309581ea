// What a layout window changes on screen when its text or a cell changes: the code view edits
// only the lines that changed and ends up as the whole text set at once would make it, keeping
// where the user scrolled and what the user selected; a cell is opaque only where its picture
// covers every pixel of it.

#include "layoutsession.h"

#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/imagecontrol.h"

using namespace layouttest;
using quadrivo::ImageControl;

namespace {

// The view's document against one made by setPlainText() from the layout's display text: the
// same blocks (a paragraph separator inside a line makes a block of its own in both).
bool showsExactlyTheText(const TMDIChild *w, QString *why)
{
    QPlainTextEdit reference;
    reference.setPlainText(w->text().toDisplayText());
    const QTextDocument *shown = w->Memo1->document();
    const QTextDocument *expected = reference.document();
    if (shown->blockCount() != expected->blockCount()) {
        *why = QStringLiteral("%1 blocks, expected %2").arg(shown->blockCount()).arg(expected->blockCount());
        return false;
    }
    for (QTextBlock a = shown->begin(), b = expected->begin(); a.isValid(); a = a.next(), b = b.next()) {
        if (a.text() != b.text()) {
            *why = QStringLiteral("block %1 is \"%2\", expected \"%3\"").arg(a.blockNumber()).arg(a.text(), b.text());
            return false;
        }
    }
    return true;
}

QList<int> blockRevisions(const QTextDocument *document)
{
    QList<int> revisions;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        revisions << block.revision();
    return revisions;
}

QStringList numberedLines(const QString &stem, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << stem + QString::number(i);
    return lines;
}

} // namespace

class TestLayoutRepaint : public QObject
{
    Q_OBJECT

private slots:
    void codeViewAfterClicks_data();
    void codeViewAfterClicks();
    void clickEditsOnlyItsLinesAndKeepsTheView();

    void cellOpaqueOnlyWhereItsPictureCoversIt_data();
    void cellOpaqueOnlyWhereItsPictureCoversIt();
};

void TestLayoutRepaint::codeViewAfterClicks_data()
{
    // A fresh window, or one opened on a file of the layout's lines (all tile 2), with lines
    // after them that the layout keeps.
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<int>("fileLines");   // how many of the 24 the file has
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("line17");     // replaces line 17 of the file when not empty

    const QString separator = QString(QChar::ParagraphSeparator);
    QTest::newRow("fresh") << true << 24 << QStringList() << QString();
    QTest::newRow("extra lines kept") << false << 24 << numberedLines(QStringLiteral("extra "), 5) << QString();
    QTest::newRow("more extra lines than shown")
        << false << 24 << numberedLines(QStringLiteral("extra "), quadrivo::LayoutText::kDisplayExtraLines + 30) << QString();
    // Clicks on cell 1 change existing lines; one on cell 3 adds line 15, which the file lacks.
    QTest::newRow("fourteen lines") << false << 14 << QStringList() << QString();
    QTest::newRow("paragraph separator in an extra line")
        << false << 24 << QStringList{QStringLiteral("a") + separator + QStringLiteral("b"), QStringLiteral("c")} << QString();
    // Cell 5's number, shown as two blocks until a click on cell 5 replaces it.
    QTest::newRow("paragraph separator in a line, clicked away")
        << false << 24 << QStringList() << QStringLiteral("x") + separator + QStringLiteral("y");
}

void TestLayoutRepaint::codeViewAfterClicks()
{
    QFETCH(bool, fresh);
    QFETCH(int, fileLines);
    QFETCH(QStringList, extra);
    QFETCH(QString, line17);

    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    TMDIChild *w = nullptr;
    if (fresh) {
        w = s.novo();
    } else {
        QStringList lines = layoutLines(set, sameTile(2)).mid(0, fileLines);
        if (!line17.isEmpty())
            lines[16] = line17;
        const QString path = s.programFolder() + QStringLiteral("Docs/mapa.Q8K");
        QVERIFY(writeLayoutFile(path, lines + extra));
        w = s.abrir(path);
    }
    QVERIFY(w);
    QVERIFY(ticked(w));
    QString why;
    QVERIFY2(showsExactlyTheText(w, &why), qPrintable(why));

    const std::pair<int, int> clicks[] = {{1, 5}, {6, 17}, {12, 0}, {5, 39}, {6, 3}, {3, 12}, {1, 9}};
    for (const auto &[cell, tile] : clicks) {
        selectTile(s.principal(), tile);
        clickCell(w, cell);
        QVERIFY2(showsExactlyTheText(w, &why), qPrintable(QStringLiteral("after cell %1: ").arg(cell) + why));
    }
    QVERIFY2(s.watcher().boxes().isEmpty(), qPrintable(s.watcher().boxes().value(0).text));
    QCOMPARE(w->text().address(6), quadrivo::LayoutText::pathBytes(set + QStringLiteral("3.bmp")));
    if (!extra.isEmpty()) {
        // As the user reads them: a paragraph separator shows as a line break.
        const qsizetype kept = std::min<qsizetype>(extra.size(), quadrivo::LayoutText::kDisplayExtraLines);
        const QStringList expected =
            QStringList(extra.mid(0, kept)).join(u'\n').replace(QChar::ParagraphSeparator, u'\n').split(u'\n');
        QCOMPARE(shownLines(w).mid(24, expected.size()), expected);
    }
}

void TestLayoutRepaint::clickEditsOnlyItsLinesAndKeepsTheView()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString path = s.programFolder() + QStringLiteral("Docs/longo.Q8K");
    QVERIFY(writeLayoutFile(path, layoutLines(set, sameTile(0)) + numberedLines(QStringLiteral("linha guardada, longa como um endereço de figura numa pasta funda "), 40)));
    TMDIChild *w = s.abrir(path);
    QVERIFY(w);
    QVERIFY(ticked(w));

    QPlainTextEdit *view = w->Memo1;
    QTextCursor selection(view->document()->findBlockByNumber(30));
    selection.setPosition(selection.position() + 3);
    selection.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 6);
    view->setTextCursor(selection);
    view->verticalScrollBar()->setValue(9);
    view->horizontalScrollBar()->setValue(15);
    QCOMPARE(view->verticalScrollBar()->value(), 9);
    QCOMPARE(view->horizontalScrollBar()->value(), 15);
    const QString selected = view->textCursor().selectedText();
    QCOMPARE(selected, QStringLiteral("ha gua"));
    const QList<int> before = blockRevisions(view->document());

    selectTile(s.principal(), 27);
    clickCell(w, 4);

    QCOMPARE(view->verticalScrollBar()->value(), 9);
    QCOMPARE(view->horizontalScrollBar()->value(), 15);
    QCOMPARE(view->textCursor().selectedText(), selected);
    QCOMPARE(view->textCursor().block().blockNumber(), 30);
    // Lines 4 and 16, blocks 3 and 15, are the only ones edited.
    const QList<int> after = blockRevisions(view->document());
    QCOMPARE(after.size(), before.size());
    QList<int> edited;
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            edited << i;
    QCOMPARE(edited, (QList<int>{3, 15}));
    QCOMPARE(view->document()->findBlockByNumber(15).text(), QStringLiteral("27"));

    // A cursor inside an edited line stays at its column, at the start as anywhere else.
    for (const int column : {0, 7}) {
        QTextCursor inLine(view->document()->findBlockByNumber(3));
        inLine.setPosition(inLine.position() + column);
        view->setTextCursor(inLine);
        selectTile(s.principal(), 5 + column);
        clickCell(w, 4);
        QCOMPARE(view->textCursor().block().blockNumber(), 3);
        QCOMPARE(view->textCursor().positionInBlock(), column);
        QVERIFY(!view->textCursor().hasSelection());
    }
}

void TestLayoutRepaint::cellOpaqueOnlyWhereItsPictureCoversIt_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QSize>("controlSize");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("opaque");

    QTest::newRow("cell, picture of its size") << false << QSize(128, 128) << QSize(128, 128) << false << true;
    QTest::newRow("cell, bigger picture") << false << QSize(128, 128) << QSize(300, 200) << false << true;
    QTest::newRow("cell, narrower picture") << false << QSize(128, 128) << QSize(127, 128) << false << false;
    QTest::newRow("cell, shorter picture") << false << QSize(128, 128) << QSize(300, 100) << false << false;
    QTest::newRow("cell, picture with alpha") << false << QSize(128, 128) << QSize(128, 128) << true << false;
    QTest::newRow("cell, no picture") << false << QSize(128, 128) << QSize() << false << false;
    QTest::newRow("slot, picture scaled to it") << true << QSize(64, 64) << QSize(64, 64) << false << true;
    QTest::newRow("slot, picture of another size") << true << QSize(64, 64) << QSize(32, 32) << false << false;
}

void TestLayoutRepaint::cellOpaqueOnlyWhereItsPictureCoversIt()
{
    QFETCH(bool, stretch);
    QFETCH(QSize, controlSize);
    QFETCH(QSize, pictureSize);
    QFETCH(bool, alpha);
    QFETCH(bool, opaque);

    ImageControl control(stretch);
    control.resize(controlSize);
    quadrivo::Picture full;
    full.image = QImage(controlSize, QImage::Format_RGB32);
    full.image.fill(qRgb(10, 20, 30));
    control.setPicture(full);   // a picture before: the attribute follows each new one
    QVERIFY(control.testAttribute(Qt::WA_OpaquePaintEvent));

    quadrivo::Picture picture;
    if (pictureSize.isValid()) {
        picture.image = QImage(pictureSize, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        picture.image.fill(alpha ? qRgba(0, 200, 0, 128) : qRgb(0, 200, 0));
    }
    control.setPicture(picture);
    QCOMPARE(control.testAttribute(Qt::WA_OpaquePaintEvent), opaque);
    if (!opaque)
        return;
    // Drawn without any background over a colour no picture here has: none of it shows through.
    QPixmap canvas(controlSize);
    canvas.fill(Qt::magenta);
    control.render(&canvas, QPoint(), QRegion(), {});
    const QImage drawn = canvas.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            QVERIFY2(drawn.pixel(x, y) != QColor(Qt::magenta).rgb(), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

QTEST_MAIN(TestLayoutRepaint)
#include "test_layoutrepaint.moc"
