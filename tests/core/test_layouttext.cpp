#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/savefile.h"
#include "support/filebytes.h"
#include "support/sanitizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTest>
#include <QTranslator>

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quadrivo;
using testsupport::readAllBytes;
using testsupport::writeBytes;

namespace {

// Each text becomes one line, so a list holding "" is one empty line and not an empty list. The
// tests need that difference: the bytes CR LF make one empty line, no bytes make none.
QList<QByteArray> lineList(std::initializer_list<const char *> lines)
{
    QList<QByteArray> out;
    for (const char *l : lines)
        out.append(QByteArray(l));
    return out;
}

// n lines "L1".."Ln", each with CR LF
QByteArray numberedLines(int n)
{
    QByteArray b;
    for (int i = 1; i <= n; ++i)
        b += "L" + QByteArray::number(i) + "\r\n";
    return b;
}

// "L1".."Ln" as a list of lines
QList<QByteArray> numberedList(int n)
{
    QList<QByteArray> out;
    for (int i = 1; i <= n; ++i)
        out.append("L" + QByteArray::number(i));
    return out;
}

// Lowers the file size limit for this process while alive; SIGXFSZ is ignored so that the write
// fails with EFBIG instead of killing the test.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit goes down, so there is no moment in which a write
    // over the limit could end the process. Callers must ask ok() before they rely on the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        struct rlimit lowered = mOld;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit
        // without special rights, and the destructor depends on it; a lowered hard limit could not
        // be taken back by an ordinary user.
        lowered.rlim_cur = bytes;
        mOk = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undone in reverse: the old limit is back before SIGXFSZ regains its old action.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool ok() const { return mOk; }

private:
    // Both limits, soft and hard, as they were before the change.
    struct rlimit mOld {};
    void (*mOldHandler)(int) = SIG_DFL;
    bool mOk = false;
};

} // namespace

class TestLayoutText : public QObject
{
    Q_OBJECT

private slots:
    void cellInfo_data();
    void cellInfo();
    void placeholder();
    void freshText();
    void assignTileChangesOnlyItsTwoLines();
    void setLineOnMissingLines();
    void clearAppendSetAll();
    void fromBytes_data();
    void fromBytes();
    void toBytesKeepsFinalLineEnd();
    void toDisplayText();
    void fileOfLineEndsCostsItsSize();
    void pathBytes();
    void loadFromFile_data();
    void loadFromFile();
    void saveLoadRoundTrip();
    void longFileKeepsExtraLines();
    void shortFileGrowsByOneLine();
    void nonUtf8BytesRoundTrip();
    void loadUnreadablePathFails();
    void loadMissingFileFails();
    void saveIntoMissingFolderFails();
    void saveOntoFolderFails();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void failedSaveReasonUnderTranslation();
    void saveReplacesExistingFile();
    void saveRefusesReadOnlyFile();
    void saveIntoReadOnlyFolderFails();
    void saveKeepsTheModeOfTheFile();
    void saveThroughASymbolicLinkReplacesItsFile_data();
    void saveThroughASymbolicLinkReplacesItsFile();
};

void TestLayoutText::cellInfo_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // Cells are numbered from 1, four to a row, and lie 128 apart both ways. For k = 7: (7 - 1) /
    // 4 gives row 1, (7 - 1) % 4 gives column 2, so x is 2 * 128 = 256 and y is 128. The table
    // takes both ends of the first and last rows.
    QTest::newRow("1") << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("4") << 4 << 0 << 3 << 384 << 0;
    QTest::newRow("5") << 5 << 1 << 0 << 0 << 128;
    QTest::newRow("7") << 7 << 1 << 2 << 256 << 128;
    QTest::newRow("9") << 9 << 2 << 0 << 0 << 256;
    QTest::newRow("12") << 12 << 2 << 3 << 384 << 256;
}

void TestLayoutText::cellInfo()
{
    QFETCH(int, k);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, x);
    QFETCH(int, y);
    // The qualifier is needed: inside the class the plain name finds the test slot, which hides
    // the function under test.
    const CellInfo c = quadrivo::cellInfo(k);
    QCOMPARE(c.row, row);
    QCOMPARE(c.column, column);
    QCOMPARE(c.x, x);
    QCOMPARE(c.y, y);
    QCOMPARE(c.addressLine, k);
    QCOMPARE(c.numberLine, 12 + k);
}

