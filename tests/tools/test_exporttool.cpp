// The command-line exporter composes a layout file the same way the editor does, and fails with
// the editor's messages.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "platform/bitmapfile.h"
#include "platform/picture.h"
#include "support/bmpfixtures.h"

using namespace quadrivo;

// The tool runs as a child process, found through the environment by tool(), and its results are
// compared with what the core composes in this process. One test takes a good layout and compares
// whole files; the two data-driven ones expect exit status 1, a single message on standard error
// and no output file.
class TestExportTool : public QObject
{
    Q_OBJECT

private slots:
    void composesTheLayout();
    void reportsFailures_data();
    void reportsFailures();
    void refusesHostileLayoutFiles_data();
    void refusesHostileLayoutFiles();

private:
    // QUADRIVO_APP_DIR has to be set by whoever starts the test. Unset, it leaves the path
    // "/quadrivo-export", at the root of the file system.
    static QString tool() { return qEnvironmentVariable("QUADRIVO_APP_DIR") + QStringLiteral("/quadrivo-export"); }
};

void TestExportTool::composesTheLayout()
{
    // Spaces and letters outside ASCII in the folder name make the paths depend on the encoding of
    // both the arguments and the layout text.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/export tool ção-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString tiles = dir.path() + QStringLiteral("/tiles/");
    QDir().mkpath(tiles);
    LayoutText text;
    for (int k = 1; k <= kCellCount; ++k) {
        QFile file(tiles + QString::number(k) + QStringLiteral(".bmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testsupport::bmpSolid(k == 1 ? 200 : 64, k == 1 ? 200 : 64, QColor::fromHsv(k * 25, 200, 220)));
    }
    // Addresses go in first, then numbers: cell k has its address on line k and its number on line
    // kCellCount + k.
    for (int k = 1; k <= kCellCount; ++k)
        text.append(LayoutText::pathBytes(tiles + QString::number(k) + QStringLiteral(".bmp")));
    for (int k = 1; k <= kCellCount; ++k)
        text.append(QByteArray::number(k));
    const QString layout = dir.path() + QStringLiteral("/castelo.Q8K");
    QString error;
    QVERIFY2(text.save(layout, &error), qPrintable(error));

    const QString out = dir.path() + QStringLiteral("/castelo.bmp");
    // execute() waits for the tool and gives a negative value when it cannot start or crashes, so
    // 0 also shows that it ran.
    QCOMPARE(QProcess::execute(tool(), {layout, out}), 0);

    QList<QImage> cells;
    // The paths are read back from the layout text, so the expected picture uses the addresses the
    // tool is given; cells[0] is cell 1.
    for (int k = 1; k <= kCellCount; ++k)
        cells.append(loadPicture(LayoutText::pathFromBytes(text.address(k))).image);
    QImage expected = newWorkCanvas();
    drawLayout(expected, cells);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), encodeBmp(expected));
}

void TestExportTool::reportsFailures_data()
{
    QTest::addColumn<QString>("layoutLine1");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing picture") << QStringLiteral("/nonexistent/0.bmp")
                                     << QStringLiteral("Cannot open file \"/nonexistent/0.bmp\". No such file or directory");
    QTest::newRow("placeholder line") << QStringLiteral("%1:-address%")
                                      << QStringLiteral("Unknown picture file extension (.)");
}

void TestExportTool::reportsFailures()
{
    QFETCH(QString, layoutLine1);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The lines after the first keep the placeholder text and name no picture either. Standard
    // error is compared as a whole, which holds the tool to reporting the first failure alone.
    LayoutText text = LayoutText::placeholder();
    text.setLine(1, LayoutText::pathBytes(layoutLine1));
    const QString layout = dir.path() + QStringLiteral("/a.Q8K");
    QString error;
    QVERIFY(text.save(layout, &error));

    QProcess process;
    process.start(tool(), {layout, dir.path() + QStringLiteral("/a.bmp")});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(), message);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/a.bmp")));
}

void TestExportTool::refusesHostileLayoutFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << "pipe" << notRegularFileReason(S_IFIFO);
    QTest::newRow("/dev/zero through a link") << "zero" << notRegularFileReason(S_IFCHR);
    QTest::newRow("folder") << "folder" << QStringLiteral("Is a directory");
}

// Read to its end, each of these would block for ever or never end: refused at once.
void TestExportTool::refusesHostileLayoutFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString layout = dir.path() + QStringLiteral("/a.Q8K");
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(layout).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), layout));
    else
        QVERIFY(QDir().mkdir(layout));

    QProcess process;
    process.start(tool(), {layout, dir.path() + QStringLiteral("/a.bmp")});
    // The time limit turns a tool stuck on the pipe or on /dev/zero into a failed test.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(),
             cannotOpenFileMessage(layout, reason));
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/a.bmp")));
}

// QImage needs no window system, so a core application is enough here.
QTEST_GUILESS_MAIN(TestExportTool)
#include "test_exporttool.moc"