void TestLayoutText::placeholder()
{
    const LayoutText t = LayoutText::placeholder();
    QCOMPARE(t.lineCount(), 24);
    QVERIFY(t.endsWithLineEnd());
    QCOMPARE(t.line(1), QByteArray("%1:-address%"));
    QCOMPARE(t.line(12), QByteArray("%12:-address%"));
    QCOMPARE(t.line(13), QByteArray("%1-nm%"));
    QCOMPARE(t.line(24), QByteArray("%12-nm%"));
    for (int k = 1; k <= 12; ++k) {
        QCOMPARE(t.address(k), "%" + QByteArray::number(k) + ":-address%");
        QCOMPARE(t.number(k), "%" + QByteArray::number(k) + "-nm%");
    }
    QVERIFY(t.toBytes().startsWith("%1:-address%\r\n%2:-address%\r\n"));
    QVERIFY(t.toBytes().endsWith("%11-nm%\r\n%12-nm%\r\n"));
}

void TestLayoutText::freshText()
{
    // The folder carries its final slash, and the lines expected below are this text followed
    // directly by the file name.
    const QString folder = QStringLiteral("/opt/quadrivo/Tiles/");
    LayoutText t = LayoutText::placeholder();
    t.makeFresh(folder);
    QCOMPARE(t.lineCount(), 24);
    QVERIFY(t.endsWithLineEnd());
    for (int k = 1; k <= 12; ++k) {
        QCOMPARE(t.line(k), QByteArray("/opt/quadrivo/Tiles/0.bmp"));
        QCOMPARE(t.line(12 + k), QByteArray("0"));
    }
    QCOMPARE(t.toBytes().count("\r\n"), 24);
}

void TestLayoutText::assignTileChangesOnlyItsTwoLines()
{
    const QString folder = QStringLiteral("/opt/quadrivo/Tiles/");
    LayoutText fresh = LayoutText::placeholder();
    fresh.makeFresh(folder);
    // The copy is changed and the original stays as the reference, so an edit must not reach the
    // text it was copied from.
    LayoutText t = fresh;
    t.assignTile(6, folder, 34);
    QCOMPARE(t.lineCount(), 24);
    QCOMPARE(t.endsWithLineEnd(), fresh.endsWithLineEnd());
    for (int i = 1; i <= 24; ++i) {
        if (i == 6)
            QCOMPARE(t.line(i), QByteArray("/opt/quadrivo/Tiles/34.bmp"));
        else if (i == 18)
            QCOMPARE(t.line(i), QByteArray("34"));
        else
            QCOMPARE(t.line(i), fresh.line(i));
    }
}

void TestLayoutText::setLineOnMissingLines()
{
    // An empty text does not end with a line end: nothing is added.
    LayoutText empty;
    QVERIFY(!empty.endsWithLineEnd());
    empty.setLine(1, "x");
    QCOMPARE(empty.lineCount(), 0);
    empty.setLine(0, "x");
    QCOMPARE(empty.lineCount(), 0);

    LayoutText t = LayoutText::fromBytes("a\r\nb\r\n");
    t.setLine(0, "x");
    t.setLine(-3, "x");
    t.setLine(4, "x");   // two past the end: never created
    QCOMPARE(t.lines(), lineList({"a", "b"}));
    QVERIFY(t.endsWithLineEnd());
    // Reading outside the text gives empty bytes, the same as reading an empty line; only
    // lineCount() tells the two apart.
    QCOMPARE(t.line(0), QByteArray());
    QCOMPARE(t.line(3), QByteArray());

    t.setLine(3, "c");   // right after the last line: added without a line end
    QCOMPARE(t.lines(), lineList({"a", "b", "c"}));
    QVERIFY(!t.endsWithLineEnd());
    QCOMPARE(t.toBytes(), QByteArray("a\r\nb\r\nc"));
    t.setLine(4, "d");   // the text no longer ends with a line end
    QCOMPARE(t.lineCount(), 3);
    t.setLine(2, "B");
    QCOMPARE(t.toBytes(), QByteArray("a\r\nB\r\nc"));

    // A text without a final line end gets no line added.
    LayoutText open = LayoutText::fromBytes("a\r\nb");
    open.setLine(3, "c");
    QCOMPARE(open.lines(), lineList({"a", "b"}));

    // makeFresh on a short text: grows by at most one line.
    LayoutText shortText = LayoutText::fromBytes("a\r\nb\r\n");
    shortText.makeFresh(QStringLiteral("/T/"));
    QCOMPARE(shortText.lines(), lineList({"/T/0.bmp", "/T/0.bmp", "/T/0.bmp"}));
    QVERIFY(!shortText.endsWithLineEnd());

    // Past line 24 the same: a line replaced in place, one added after the last.
    LayoutText longText = LayoutText::fromBytes(numberedLines(24) + "e\nf\n");
    longText.setLine(25, "E");
    longText.setLine(27, "g");
    longText.setLine(28, "h");
    QCOMPARE(longText.toBytes(), numberedLines(24) + "E\r\nf\r\ng");
    QCOMPARE(longText.line(26), QByteArray("f"));
    QCOMPARE(longText.lineCount(), 27);
}

void TestLayoutText::clearAppendSetAll()
{
    LayoutText t = LayoutText::placeholder();
    t.clear();
    QCOMPARE(t.lineCount(), 0);
    QVERIFY(!t.endsWithLineEnd());
    QCOMPARE(t.toBytes(), QByteArray());
    QCOMPARE(t, LayoutText());

    // Unlike setLine(), append() works on an empty text and gives the new line its own line end.
    // Appending "" therefore adds an empty line, seen as the second CR LF below.
    t.append("one");
    QVERIFY(t.endsWithLineEnd());
    t.append("");
    QCOMPARE(t.toBytes(), QByteArray("one\r\n\r\n"));

    t.setAll(lineList({"x", "y"}));
    QCOMPARE(t.lines(), lineList({"x", "y"}));
    QVERIFY(t.endsWithLineEnd());
    QCOMPARE(t.toBytes(), QByteArray("x\r\ny\r\n"));

    // No lines at all means no final line end either, while one empty line, as set next, has one
    // and is written as CR LF.
    t.setAll({});
    QCOMPARE(t.lineCount(), 0);
    QVERIFY(!t.endsWithLineEnd());

    t.setAll(lineList({""}));
    QCOMPARE(t.lineCount(), 1);
    QVERIFY(t.endsWithLineEnd());
    QCOMPARE(t.toBytes(), QByteArray("\r\n"));
    // More than 24 lines, and one appended to a text without a final line end.
    t.setAll(numberedList(26));
    QCOMPARE(t.lines(), numberedList(26));
    QCOMPARE(t.extraLineCount(), 2);
    QCOMPARE(t.toBytes(), numberedLines(26));
    LayoutText open = LayoutText::fromBytes(numberedLines(25) + "L26");
    open.append("L27");
    QCOMPARE(open, LayoutText::fromBytes(numberedLines(27)));
}

void TestLayoutText::fromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("endsWithLineEnd");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << lineList({"a", "b"}) << true;
    QTest::newRow("LF") << QByteArray("a\nb\n") << lineList({"a", "b"}) << true;
    QTest::newRow("CR") << QByteArray("a\rb\r") << lineList({"a", "b"}) << true;
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\r\n") << lineList({"a", "b", "c", "d"})
                           << true;
    // Bytes after the last line end form a line of their own. When none follow, no empty line is
    // counted, so "a\r\nb\r\n" has two lines and not three.
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << lineList({"a", "b"}) << false;
    QTest::newRow("single line without end") << QByteArray("abc") << lineList({"abc"}) << false;
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>() << false;
    QTest::newRow("only CR LF") << QByteArray("\r\n") << lineList({""}) << true;
    // The first CR stands alone and ends "a"; the second belongs to the LF and ends an empty line.
    // In the next row LF comes first, so the two never pair and again make an empty line.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << lineList({"a", "", "b"}) << false;
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << lineList({"a", "", "b"}) << false;
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n\r\n")
                                 << lineList({"", "", "x", ""}) << true;
    QTest::newRow("final lone CR") << QByteArray("a\r\nb\r") << lineList({"a", "b"}) << true;
    // Past line 24 the lines are kept in one piece, with the same line ends.
    const QByteArray first24 = numberedLines(24);
    const QList<QByteArray> lines24 = numberedList(24);
    QTest::newRow("past 24, CR LF") << first24 + "x\r\ny\r\n" << lines24 + lineList({"x", "y"}) << true;
    QTest::newRow("past 24, mixed, no final line end")
        << first24 + "x\ny\r\r\nz" << lines24 + lineList({"x", "y", "", "z"}) << false;
    QTest::newRow("past 24, only line ends") << first24 + "\n\n\r" << lines24 + lineList({"", "", ""}) << true;
    QTest::newRow("past 24, final lone CR") << first24 + "x\r" << lines24 + lineList({"x"}) << true;
    QByteArray lf24 = first24;
    lf24.replace("\r\n", "\n");
    QTest::newRow("LF after line 24, then CR") << lf24 + "\rx" << lines24 + lineList({"", "x"}) << false;
    QByteArray cr24 = first24;
    cr24.replace("\r\n", "\r");
    QTest::newRow("CR after line 24, then LF: one line end") << cr24 + "\nx" << lines24 + lineList({"x"}) << false;
    QTest::newRow("24 lines without a final line end") << first24.chopped(2) << lines24 << false;
}

void TestLayoutText::fromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, endsWithLineEnd);
    const LayoutText t = LayoutText::fromBytes(bytes);
    QCOMPARE(t.lines(), lines);
    QCOMPARE(t.lineCount(), int(lines.size()));
    QCOMPARE(t.endsWithLineEnd(), endsWithLineEnd);
}

void TestLayoutText::toBytesKeepsFinalLineEnd()
{
    // Whatever line ends come in, CR LF goes out, and a missing final line end stays missing.
    QCOMPARE(LayoutText::fromBytes("a\nb\n").toBytes(), QByteArray("a\r\nb\r\n"));
    QCOMPARE(LayoutText::fromBytes("a\nb").toBytes(), QByteArray("a\r\nb"));
    QCOMPARE(LayoutText::fromBytes("a\rb\r").toBytes(), QByteArray("a\r\nb\r\n"));
    QCOMPARE(LayoutText::fromBytes("").toBytes(), QByteArray());
    // The lines after line 24 too, and a file of CR LF comes back byte for byte.
    QByteArray lf24 = numberedLines(24);
    lf24.replace("\r\n", "\n");
    // The two CRs after y are two line ends, so an empty line stands between y and z and is
    // written as a CR LF of its own.
    QCOMPARE(LayoutText::fromBytes(lf24 + "x\ny\r\rz\n").toBytes(),
             numberedLines(24) + "x\r\ny\r\n\r\nz\r\n");
    QCOMPARE(LayoutText::fromBytes(lf24 + "x").toBytes(), numberedLines(24) + "x");
    const QByteArray crlf = numberedLines(30) + "end";
    QCOMPARE(LayoutText::fromBytes(crlf).toBytes(), crlf);
}

void TestLayoutText::toDisplayText()
{
    QCOMPARE(LayoutText::fromBytes("a\r\nb\r\n").toDisplayText(), QStringLiteral("a\nb\n"));
    QCOMPARE(LayoutText::fromBytes("a\r\nb").toDisplayText(), QStringLiteral("a\nb"));
    QCOMPARE(LayoutText().toDisplayText(), QString());
    // The expected text is decoded by the locale, so the two bytes of the accented letter are
    // compared as the locale reads them.
    QCOMPARE(LayoutText::fromBytes("/t/\xc3\xa7.bmp\r\n").toDisplayText(),
             QString::fromLocal8Bit("/t/\xc3\xa7.bmp\n"));

    // After line 24 the view shows the first kDisplayExtraLines lines, then how many more there
    // are; a text that fits is shown whole.
    const int shown = int(LayoutText::kDisplayExtraLines);
    const QByteArray fits = numberedLines(24 + shown);
    QCOMPARE(LayoutText::fromBytes(fits).toDisplayText(), QString::fromLatin1(fits).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QStringList many = LayoutText::fromBytes(numberedLines(24 + shown + 50)).toDisplayText().split(QLatin1Char('\n'));
    QCOMPARE(many.size(), 24 + shown + 1);
    QCOMPARE(many.at(24 + shown - 1), QStringLiteral("L%1").arg(24 + shown));
    QCOMPARE(many.last(), LayoutText::moreLinesNote(50, 24 + shown));
    // The singular wording, for a single hidden line; the second argument is the number of the
    // last line shown.
    QCOMPARE(LayoutText::moreLinesNote(1, 124), QString::fromUtf8("… mais 1 linha depois da linha 124, guardada no arquivo mas não mostrada"));

    // A line of megabytes is decoded only at its two ends.
    const QByteArray huge = QByteArray(3, 'a') + QByteArray(8 * 1024 * 1024, 'm') + "\xc3\xa7z";
    const QString cut = LayoutText::fromBytes(numberedLines(24) + huge).toDisplayText().split(QLatin1Char('\n')).last();
    // kDisplayLineKeep characters from each end and one between them. The size counts characters:
    // the accented letter near the end takes two bytes but only one place.
    QCOMPARE(cut.size(), 2 * LayoutText::kDisplayLineKeep + 1);
    QVERIFY(cut.startsWith(QStringLiteral("aaam")));
    QVERIFY(cut.endsWith(QString::fromUtf8("m\xc3\xa7z")));
}

// A file of nothing but line ends (the largest a layout may be) costs its own size once read:
// the lines after line 24 stay the file's bytes, not millions of lines. Checked by the heap in
// use, not by time.
void TestLayoutText::fileOfLineEndsCostsItsSize()
{
    if (testsupport::kUnderAddressSanitizer)
        QSKIP("the sanitizer's allocator does not report to mallinfo2");
    const qsizetype size = kLayoutFileLimit;
    QByteArray bytes(size, '\n');
    auto heapInUse = [] {
        // Large blocks are mapped apart from the heap proper and counted in hblkhd alone, so
        // uordblks by itself would miss a buffer of this size.
        const struct mallinfo2 info = ::mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    // Measured once the bytes exist, so their buffer is already in the first figure. The move
    // below lets the text take that buffer over; a copy would show up as growth of another size
    // bytes.
    const qint64 before = heapInUse();
    const LayoutText t = LayoutText::fromBytes(std::move(bytes));
    const qint64 grown = heapInUse() - before;
    QCOMPARE(t.lineCount(), int(size));
    QCOMPARE(t.extraLineCount(), int(size) - 24);
    QVERIFY(t.endsWithLineEnd());
    QVERIFY2(grown < 1024 * 1024, qPrintable(QStringLiteral("the text grew the heap by %1 bytes").arg(grown)));
    QVERIFY(t.toDisplayText().size() < 1024);
    QCOMPARE(t.line(int(size)), QByteArray());
    // Each lone LF is written as CR LF, so the output is twice the input.
    QCOMPARE(t.toBytes().size(), 2 * size);
}

void TestLayoutText::pathBytes()
{
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the letter a would be read as part of \xa7.
    const QString path = QString::fromUtf8("/home/ana/ca\xc3\xa7" "a/Tiles/");
    QCOMPARE(LayoutText::pathBytes(path), QFile::encodeName(path));
    QCOMPARE(LayoutText::pathFromBytes(LayoutText::pathBytes(path)), path);
}

void TestLayoutText::loadFromFile_data()
{
    // The same table as for fromBytes(), so reading through a file must give the same lines and
    // the same final line end as the bytes in memory.
    fromBytes_data();
}

void TestLayoutText::loadFromFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, endsWithLineEnd);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.Q8K"));
    QVERIFY(writeBytes(path, bytes));

    // Starts with 24 lines in place, so any that load() failed to replace would show, above all in
    // the row with the empty file.
    LayoutText t = LayoutText::placeholder();
    QString error = QStringLiteral("untouched");
    QVERIFY(t.load(path, &error));
    QCOMPARE(t.lines(), lines);
    QCOMPARE(t.endsWithLineEnd(), endsWithLineEnd);
}

void TestLayoutText::saveLoadRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/Tiles/");
    LayoutText t = LayoutText::placeholder();
    t.makeFresh(folder);
    t.assignTile(1, folder, 12);
    t.assignTile(12, folder, 249);

    const QString path = dir.filePath(QStringLiteral("round.Q8K"));
    QString error;
    QVERIFY2(t.save(path, &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), t.toBytes());
    QCOMPARE(readAllBytes(path).count("\r\n"), 24);

    LayoutText back;
    QVERIFY2(back.load(path, &error), qPrintable(error));
    QCOMPARE(back, t);
    QCOMPARE(back.lineCount(), 24);
    QCOMPARE(back.address(12), LayoutText::pathBytes(folder + QStringLiteral("249.bmp")));
    QCOMPARE(back.number(1), QByteArray("12"));
}

void TestLayoutText::longFileKeepsExtraLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.Q8K"));
    QVERIFY(writeBytes(path, numberedLines(30)));

    LayoutText t;
    QString error;
    QVERIFY(t.load(path, &error));
    QCOMPARE(t.lineCount(), 30);
    t.makeFresh(QStringLiteral("/T/"));
    t.assignTile(3, QStringLiteral("/T/"), 7);
    QCOMPARE(t.lineCount(), 30);
    QVERIFY2(t.save(path, &error), qPrintable(error));

    const LayoutText back = LayoutText::fromBytes(readAllBytes(path));
    QCOMPARE(back.lineCount(), 30);
    QVERIFY(back.endsWithLineEnd());
    QCOMPARE(back.line(3), QByteArray("/T/7.bmp"));
    QCOMPARE(back.line(15), QByteArray("7"));
    for (int i = 25; i <= 30; ++i)
        QCOMPARE(back.line(i), "L" + QByteArray::number(i));
}

void TestLayoutText::shortFileGrowsByOneLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("short.Q8K"));
    QVERIFY(writeBytes(path, numberedLines(20)));

    LayoutText t;
    QString error;
    QVERIFY(t.load(path, &error));
    QCOMPARE(t.lineCount(), 20);
    QVERIFY(t.endsWithLineEnd());
    const LayoutText before = t;

    const QString folder = QStringLiteral("/T/");
    t.assignTile(9, folder, 34);
    QCOMPARE(t.lineCount(), 21);
    QCOMPARE(t.line(9), QByteArray("/T/34.bmp"));
    QCOMPARE(t.line(21), QByteArray("34"));
    QVERIFY(!t.endsWithLineEnd());
    for (int i = 1; i <= 20; ++i) {
        if (i != 9)
            QCOMPARE(t.line(i), before.line(i));
    }

    t.assignTile(10, folder, 5);
    QCOMPARE(t.lineCount(), 21);       // no line 22
    QCOMPARE(t.line(10), QByteArray("/T/5.bmp"));
    QCOMPARE(t.line(21), QByteArray("34"));
    QCOMPARE(t.line(22), QByteArray());

    QVERIFY2(t.save(path, &error), qPrintable(error));
    const QByteArray saved = readAllBytes(path);
    QVERIFY(saved.endsWith("L20\r\n34"));
    QCOMPARE(saved.count("\r\n"), 20);
}

void TestLayoutText::nonUtf8BytesRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("latin1.Q8K"));
    // Latin-1 letters and bytes that are not valid UTF-8. Decoding and encoding them again would
    // put replacement characters in their place, so they must pass through as bytes. The last line
    // has no line end, which has to survive too.
    const QByteArray bytes("/home/jo\xe3o/Tiles/0.bmp\r\n\xff\xfe\x80\r\nplain\xe7\r\n0");
    QVERIFY(writeBytes(path, bytes));

    LayoutText t;
    QString error;
    QVERIFY(t.load(path, &error));
    QCOMPARE(t.lineCount(), 4);
    QCOMPARE(t.line(1), QByteArray("/home/jo\xe3o/Tiles/0.bmp"));
    QCOMPARE(t.line(2), QByteArray("\xff\xfe\x80"));
    QCOMPARE(t.toBytes(), bytes);

    const QString copy = dir.filePath(QStringLiteral("copy.Q8K"));
    QVERIFY2(t.save(copy, &error), qPrintable(error));
    QCOMPARE(readAllBytes(copy), bytes);
}

void TestLayoutText::loadUnreadablePathFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder is a path that exists and still cannot be read as a file.
    const QString folderPath = dir.path();

    LayoutText t = LayoutText::placeholder();
    const LayoutText before = t;
    QString error;
    QVERIFY(!t.load(folderPath, &error));
    QCOMPARE(t, before);
    QCOMPARE(error, cannotOpenFileMessage(folderPath, QStringLiteral("Is a directory")));
    // Compared as plain text as well, because the check above builds its expected value with the
    // same function as the program and would follow any change in the wording.
    QVERIFY(error.startsWith(QStringLiteral("Cannot open file \"") + folderPath
                             + QStringLiteral("\". ")));
}

void TestLayoutText::loadMissingFileFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nowhere/none.Q8K"));
    LayoutText t = LayoutText::fromBytes("keep\r\nme");
    const LayoutText before = t;
    QString error;
    QVERIFY(!t.load(path, &error));
    QCOMPARE(t, before);
    QCOMPARE(error, cannotOpenFileMessage(path, QStringLiteral("No such file or directory")));
}

void TestLayoutText::saveIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/out.Q8K"));
    const LayoutText t = LayoutText::placeholder();
    QString error;
    QVERIFY(!t.save(path, &error));
    QCOMPARE(error, cannotCreateFileMessage(QFileInfo(path).absoluteFilePath(),
                                            QStringLiteral("No such file or directory")));
    QVERIFY(!QFileInfo::exists(path));
    // A failed save must not make the missing folder on its way.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));

    // A relative path is reported as the absolute one.
    const QString relative = QStringLiteral("no-such-folder-for-quadrivo/out.Q8K");
    QVERIFY(!writeFileAtomically(relative, "x", &error));
    QCOMPARE(error, cannotCreateFileMessage(QDir::current().absoluteFilePath(relative),
                                            QStringLiteral("No such file or directory")));
}

void TestLayoutText::saveOntoFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(path));
    QString error;
    // The parent folder is writable here, so the refusal has to come from what already stands at
    // the path.
    QVERIFY(!writeFileAtomically(path, "x", &error));
    QCOMPARE(error, cannotCreateFileMessage(path, QStringLiteral("Is a directory")));
    QVERIFY(QFileInfo(path).isDir());
}

void TestLayoutText::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("size");
    // nothing can be written; part of the data can be written; a large write fails midway
    QTest::newRow("limit 0") << 0 << 600;
    QTest::newRow("limit 10") << 10 << 600;
    QTest::newRow("limit 50000, 200000 bytes") << 50000 << 200000;
}

void TestLayoutText::failedSaveKeepsOldFile()
{
    QFETCH(int, limit);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.Q8K"));
    const QByteArray oldBytes("old\r\ncontent\r\n\xff\r\n");
    QVERIFY(writeBytes(path, oldBytes));

    QList<QByteArray> many;
    // Each line takes 28 bytes and a CR LF, 30 in all. Size 600 needs 20 lines; size 200000 needs
    // 6667, which make 200010 bytes.
    while (many.size() * 30 < size)
        many.append(QByteArray(28, 'n'));
    LayoutText t;
    t.setAll(many);
    QVERIFY(t.toBytes().size() >= size);

    // Starts as true, so that a save that never ran cannot be taken for one that failed.
    bool saved = true;
    bool limited = false;
    QString error;
    {
        // No test output while the limit holds: the log may be a file too.
        FileSizeLimit guard{rlim_t(limit)};
        // Copied out because the check on it has to wait until the guard is gone.
        limited = guard.ok();
        if (limited)
            saved = t.save(path, &error);
    }
    QVERIFY2(limited, "setrlimit(RLIMIT_FSIZE) failed");
    QVERIFY(!saved);
    QCOMPARE(error, cannotCreateFileMessage(path, QStringLiteral("File too large")));
    QCOMPARE(readAllBytes(path), oldBytes);
    // The temporary file is gone too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("old.Q8K")});

    // Once the limit is lifted the same save works.
    QVERIFY2(t.save(path, &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), t.toBytes());
}

// Qt's own texts are translated once the program's translation is loaded; the reason must still
// be the system's, found by the error code.
void TestLayoutText::failedSaveReasonUnderTranslation()
{
    QTranslator portuguese;
    if (!portuguese.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QSKIP("qtbase_pt_BR.qm is not installed");
    QVERIFY(QCoreApplication::installTranslator(&portuguese));
    // The translation is live: Qt's unknown-error text is no longer English.
    const bool translated = qt_error_string(0) != QLatin1String("Unknown error");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cheio.Q8K"));
    LayoutText t;
    // 200 lines of 60 + 2 bytes make 12400, well over the limit of 4096 set below, so the write
    // fails partway.
    t.setAll(QList<QByteArray>(200, QByteArray(60, 'c')));
    bool saved = true;
    bool limited = false;
    QString error;
    {
        FileSizeLimit guard{rlim_t(4096)};
        limited = guard.ok();
        if (limited)
            saved = t.save(path, &error);
    }
    // Taken out before the checks, so the reason expected below is worded with no translation
    // loaded, while the save ran with one.
    QCoreApplication::removeTranslator(&portuguese);
    QVERIFY(translated);
    QVERIFY2(limited, "setrlimit(RLIMIT_FSIZE) failed");
    QVERIFY(!saved);
    QCOMPARE(error, cannotCreateFileMessage(path, qt_error_string(EFBIG)));
    // There was no file at this path before, and a failed save must not leave part of one.
    QVERIFY(!QFile::exists(path));
}

void TestLayoutText::saveReplacesExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("existing.Q8K"));
    QVERIFY(writeBytes(path, QByteArray(5000, 'z')));   // longer than the new content

    LayoutText t = LayoutText::placeholder();
    t.makeFresh(QStringLiteral("/T/"));
    QString error = QStringLiteral("untouched");
    QVERIFY2(t.save(path, &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), t.toBytes());
    // A temporary file left behind would show here as a second entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("existing.Q8K")});
}

void TestLayoutText::saveRefusesReadOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("readonly.Q8K"));
    const QByteArray oldBytes("read\r\nonly\r\n");
    QVERIFY(writeBytes(path, oldBytes));
    // Only the file is locked, not its folder. Renaming a new file over it would therefore
    // succeed, so the save has to look at the permissions of the file itself to refuse.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther));
    // Root passes the check for writing whatever the mode says, and the save would then go
    // through.
    if (QFileInfo(path).isWritable())
        QSKIP("running with rights that write any file (root); cannot make a read-only file");

    QString error;
    QVERIFY(!LayoutText::placeholder().save(path, &error));
    QCOMPARE(error, cannotCreateFileMessage(path, QStringLiteral("Permission denied")));
    QCOMPARE(readAllBytes(path), oldBytes);
}

void TestLayoutText::saveIntoReadOnlyFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/old.Q8K");
    const QByteArray oldBytes("old\r\n");
    QVERIFY(writeBytes(path, oldBytes));
    // Reading and entering stay allowed, so files inside can be reached, but no entry can be added
    // or removed.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool folderWritable = QFileInfo(folder).isWritable();

    // A new file cannot be made there (the file already there is written in place: see
    // test_savefile).
    const QString fresh = folder + QStringLiteral("/new.Q8K");
    QString error;
    // When the folder is writable after all, the save is not tried and saved is true; the skip
    // below comes before that value is checked.
    const bool saved = folderWritable || LayoutText::placeholder().save(fresh, &error);
    // Unlocked before any check or skip can leave the function; otherwise QTemporaryDir could not
    // remove the files inside at the end.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    if (folderWritable)
        QSKIP("running with rights that write any folder (root); cannot make a read-only folder");
    QVERIFY(!saved);
    QCOMPARE(error, cannotCreateFileMessage(fresh, QStringLiteral("Permission denied")));
    QCOMPARE(readAllBytes(path), oldBytes);
    QVERIFY(!QFileInfo::exists(fresh));
}

void TestLayoutText::saveKeepsTheModeOfTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The permission bits with set-user, set-group and sticky, or -1 when there is no file to ask
    // about, which matches no mode.
    auto modeOf = [](const QString &path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // The umask belongs to the whole process, so it is restored right after the save. 027 takes
    // writing from the group and everything from others: 0666 becomes 0640. A temporary file's
    // private 0600 carried over to the result would be noticed.
    const mode_t oldMask = ::umask(027);
    const QString fresh = dir.filePath(QStringLiteral("novo.Q8K"));
    QString error;
    const bool savedFresh = writeFileAtomically(fresh, "novo\r\n", &error);
    ::umask(oldMask);
    QVERIFY2(savedFresh, qPrintable(error));
    QCOMPARE(modeOf(fresh), 0640);   // a new file: 0666 less the umask

    const QString shared = dir.filePath(QStringLiteral("partilhado.Q8K"));
    QVERIFY(writeBytes(shared, "old\r\n"));
    // chmod() is not reduced by the umask, so the file has exactly 0664, whatever mode it was
    // created with.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0664), 0);
    QVERIFY2(writeFileAtomically(shared, "new\r\n", &error), qPrintable(error));
    QCOMPARE(modeOf(shared), 0664);   // a replaced file keeps its mode
    QCOMPARE(readAllBytes(shared), QByteArray("new\r\n"));
}

void TestLayoutText::saveThroughASymbolicLinkReplacesItsFile_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("the file exists") << true;
    QTest::newRow("the link names a file not made yet") << false;
}

void TestLayoutText::saveThroughASymbolicLinkReplacesItsFile()
{
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/castelo.Q8K"));
    const QString link = dir.filePath(QStringLiteral("atalho.Q8K"));
    // Longer than the new content, so old bytes left at the end would show.
    if (targetExists)
        QVERIFY(writeBytes(target, QByteArray(3000, 'o')));
    // In the second row the link points at nothing yet, and the save has to create the file it
    // names.
    QVERIFY(QFile::link(target, link));

    QString error;
    QVERIFY2(writeFileAtomically(link, "through the link\r\n", &error), qPrintable(error));
    // Renaming a new file onto the link's own path would turn the link into an ordinary file and
    // leave the target as it was.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readAllBytes(target), QByteArray("through the link\r\n"));
    // Nothing else is left beside either of them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("atalho.Q8K"), QStringLiteral("real")}));
    // The target's folder is looked at too, since a temporary file may be made beside the target
    // rather than beside the link.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("castelo.Q8K")});
}

// Runs with a QCoreApplication and no display; the translation test needs that application object
// to install its translator.
QTEST_GUILESS_MAIN(TestLayoutText)
#include "test_layouttext.moc"
