// q8k, the command-line companion: it writes what the editor writes (driven here through its
// real commands), checks layouts, and fails with the documented statuses without writing
// anything. Every run of the tool is without a display. q8k does bitmaps itself and hands icons,
// metafiles, PNG and thumbnails to its full build, q8k-full: the tests run it from the app
// folder, where both are, and copies of it alone or with a stand-in for the full build.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/collision.h"
#include "core/exportname.h"
#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "pictures/bitmapfile.h"
#include "pictures/layoutpictures.h"
#include "pictures/metafileprocess.h"
#include "support/appfolder.h"
#include "support/bmpfixtures.h"
#include "support/filebytes.h"
#include "support/hostilemetafiles.h"
#include "support/metafilefixtures.h"
#include "support/programfixture.h"
#include "support/sanitizer.h"
#include "windows/layout/layoutsession.h"

using namespace quadrivo;
using namespace layouttest;
using testsupport::readAllBytes;
using testsupport::tileColour;
using testsupport::writeBytes;

namespace {

// What one run of a program gave. The default status, -1, stays when the program did not start,
// crashed or ran past the time limit; out and err are then empty. The tests compare status with 0,
// 1, 2 or 7, so such a run fails them at that comparison.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// `program` with no display at all and a home of its own, in `folder`; with a file size limit
// of `fileSizeLimit` bytes, and a limit of `dataLimit` bytes on its data (heap and private
// mappings, RLIMIT_DATA), when they are not negative.
Run runProgram(const QString &program, const QStringList &args, const QString &folder,
               qint64 fileSizeLimit = -1, qint64 dataLimit = -1)
{
    // The child gets the test's own environment with a few changes, so PATH and library paths
    // still hold. With the three display variables gone, a run that tries to open a display has
    // none to find, even when the test itself has one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Home, configuration and cache lie inside `folder`. Tests that list this folder before and
    // after a run therefore also notice settings or cache files the tool leaves there.
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/.cache"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    // The modifier runs in the child between fork and exec, so the limits bind the tool and not
    // the test process. The two values are captured by copy.
    process.setChildProcessModifier([fileSizeLimit, dataLimit] {
        if (fileSizeLimit >= 0) {
            // The first value is the soft limit, the second the hard one. With both the same, an
            // unprivileged child cannot raise its limit again.
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (dataLimit >= 0) {
            const rlimit limit{rlim_t(dataLimit), rlim_t(dataLimit)};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
    });
    process.start(program, args);
    Run run;
    // A run of more than 60 seconds, or one ended by a signal, returns the untouched Run with
    // status -1. When `process` goes out of scope, QProcess kills a child that is still running.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The tool as the build lays it out, the full build beside it.
Run q8k(const QStringList &args, const QString &folder, qint64 fileSizeLimit = -1,
        qint64 dataLimit = -1)
{
    return runProgram(testsupport::builtAppFolder() + QStringLiteral("/q8k"), args, folder,
                      fileSizeLimit, dataLimit);
}

// A copy of q8k in `bin` (made), with no full build beside it or in ../libexec/quadrivo: only
// what q8k does itself can succeed there.
QString q8kAlone(const QString &bin)
{
    // QFile::copy() does not overwrite, so `bin` must not hold a q8k yet. A failure gives a null
    // string, which callers test with isEmpty() before they run the result.
    QDir().mkpath(bin);
    const QString program = bin + QStringLiteral("/q8k");
    if (!QFile::copy(testsupport::builtAppFolder() + QStringLiteral("/q8k"), program))
        return QString();
    return program;
}

// What q8k says when the full build is needed but missing; `bin` holds q8k.
QString missingFullBuild(const QString &bin)
{
    // The message holds real paths: canonicalFilePath() resolves links, as in a temporary folder
    // reached through one, and gives an empty string for a folder that does not exist, so `bin`
    // has to be there already. cleanPath() then folds the "..": for /t/bin the second path is
    // /t/libexec/quadrivo/q8k-full.
    const QString real = QFileInfo(bin).canonicalFilePath();
    return QStringLiteral("q8k: q8k-full, which reads icons and metafiles and writes PNG, is not "
                          "installed: neither \"%1/q8k-full\" nor \"%2\" exists\n")
        .arg(real, QDir::cleanPath(real + QStringLiteral("/../libexec/quadrivo/q8k-full")));
}

// Every file and folder under `folder`, relative to it.
QStringList listing(const QString &folder)
{
    QStringList names;
    // Hidden and system entries count too, so that a temporary file with a leading dot, a named
    // pipe or a dangling link shows up. Linked folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order. Sorted lists can be compared directly, and tests that add
    // names to a listing have to sort it again.
    names.sort();
    return names;
}

// Joins the lines through LayoutText, so the file gets the line ends of a real layout. The lines
// are not checked, which lets tests write broken layouts too.
bool writeLines(const QString &path, const QList<QByteArray> &lines)
{
    LayoutText text;
    for (const QByteArray &line : lines)
        text.append(line);
    return writeBytes(path, text.toBytes());
}

// A 24-line layout of tiles from `folder`.
QList<QByteArray> layoutOf(const QString &folder, const QList<int> &tiles)
{
    // `folder` has to end with '/', because the tile's name is joined straight to it. With twelve
    // tiles, entries 0 to 11 are the addresses of cells 1 to 12 and entries 12 to 23 their
    // numbers: tile 7 in cell 3 gives "7.bmp" after the folder in lines[2] and "7" in lines[14].
    QList<QByteArray> lines;
    for (int tile : tiles)
        lines.append(LayoutText::pathBytes(folder + QString::number(tile) + QStringLiteral(".bmp")));
    for (int tile : tiles)
        lines.append(QByteArray::number(tile));
    return lines;
}

// Tile k in cell k, so that a line number, a cell number and a tile number in an expected message
// are easy to match.
QList<int> tilesOneToTwelve()
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

// a.Q8K of tiles 1 to 12 from `tiles`, and gap.Q8K, the same but for cell 7, which names a
// missing 99.bmp; both in `root`.
bool writeLayoutAndGap(const QString &root, const QString &tiles)
{
    QList<int> gap = tilesOneToTwelve();
    gap[6] = 99;
    // `root` has to end with '/'. The second file is not tried when the first cannot be written.
    return writeLines(root + QStringLiteral("a.Q8K"), layoutOf(tiles, tilesOneToTwelve()))
           && writeLines(root + QStringLiteral("gap.Q8K"), layoutOf(tiles, gap));
}

} // namespace

// Each test builds its files in a folder of its own, runs the tool there through q8k() or
// runProgram(), and checks status, both outputs and what the folder holds afterwards. The expected
// bytes come from a reference: the editor driven in this process by a Session, the shared
// composing code, or q8k-full. The slots ending in _data give the rows for the slot of the same
// name. Status 0 stands for success, 1 for a failure or a finding and 2 for a wrong command line.
class TestQ8k : public QObject
{
    Q_OBJECT

private slots:
    void helpAndVersion_data();
    void helpAndVersion();

    void exportMatchesTheEditor();
    void collideAndNewMatchTheEditor();
    void exportNames_data();
    void exportNames();
    void exportGoesOnAfterAFailure();
    void exportManyLayouts_data();
    void exportManyLayouts();
    void thumbnailFitsTheSize_data();
    void thumbnailFitsTheSize();
    void thumbnailNumbersUnreadCells_data();
    void thumbnailNumbersUnreadCells();
    void iconsAndMetafilesGoThroughTheFullBuild();
    void withoutTheFullBuild_data();
    void withoutTheFullBuild();
    void fullBuildGetsTheSameArguments_data();
    void fullBuildGetsTheSameArguments();

    void checkFindings_data();
    void checkFindings();

    void usageErrors_data();
    void usageErrors();
    void fullDiskKeepsTheOldFile();
    void fileOfLineEnds_data();
    void fileOfLineEnds();
    void hostileMetafiles_data();
    void hostileMetafiles();
    void failures_data();
    void failures();
};

void TestQ8k::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // A final line end in the expected text decides how helpAndVersion() compares it: the version
    // has to match in full, while the help texts, which have none here, need only begin this way.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QStringLiteral("q8k 1.1\n");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("Usage: q8k");
    const QStringList commands{QStringLiteral("export"), QStringLiteral("collide"), QStringLiteral("new"),
                               QStringLiteral("check"), QStringLiteral("thumbnail")};
    // Each command has a help page of its own, whose usage line names the command.
    for (const QString &command : commands)
        QTest::newRow(qPrintable(command + QStringLiteral(" --help")))
            << QStringList{command, QStringLiteral("--help")}
            << QStringLiteral("Usage: q8k %1 [options]").arg(command);
}

void TestQ8k::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = q8k(args, dir.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    if (expected.endsWith(QLatin1Char('\n')))
        QCOMPARE(run.out, expected);
    else
        QVERIFY2(run.out.startsWith(expected), qPrintable(run.out));
    // The tool's home is this folder as well, so an empty listing also means that no settings or
    // cache files were made.
    QCOMPARE(listing(dir.path()), QStringList());
}

// Exports one layout by several routes and expects the same picture: the editor's menu command as
// the reference, then q8k without its full build, the composing code called directly, and PNG
// written by way of the full build.
void TestQ8k::exportMatchesTheEditor()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    // Pictures of other sizes: 64 by 64 ones leave white, a 200 by 200 one reaches into the next
    // squares and is painted over by later cells.
    const QString tiles = s.folder(QString::fromUtf8("peças ç"));
    for (int k = 1; k <= kCellCount; ++k) {
        // Cell 1 gets 200, the other odd cells 64 and the even ones 128, which fills a square
        // exactly: a layout is 512 wide with four squares in a row.
        const int size = k == 1 ? 200 : (k % 2 ? 64 : 128);
        QVERIFY(writeBytes(tiles + QString::number(k) + QStringLiteral(".bmp"),
                           testsupport::bmpSolid(size, size, tileColour(k, 5))));
    }
    const QString docs = s.folder(QStringLiteral("docs"));
    const QString layout = docs + QStringLiteral("castelo.Q8K");
    QVERIFY(writeLines(layout, layoutOf(tiles, tilesOneToTwelve())));

    TMDIChild *window = s.abrir(layout);
    // The layout has to load without a message box, so that the single box counted after the
    // export belongs to the export.
    QVERIFY(ticked(window));
    QVERIFY(s.watcher().boxes().isEmpty());
    window->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    // The editor's file is castelo1.bmp, while q8k writes castelo.bmp below. The names differ, so
    // both stay in the folder to be compared.
    const QByteArray editors = readAllBytes(docs + QStringLiteral("castelo1.bmp"));
    // A layout of 512 by 384 pixels at 3 bytes each is 589824 bytes, and the two BMP headers add
    // 54. The check also keeps an empty or missing reference from being compared.
    QCOMPARE(editors.size(), 589878);

    // q8k without its full build: the bitmaps are composed and encoded by the core alone.
    const QString alone = q8kAlone(s.folder(QStringLiteral("alone/bin")));
    QVERIFY(!alone.isEmpty());
    const Run run = runProgram(alone, {QStringLiteral("export"), layout}, s.folder(QStringLiteral("run")));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    // The run's own folder is another one, so this shows that the bitmap goes beside the layout
    // and not into the current folder. The printed path is as absolute as the layout's was.
    QCOMPARE(run.out, docs + QStringLiteral("castelo.bmp\n"));
    QCOMPARE(readAllBytes(docs + QStringLiteral("castelo.bmp")), editors);

    // The same through the shared composing code, and as PNG with the same pixels.
    LayoutText text;
    QString error;
    QVERIFY2(text.load(layout, &error), qPrintable(error));
    QCOMPARE(encodeBmp(composeLayout(text)), editors);
    // The extension is in capitals, and still has to select PNG.
    const QString png = docs + QStringLiteral("castelo.PNG");
    QCOMPARE(q8k({QStringLiteral("export"), layout, QStringLiteral("-o"), png}, docs).status, 0);
    // The eight bytes of the PNG signature show that the file is not a bitmap under another name.
    QCOMPARE(readAllBytes(png).left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    // Both images are brought to one pixel format first, because QImage compares the pixels of
    // images in the same format and the two files may load in different ones.
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32),
             QImage(docs + QStringLiteral("castelo1.bmp")).convertToFormat(QImage::Format_RGB32));
}

// Makes layouts with the editor's menu commands, saves them through planned file names, and
// expects q8k's `new` and `collide` to give the same bytes. Each command is run with a folder and
// with that folder's marker file, and `collide` both with and without -o.
void TestQ8k::collideAndNewMatchTheEditor()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"));
    QVERIFY(!set.isEmpty());
    const QString collide = s.programFolder() + QString::fromUtf8("Collide/colisão/");
    testsupport::makeTileSet(collide, 0, 40, 2, QStringLiteral("def.Q8C"));
    const QString docs = s.folder(QStringLiteral("docs"));
    const QString runIn = s.folder(QStringLiteral("run"));

    // Novo's fresh text, saved by the editor, against q8k new (from the folder and from its marker).
    TMDIChild *window = s.novo();
    QVERIFY(ticked(window));
    // The file name is planned before the click, since the editor asks for it while the click is
    // being handled.
    s.watcher().planFileName(docs + QStringLiteral("fresh.Q8K"));
    window->SalvarComo1Click();
    const QByteArray fresh = readAllBytes(docs + QStringLiteral("fresh.Q8K"));
    // A layout has 24 lines. Counting them shows that the reference is a real layout before q8k's
    // files are compared with it.
    QCOMPARE(LayoutText::fromBytes(fresh).lineCount(), 24);
    Run run = q8k({QStringLiteral("new"), set, QStringLiteral("-o"), QStringLiteral("a.Q8K")}, runIn);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    // The output is printed as it was given to -o, relative to the run's folder.
    QCOMPARE(run.out, QStringLiteral("a.Q8K\n"));
    QCOMPARE(readAllBytes(runIn + QStringLiteral("a.Q8K")), fresh);
    // A relative folder without its '/' and the marker file name the same folder.
    run = q8k({QStringLiteral("new"), QDir::cleanPath(QDir(runIn).relativeFilePath(set)),
               QStringLiteral("-o"), QStringLiteral("b.Q8K")}, runIn);
    QCOMPARE(run.status, 0);
    QCOMPARE(readAllBytes(runIn + QStringLiteral("b.Q8K")), fresh);
    // The marker file set.Q8S stands for the folder it lies in.
    run = q8k({QStringLiteral("new"), set + QStringLiteral("set.Q8S"), QStringLiteral("-o"), QStringLiteral("c.Q8K")}, runIn);
    QCOMPARE(run.status, 0);
    QCOMPARE(readAllBytes(runIn + QStringLiteral("c.Q8K")), fresh);

    // Detectar Colisão on a layout with a final line of its own, against q8k collide.
    selectTile(s.principal(), 34);
    clickCell(window, 2);
    // Cell 2 has tile 34 and cells 3 to 12 get tile 7, so the layout holds both a number of its
    // own and one that repeats. Cell 1 is not clicked.
    selectTile(s.principal(), 7);
    for (int k = 3; k <= 12; ++k)
        clickCell(window, k);
    // The name has two dots on purpose: the collision layout is named up to the first one, so
    // castelo.v2.Q8K gives castelo.col.Q8K.
    const QString layout = docs + QStringLiteral("castelo.v2.Q8K");
    s.watcher().planFileName(layout);
    window->SalvarComo1Click();
    QVERIFY(QFileInfo(layout).isFile());
    s.watcher().planFileName(collide + QStringLiteral("def.Q8C"));
    window->DetectarColisoaPartirdePrDefinio1Click();
    // The editor's collision layout is read from its Temp folder, since this command leaves its
    // result there and not beside the layout.
    const QByteArray editors = readAllBytes(s.programFolder() + QStringLiteral("Temp/TMP1.Q8K"));
    // Cell 1 was not clicked above and names tile 0 of the collision folder. The check proves that
    // the reference was derived at all, so two empty files cannot pass as equal.
    QVERIFY(editors.startsWith(LayoutText::pathBytes(collide + QStringLiteral("0.bmp\r\n"))));
    QVERIFY(s.watcher().boxes().isEmpty());

    run = q8k({QStringLiteral("collide"), layout, collide}, runIn);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    const QString beside = docs + QStringLiteral("castelo.col.Q8K");
    QCOMPARE(run.out, beside + QLatin1Char('\n'));
    QCOMPARE(readAllBytes(beside), editors);
    // The same work with the marker file in place of the folder and an output named by -o, which
    // puts the file into the run's folder.
    run = q8k({QStringLiteral("collide"), layout, collide + QStringLiteral("def.Q8C"),
               QStringLiteral("-o"), QStringLiteral("d.Q8K")}, runIn);
    QCOMPARE(run.status, 0);
    QCOMPARE(readAllBytes(runIn + QStringLiteral("d.Q8K")), editors);

    // The core derivation gives the same, numbers copied unchecked.
    LayoutText source = LayoutText::fromBytes(readAllBytes(layout));
    source.setLine(14, "x9");
    QVERIFY(writeBytes(docs + QStringLiteral("odd.Q8K"), source.toBytes()));
    LayoutText derived;
    // The derived lines are appended to a text that starts empty, so `derived` holds the collision
    // layout and nothing else.
    appendCollisionText(derived, source, collide);
    QCOMPARE(q8k({QStringLiteral("collide"), docs + QStringLiteral("odd.Q8K"), collide}, runIn).status, 0);
    QCOMPARE(readAllBytes(docs + QStringLiteral("odd.col.Q8K")), derived.toBytes());
}

void TestQ8k::exportNames_data()
{
    // Every layout of a row is written with the same tiles, so exportNames() needs only one
    // expected bitmap and the rows differ in names alone.
    QTest::addColumn<QStringList>("layouts");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("written");   // in order; all relative to the run's folder

    const QStringList one{QStringLiteral("docs/castelo.Q8K")};
    const QStringList two{QStringLiteral("docs/castelo.Q8K"), QStringLiteral("docs/mapa.v2.Q8K")};
    // docs/mapa.v2.Q8K becomes docs/mapa.bmp: the "v2" goes with the extension.
    QTest::newRow("beside, cut at the first dot")
        << two << QStringList() << QStringList{QStringLiteral("docs/castelo.bmp"), QStringLiteral("docs/mapa.bmp")};
    QTest::newRow("one file named by -o")
        << one << QStringList{QStringLiteral("-o"), QStringLiteral("x.bmp")} << QStringList{QStringLiteral("x.bmp")};
    // An extension that is not .png gives a bitmap, whatever it says. The file keeps the name it
    // was given, with no .bmp added.
    QTest::newRow("any other name is a BMP")
        << one << QStringList{QStringLiteral("--output"), QStringLiteral("x.dat")} << QStringList{QStringLiteral("x.dat")};
    // The folder "out" exists in each run, so -o means "into it" here and not a file of that name.
    QTest::newRow("one into an existing folder")
        << one << QStringList{QStringLiteral("-o"), QStringLiteral("out")} << QStringList{QStringLiteral("out/castelo.bmp")};
    QTest::newRow("several into a folder")
        << two << QStringList{QStringLiteral("-o"), QStringLiteral("out")}
        << QStringList{QStringLiteral("out/castelo.bmp"), QStringLiteral("out/mapa.bmp")};
    // The longest names a folder holds (255 bytes): the hidden temporary name is shortened.
    const QString longest = QString(251, QLatin1Char('m'));
    // The 251 letters and the four characters of ".bmp" or ".Q8K" make 255 bytes. A temporary name
    // made by adding to such a name would be too long to create.
    QTest::newRow("-o of 255 bytes")
        << one << QStringList{QStringLiteral("-o"), longest + QStringLiteral(".bmp")}
        << QStringList{longest + QStringLiteral(".bmp")};
    QTest::newRow("beside a layout of 255 bytes")
        << QStringList{QStringLiteral("docs/") + longest + QStringLiteral(".Q8K")} << QStringList()
        << QStringList{QStringLiteral("docs/") + longest + QStringLiteral(".bmp")};
    // A hidden name is cut at its second ".", as the editor's export cuts it: never ".bmp".
    const QStringList hidden{QStringLiteral("tiles/.x.Q8K"), QStringLiteral("docs/..Q8K")};
    // In ".x.Q8K" the first dot only hides the file, so ".x" stays. In "..Q8K" the second dot is
    // the cut and "." stays, which gives "..bmp".
    QTest::newRow("hidden names beside")
        << hidden << QStringList() << QStringList{QStringLiteral("tiles/.x.bmp"), QStringLiteral("docs/..bmp")};
    QTest::newRow("hidden names into a folder")
        << hidden << QStringList{QStringLiteral("-o"), QStringLiteral("out")}
        << QStringList{QStringLiteral("out/.x.bmp"), QStringLiteral("out/..bmp")};
    // Outside the set it is drawn from, a layout named by a number exports under that number.
    QTest::newRow("a numbered layout beside")
        << QStringList{QStringLiteral("docs/5.Q8K")} << QStringList() << QStringList{QStringLiteral("docs/5.bmp")};
}

void TestQ8k::exportNames()
{
    QFETCH(QStringList, layouts);
    QFETCH(QStringList, options);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    // Both folders are made for each row, so the rows can name docs/ and out/ freely. Their
    // presence in the listing does not matter, because it is taken afterwards.
    QVERIFY(QDir().mkpath(root + QStringLiteral("docs")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("out")));
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    for (const QString &layout : layouts)
        QVERIFY(writeLines(root + layout, layoutOf(tiles, tilesOneToTwelve())));
    // The first layout stands for the others, which were written with the same lines.
    LayoutText text = LayoutText::fromBytes(readAllBytes(root + layouts.first()));
    const QByteArray expected = encodeBmp(composeLayout(text));
    const QStringList before = listing(root);

    const Run run = q8k(QStringList{QStringLiteral("export")} + layouts + options, root);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, written.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The folder has to hold what it held before plus the written files, and nothing else, such as
    // a temporary file. This works only for names that are new: a file that was there already
    // would be in the sum twice.
    QStringList after = before + written;
    after.sort();
    QCOMPARE(listing(root), after);
    for (const QString &name : written)
        QCOMPARE(readAllBytes(root + name), expected);
}

// One run is given a layout with a missing picture, a good one, a missing one and one whose bitmap
// would have a name already used. The good one still has to be written, and the status is 1
// because of the others.
void TestQ8k::exportGoesOnAfterAFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    QList<QByteArray> bad = layoutOf(tiles, tilesOneToTwelve());
    // Index 2 is the address of cell 3, and so the 3 in the expected "a.Q8K:3:".
    bad[2] = LayoutText::pathBytes(root + QStringLiteral("gone/3.bmp"));
    QVERIFY(writeLines(root + QStringLiteral("a.Q8K"), bad));
    QVERIFY(writeLines(root + QStringLiteral("b.Q8K"), layoutOf(tiles, tilesOneToTwelve())));
    QVERIFY(QDir().mkpath(root + QStringLiteral("sub")));
    // sub/b.Q8K has the same base name as b.Q8K. With -o naming a folder, both would be written to
    // out/b.bmp.
    QVERIFY(writeLines(root + QStringLiteral("sub/b.Q8K"), layoutOf(tiles, tilesOneToTwelve())));
    QVERIFY(QDir().mkpath(root + QStringLiteral("out")));

    const Run run = q8k({QStringLiteral("export"), QStringLiteral("a.Q8K"), QStringLiteral("b.Q8K"),
                         QStringLiteral("missing.Q8K"), QStringLiteral("sub/b.Q8K"),
                         QStringLiteral("-o"), QStringLiteral("out")}, root);
    QCOMPARE(run.status, 1);
    // Standard output names only what was written, so a script can read it without sorting out the
    // failures.
    QCOMPARE(run.out, QStringLiteral("out/b.bmp\n"));
    const QStringList errors = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0), QStringLiteral("q8k: a.Q8K:3: Cannot open file \"%1gone/3.bmp\". No such file or directory").arg(root));
    QCOMPARE(errors.at(1), QStringLiteral("q8k: Cannot open file \"missing.Q8K\". No such file or directory"));
    // Only the beginning is compared here; exportManyLayouts() compares such a message in full.
    QVERIFY2(errors.at(2).startsWith(QStringLiteral("q8k: sub/b.Q8K: not written to \"out/b.bmp\"")),
             qPrintable(errors.at(2)));
    // The folder holds the one bitmap and no hidden remains of the layouts that failed.
    QCOMPARE(QDir(root + QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("b.bmp")});
}

void TestQ8k::exportManyLayouts_data()
{
    // Layouts into out/: one named "gap" misses the picture of cell 7, one named "reads" shows
    // out/first.bmp in cell 1, which is there before the run and which first.Q8K writes.
    QTest::addColumn<QStringList>("layouts");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("errors");   // @ stands for the run's folder, ending with '/'

    QStringList numbered;
    // The names run from l00.Q8K to l29.Q8K: arg() pads the number to two digits with zeros.
    for (int n = 0; n < 30; ++n)
        numbered.append(QStringLiteral("l%1.Q8K").arg(n, 2, 10, QLatin1Char('0')));
    // baseName() ends at the first dot, which is how q8k cuts these names: gap/first.Q8K gives
    // out/first.bmp.
    auto targets = [](const QStringList &layouts) {
        QStringList names;
        for (const QString &layout : layouts)
            names.append(QStringLiteral("out/") + QFileInfo(layout).baseName() + QStringLiteral(".bmp"));
        return names;
    };
    // The layout's name goes in for %1 in each row, and the test puts its folder in for @, since
    // that is not known yet when the rows are made.
    const QString missing = QStringLiteral("q8k: %1:7: Cannot open file \"@tiles/99.bmp\". No such file or directory");

    // Given backwards, the layouts show that the output follows the command line and not the order
    // of names.
    QStringList reversed = numbered;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("printed in the order given") << reversed << targets(reversed) << QStringList();

    // The gap stands after l14, with fifteen layouts on each side. Its bitmap is missing from the
    // printed names, while those after it still appear.
    const QStringList withGap = numbered.mid(0, 15) + QStringList{QStringLiteral("gap.Q8K")} + numbered.mid(15);
    QTest::newRow("a failure in the middle")
        << withGap << targets(numbered) << QStringList{missing.arg(QStringLiteral("gap.Q8K"))};

    // Three layouts for out/first.bmp: the first fails, so the second is written and the third
    // refused, as they would be one after the other.
    const QStringList sameName = numbered.mid(0, 10)
                                 + QStringList{QStringLiteral("gap/first.Q8K"), QStringLiteral("ok/first.Q8K")}
                                 + numbered.mid(10, 10) + QStringList{QStringLiteral("again/first.Q8K")}
                                 + numbered.mid(20);
    // first.bmp is printed between l09 and l10, the place of ok/first.Q8K, the one that wrote it.
    // gap/first.Q8K fails earlier and does not take the name; again/first.Q8K comes later and
    // finds it taken.
    QTest::newRow("one name, the first layout fails")
        << sameName << targets(numbered.mid(0, 10) + QStringList{QStringLiteral("first.Q8K")} + numbered.mid(10))
        << QStringList{missing.arg(QStringLiteral("gap/first.Q8K")),
                       QStringLiteral("q8k: again/first.Q8K: not written to \"out/first.bmp\", which an "
                                      "earlier layout of this command was written to")};

    // Next to each other, so that they would be drawn at the same time.
    const QStringList reading = QStringList{QStringLiteral("first.Q8K"), QStringLiteral("reads.Q8K")}
                                + numbered;
    // Drawn one after the other, reads.Q8K sees the new first.bmp. Drawn too early, it would show
    // the picture that was there before the run.
    QTest::newRow("a layout draws what an earlier one writes") << reading << targets(reading) << QStringList();
}

// Many layouts of one run are drawn at the same time; what the run prints and writes is what a
// run of them one after the other gives.
void TestQ8k::exportManyLayouts()
{
    QFETCH(QStringList, layouts);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, errors);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    QVERIFY(QDir().mkpath(root + QStringLiteral("out")));
    // A valid picture is in place from the start, so reads.Q8K would not fail if it were drawn too
    // early: the wrong order would show only in the pixels compared at the end.
    QVERIFY(QFile::copy(tiles + QStringLiteral("0.bmp"), root + QStringLiteral("out/first.bmp")));
    for (int i = 0; i < layouts.size(); ++i) {
        QList<int> turned;
        // Layout i starts at tile i + 1 and goes round: layout 0 shows 1 to 12, layout 3 shows 4
        // to 12 and then 1 to 3. Neighbours on the command line differ, so bitmaps exchanged
        // between layouts drawn together would be noticed.
        for (int k = 0; k < 12; ++k)
            turned.append((i + k) % 12 + 1);
        QList<QByteArray> lines = layoutOf(tiles, turned);
        // This matches gap.Q8K and gap/first.Q8K. Only the address of cell 7 changes, and the
        // export fails on that line.
        if (layouts.at(i).contains(QLatin1String("gap")))
            lines[6] = LayoutText::pathBytes(tiles + QStringLiteral("99.bmp"));
        if (layouts.at(i).contains(QLatin1String("reads")))
            lines[0] = LayoutText::pathBytes(root + QStringLiteral("out/first.bmp"));
        // Some rows name layouts in folders of their own, which are made here.
        QVERIFY(QDir().mkpath(QFileInfo(root + layouts.at(i)).absolutePath()));
        QVERIFY(writeLines(root + layouts.at(i), lines));
    }
    QStringList after = listing(root) + printed;
    // out/first.bmp is in the listing already and is printed too in the rows that write it, so the
    // sum can hold it twice.
    after.removeDuplicates();
    after.sort();

    const Run run = q8k(QStringList{QStringLiteral("export")} + layouts
                            + QStringList{QStringLiteral("-o"), QStringLiteral("out")}, root);
    // A single failed layout is enough for status 1, although the others are written.
    QCOMPARE(run.status, errors.isEmpty() ? 0 : 1);
    QCOMPARE(run.out, printed.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Comparing the split lines checks the order of the messages as well as their text.
    QCOMPARE(run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             errors.replaceInStrings(QStringLiteral("@"), root));
    QCOMPARE(listing(root), after);
    // Each file holds the layout that wrote it, drawn from the pictures as they are now.
    QSet<QString> written;
    for (const QString &layout : layouts) {
        const QString target = QStringLiteral("out/") + QFileInfo(layout).baseName() + QStringLiteral(".bmp");
        // Layouts that could not be drawn are skipped, and so is a later one for a target already
        // seen: the file belongs to the first layout that succeeded.
        if (layout.contains(QLatin1String("gap")) || written.contains(target))
            continue;
        written.insert(target);
        // The layout is composed again from the files as they are after the run. For reads.Q8K
        // this uses the new out/first.bmp, so its bitmap matches only if first.Q8K was written
        // before it was drawn.
        const LayoutText text = LayoutText::fromBytes(readAllBytes(root + layout));
        QVERIFY2(readAllBytes(root + target) == encodeBmp(composeLayout(text)), qPrintable(target));
    }
}

void TestQ8k::thumbnailFitsTheSize_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    // --size gives the width. A layout has four squares across and three down, so the height is
    // three quarters of it: 256 gives 192 and 64 gives 48.
    QTest::newRow("default") << QStringList() << QSize(256, 192);
    QTest::newRow("--size 64") << QStringList{QStringLiteral("--size"), QStringLiteral("64")} << QSize(64, 48);
    // 1024 is twice the layout's 512 pixels, so the picture is enlarged and not held at its own
    // size. The row also uses the form with "=".
    QTest::newRow("larger than the layout") << QStringList{QStringLiteral("--size=1024")} << QSize(1024, 768);
}

void TestQ8k::thumbnailFitsTheSize()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    // The last argument, 4, is also given to tileColour() below, so that the expected colour is
    // the tile's.
    testsupport::makeTileSet(tiles, 0, 12, 4);
    QVERIFY(writeLines(root + QStringLiteral("a.Q8K"), layoutOf(tiles, tilesOneToTwelve())));

    // As a file manager runs it: the output name need not end in .png.
    const Run run = q8k(QStringList{QStringLiteral("thumbnail"), QStringLiteral("a.Q8K"), QStringLiteral("thumb-out")}
                            + options, root);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(readAllBytes(root + QStringLiteral("thumb-out")).left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    // The format is named because the file has no extension to tell it.
    const QImage thumb(root + QStringLiteral("thumb-out"), "PNG");
    QCOMPARE(thumb.size(), size);
    // The middle of cell 6 keeps its tile's colour.
    const QColor middle = thumb.pixelColor(size.width() * 3 / 8, size.height() / 2);
    // Cell 6 is the second square of the second row. At 256 by 192 a square is 64 wide, so this
    // one spans 64 to 127 both ways and the point (96, 96) is in its middle.
    const QColor tile = tileColour(6, 4);
    // Each channel may be off by 2, which leaves room for rounding when the layout is scaled.
    QVERIFY2(qAbs(middle.red() - tile.red()) <= 2 && qAbs(middle.green() - tile.green()) <= 2
                 && qAbs(middle.blue() - tile.blue()) <= 2,
             qPrintable(middle.name() + QStringLiteral(" instead of ") + tile.name()));
}

// A layout with an icon (with transparent pixels) and metafiles among its bitmaps: q8k hands it
// to the full build, whose export is the editor's, and without the full build it says so and
// writes nothing.
void TestQ8k::thumbnailNumbersUnreadCells_data()
{
    // The squares are 32 and 64 pixels wide at these sizes, so the numbers are drawn small and
    // larger.
    QTest::addColumn<int>("size");
    QTest::newRow("128") << 128;
    QTest::newRow("256") << 256;
}

// Pictures a thumbnailer cannot read (as in a file manager's sandbox, which shows it the layout
// alone) still give a thumbnail: each such cell is a grey square with its tile number, the
// others show their pictures.
void TestQ8k::thumbnailNumbersUnreadCells()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12, 4);
    QList<int> numbers = tilesOneToTwelve();
    numbers[1] = numbers[2] = 208;   // cells 2 and 3: the same number; cell 7 keeps 7
    QList<QByteArray> lines = layoutOf(tiles, numbers);
    // Only these addresses change, to gone/208.bmp twice and gone/7.bmp. The number lines stay,
    // and the squares are drawn from them.
    for (const int k : {2, 3, 7})
        lines[k - 1] = LayoutText::pathBytes(root + QStringLiteral("gone/%1.bmp").arg(numbers.at(k - 1)));
    QVERIFY(writeLines(root + QStringLiteral("a.Q8K"), lines));

    const Run run = q8k({QStringLiteral("thumbnail"), QStringLiteral("a.Q8K"), QStringLiteral("t.png"),
                         QStringLiteral("--size"), QString::number(size)}, root);
    // Unlike an export, a thumbnail with missing pictures succeeds and says nothing about them.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    const QImage thumb = QImage(root + QStringLiteral("t.png"), "PNG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(thumb.size(), QSize(size, size * 3 / 4));
    const int cell = size / 4;
    // Cells run along the rows, four in each. Cell 7 is at column 6 % 4 = 2 and row 6 / 4 = 1, so
    // in a thumbnail 128 wide its square starts at (64, 32).
    auto cellImage = [&](int k) { return thumb.copy((k - 1) % 4 * cell, (k - 1) / 4 * cell, cell, cell); };
    for (const int k : {2, 3, 7}) {
        const QImage square = cellImage(k);
        // A point close to the corner is clear of the digits and shows the grey ground.
        QCOMPARE(QColor(square.pixel(3, 3)), QColor(0xd4, 0xd4, 0xd4));
        int dark = 0;
        // Each comparison adds 0 or 1. The bound is 1024 / 50 = 20 pixels for a square of 32 and
        // 4096 / 50 = 81 for one of 64; the count has to be above it.
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                dark += qGray(square.pixel(x, y)) < 0x60;
        // The digits cover a good part of the square, not a dot.
        QVERIFY2(dark > cell * cell / 50, qPrintable(QStringLiteral("cell %1: %2 dark pixels").arg(k).arg(dark)));
    }
    // Cells 2 and 3 share number 208 and have to look the same, while cell 7 has to differ.
    // Together this shows that the square depends on the number and not on the cell.
    QCOMPARE(cellImage(2), cellImage(3));
    QVERIFY(cellImage(2) != cellImage(7));
    // A cell whose picture was read shows it.
    QCOMPARE(QColor(cellImage(6).pixel(cell / 2, cell / 2)), tileColour(6, 4));
}

// Mixes an icon, an EMF and a WMF into a layout of bitmaps. The editor's export is the reference
// for q8k with its full build; `check` is then run on the same layout, and at the end a copy of
// q8k alone has to refuse both commands.
void TestQ8k::iconsAndMetafilesGoThroughTheFullBuild()
{
    Session s;
    QVERIFY(s.isValid());
    QVERIFY(!s.loadTileSet(QStringLiteral("conjunto")).isEmpty());
    const QString tiles = s.folder(QString::fromUtf8("peças"));
    QList<QByteArray> lines = layoutOf(tiles, tilesOneToTwelve());
    // Bitmaps are written for all twelve cells, also for the three that get another picture below.
    // Those files stay in the folder unused.
    for (int k = 1; k <= kCellCount; ++k)
        QVERIFY(writeBytes(tiles + QString::number(k) + QStringLiteral(".bmp"),
                           testsupport::bmpSolid(128, 128, tileColour(k, 3))));
    QImage icon(48, 48, QImage::Format_ARGB32);
    // The icon is half transparent blue with a clear diagonal, so both partly and fully
    // transparent pixels have to be drawn as the editor draws them.
    icon.fill(QColor(0, 0, 255, 128));
    for (int i = 0; i < 48; ++i)
        icon.setPixel(i, i, qRgba(0, 0, 0, 0));
    QImageWriter writer(tiles + QStringLiteral("3.ICO"), "ico");
    QVERIFY2(writer.write(icon), qPrintable(writer.errorString()));
    // Only the address changes. The number line still says 3, which is why `check` reports the
    // name further down.
    lines[2] = LayoutText::pathBytes(tiles + QStringLiteral("3.ICO"));
    QVERIFY(writeBytes(tiles + QStringLiteral("6.emf"),
                       testsupport::emfDrawing({QSize(160, 90), QRect(20, 10, 100, 60), Qt::red, QPoint()})));
    lines[5] = LayoutText::pathBytes(tiles + QStringLiteral("6.emf"));
    QVERIFY(writeBytes(tiles + QStringLiteral("11.wmf"),
                       testsupport::wmfDrawing({QSize(64, 64), QRect(8, 8, 40, 40), Qt::darkGreen, QPoint()})));
    lines[10] = LayoutText::pathBytes(tiles + QStringLiteral("11.wmf"));
    const QString docs = s.folder(QStringLiteral("docs"));
    const QString layout = docs + QStringLiteral("misto.Q8K");
    QVERIFY(writeLines(layout, lines));

    TMDIChild *window = s.abrir(layout);
    QVERIFY(ticked(window));
    // The editor adds a 1 to the name here too, which leaves misto.bmp free for q8k.
    window->ExportarBitmap1Click();
    QCOMPARE(s.watcher().boxes().size(), 1);
    const QByteArray editors = readAllBytes(docs + QStringLiteral("misto1.bmp"));
    QCOMPARE(editors.size(), 589878);

    const QString runIn = s.folder(QStringLiteral("run"));
    Run run = q8k({QStringLiteral("export"), layout}, runIn);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, docs + QStringLiteral("misto.bmp\n"));
    QCOMPARE(readAllBytes(docs + QStringLiteral("misto.bmp")), editors);
    // Every picture loads; only the names are not the cells' tile numbers.
    run = q8k({QStringLiteral("check"), layout}, runIn);
    QCOMPARE(run.err, QString());
    const QString names = QStringLiteral("%1:%2: address of cell %2 names \"%3\", but its number line (line %4) gives \"%2.bmp\"\n");
    QCOMPARE(run.out, names.arg(layout).arg(3).arg(QStringLiteral("3.ICO")).arg(15)
                          + names.arg(layout).arg(6).arg(QStringLiteral("6.emf")).arg(18)
                          + names.arg(layout).arg(11).arg(QStringLiteral("11.wmf")).arg(23));
    // Findings alone make the status 1, with nothing on standard error.
    QCOMPARE(run.status, 1);

    const QString bin = s.folder(QStringLiteral("alone/bin"));
    const QString alone = q8kAlone(bin);
    QVERIFY(!alone.isEmpty());
    // Taken after the copy of q8k was made, so that a difference can come only from the two runs.
    const QStringList before = listing(s.programFolder());
    for (const QString &command : {QStringLiteral("export"), QStringLiteral("check")}) {
        run = runProgram(alone, {command, layout}, runIn);
        QCOMPARE(run.status, 1);
        // Not even the findings about names are printed: the missing full build is noticed before
        // `check` reports something.
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, missingFullBuild(bin));
    }
    QCOMPARE(listing(s.programFolder()), before);
}

void TestQ8k::withoutTheFullBuild_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");       // with the full build missing: nothing
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<bool>("needsFullBuild");

    const QString o = QStringLiteral("-o");
    // Rows for what q8k does by itself: they name the expected output and files, which
    // withoutTheFullBuild() then compares with those of q8k-full.
    auto done = [](const char *name, const QStringList &args, int status, const QString &out,
                   const QStringList &written = {}) {
        QTest::newRow(name) << args << status << out << written << false;
    };
    // Rows for what needs the full build: with none installed, each ends with status 1, nothing
    // printed and nothing written.
    auto handedOver = [](const char *name, const QStringList &args) {
        QTest::newRow(name) << args << 1 << QString() << QStringList() << true;
    };
    done("--version", {QStringLiteral("--version")}, 0, QStringLiteral("q8k 1.1\n"));
    done("export of bitmaps", {QStringLiteral("export"), QStringLiteral("a.Q8K")}, 0,
         QStringLiteral("a.bmp\n"), {QStringLiteral("a.bmp")});
    // The last extension decides, so a name that merely contains .png stays a bitmap.
    done("export of bitmaps, any name but .png", {QStringLiteral("export"), QStringLiteral("a.Q8K"), o, QStringLiteral("a.png.bmp")}, 0,
         QStringLiteral("a.png.bmp\n"), {QStringLiteral("a.png.bmp")});
    done("check of bitmaps with a missing one", {QStringLiteral("check"), QStringLiteral("gap.Q8K")}, 1,
         QStringLiteral("gap.Q8K:7: Cannot open file \"@tiles/99.bmp\". No such file or directory\n"));
    // PNG is a format for output and not a kind of picture a layout may show. q8k can therefore
    // report this one without the full build; the line gets two findings, the name first.
    done("check of a picture of no known kind", {QStringLiteral("check"), QStringLiteral("png.Q8K")}, 1,
         QStringLiteral("png.Q8K:2: address of cell 2 names \"2.png\", but its number line (line 14) gives \"2.bmp\"\n"
                        "png.Q8K:2: Unknown picture file extension (.png)\n"));
    // Collision layouts are derived from the text alone, so an icon among the addresses does not
    // call for the full build.
    done("collide of a layout with an icon", {QStringLiteral("collide"), QStringLiteral("ico.Q8K"), QStringLiteral("tiles"), o, QStringLiteral("c.Q8K")}, 0,
         QStringLiteral("c.Q8K\n"), {QStringLiteral("c.Q8K")});
    done("new", {QStringLiteral("new"), QStringLiteral("tiles"), o, QStringLiteral("n.Q8K")}, 0,
         QStringLiteral("n.Q8K\n"), {QStringLiteral("n.Q8K")});
    // a.Q8K has only bitmaps and comes first, yet nothing is written for it: the whole command
    // line is handed over or none of it. The row for `check` expects the same.
    handedOver("export of a layout with an icon", {QStringLiteral("export"), QStringLiteral("a.Q8K"), QStringLiteral("ico.Q8K")});
    handedOver("check of a layout with a metafile", {QStringLiteral("check"), QStringLiteral("a.Q8K"), QStringLiteral("wmf.Q8K")});
    // PNG output needs the full build even for a layout of bitmaps, and the extension counts in
    // capitals too.
    handedOver("export to PNG", {QStringLiteral("export"), QStringLiteral("a.Q8K"), o, QStringLiteral("a.PNG")});
    handedOver("thumbnail", {QStringLiteral("thumbnail"), QStringLiteral("a.Q8K"), QStringLiteral("t.png")});
    // The help of `thumbnail` comes from the full build as well, unlike --version above.
    handedOver("thumbnail --help", {QStringLiteral("thumbnail"), QStringLiteral("--help")});
}

void TestQ8k::withoutTheFullBuild()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, written);
    QFETCH(bool, needsFullBuild);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    QVERIFY(writeLayoutAndGap(root, tiles));
    // Writes a layout of tiles 1 to 12 whose cell k has the address of `picture` instead. That
    // file is not created.
    auto withLine = [&](const QString &name, int k, const QString &picture) {
        QList<QByteArray> lines = layoutOf(tiles, tilesOneToTwelve());
        lines[k - 1] = LayoutText::pathBytes(tiles + picture);
        return writeLines(root + name, lines);
    };
    QVERIFY(withLine(QStringLiteral("png.Q8K"), 2, QStringLiteral("2.png")));
    // None of the three pictures named here exists, so the choice between q8k and its full build
    // has to come from the extension. "12.Ico" adds mixed case to that.
    QVERIFY(withLine(QStringLiteral("ico.Q8K"), 12, QStringLiteral("12.Ico")));
    QVERIFY(withLine(QStringLiteral("wmf.Q8K"), 1, QStringLiteral("1.wmf")));
    // A space and a letter outside ASCII in the path test how q8k finds its own folder and how it
    // prints it.
    const QString bin = root + QString::fromUtf8("só o q8k/bin");
    const QString alone = q8kAlone(bin);
    QVERIFY(!alone.isEmpty());
    const QStringList before = listing(root);

    const Run run = runProgram(alone, args, root);
    QCOMPARE(run.err, needsFullBuild ? missingFullBuild(bin) : QString());
    // replace() changes a string in place, so it works on a copy of the row's text.
    QCOMPARE(run.out, QString(out).replace(QLatin1Char('@'), root));
    QCOMPARE(run.status, status);
    QStringList after = before + written;
    after.sort();
    QCOMPARE(listing(root), after);
    // What it wrote is what the full build writes.
    const QString full = testsupport::builtAppFolder() + QStringLiteral("/q8k-full");
    for (const QString &name : written) {
        // The first result is moved aside because the full build, given the same arguments, writes
        // to the same name. The names in `written` have no folder part, so a prefix is enough.
        QVERIFY(QFile::rename(root + name, root + QStringLiteral("light-") + name));
        QCOMPARE(runProgram(full, args, root).status, status);
        QCOMPARE(readAllBytes(root + name), readAllBytes(root + QStringLiteral("light-") + name));
    }
}

// The hand-over, seen from a stand-in for the full build that records what it was given: it
// is found beside q8k or in ../libexec/quadrivo (an install), gets the command line unchanged,
// and its output and status are q8k's.
void TestQ8k::fullBuildGetsTheSameArguments_data()
{
    QTest::addColumn<QString>("fullBuild");   // relative to q8k's folder
    QTest::newRow("beside q8k") << QStringLiteral("q8k-full");
    QTest::newRow("in an install's libexec") << QStringLiteral("../libexec/quadrivo/q8k-full");
}

void TestQ8k::fullBuildGetsTheSameArguments()
{
    QFETCH(QString, fullBuild);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString bin = root + QString::fromUtf8("prefixo ç/bin");
    const QString alone = q8kAlone(bin);
    QVERIFY(!alone.isEmpty());
    const QString standIn = QDir::cleanPath(bin + QLatin1Char('/') + fullBuild);
    // For the install layout the folder libexec/quadrivo does not exist yet; beside q8k this
    // changes nothing.
    QVERIFY(QDir().mkpath(QFileInfo(standIn).path()));
    // The script writes its arguments one to a line into a file "given" in its own folder. Status
    // 7 is one that no other test here expects of q8k, so it can only have come through from the
    // script.
    QVERIFY(writeBytes(standIn, "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/given\"\n"
                                "echo from the stand-in\n"
                                "exit 7\n"));
    // The hand-over starts the file as a program, which needs the owner's execute permission.
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A PNG output is the full build's: the layout need not exist for the hand-over.
    const QStringList args{QStringLiteral("export"), QString::fromUtf8("dois nomes ç.Q8K"),
                           QString::fromUtf8("--output=saída x.png")};
    const Run run = runProgram(alone, args, root);
    QCOMPARE(run.status, 7);
    QCOMPARE(run.out, QStringLiteral("from the stand-in\n"));
    QCOMPARE(run.err, QString());
    // Two arguments hold a space. Had one been split or its letters changed on the way, the lines
    // would differ.
    QCOMPARE(QString::fromUtf8(readAllBytes(QFileInfo(standIn).path() + QStringLiteral("/given"))),
             args.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TestQ8k::checkFindings_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");     // @ stands for the tile folder
    QTest::addColumn<bool>("finalLineEnd");
    QTest::addColumn<QStringList>("findings");        // without the "x.Q8K:" in front
    QTest::addColumn<int>("status");

    // A sound layout: lines[0] to lines[11] name pictures 1.bmp to 12.bmp and lines[12] to
    // lines[23] hold the numbers 1 to 12.
    QList<QByteArray> good;
    for (int k = 1; k <= 12; ++k)
        good.append("@" + QByteArray::number(k) + ".bmp");
    for (int k = 1; k <= 12; ++k)
        good.append(QByteArray::number(k));
    // Gives a copy of the good layout with one line replaced. `line` counts from 1, as the
    // findings do.
    auto with = [&](int line, const QByteArray &text) {
        QList<QByteArray> lines = good;
        lines[line - 1] = text;
        return lines;
    };

    QTest::newRow("clean") << good << true << QStringList() << 0;
    QTest::newRow("clean without a final line end") << good << false << QStringList() << 0;
    QTest::newRow("lines past 24 are a note")
        << good + QList<QByteArray>{"x", "y"} << true
        << QStringList{QStringLiteral("25: note: 2 lines after line 24 are kept but not used")} << 0;
    // The finding stands at the first line that is missing: 21 after 20 lines, and 1 in an empty
    // file.
    QTest::newRow("20 lines") << good.mid(0, 20) << true
        << QStringList{QStringLiteral("21: the layout has 20 lines, fewer than 24")} << 1;
    QTest::newRow("empty file") << QList<QByteArray>() << false
        << QStringList{QStringLiteral("1: the layout has 0 lines, fewer than 24")} << 1;
    // 255 is the highest tile number. Only the number is reported: without a valid one there is no
    // name to compare the address with.
    QTest::newRow("number 256")
        << with(13, "256") << true
        << QStringList{QStringLiteral("13: number of cell 1 is \"256\", not a tile number 0 to 255")} << 1;
    // The text has to be the number as it would be written out, so a zero or a space in front is
    // refused although the value itself is in range.
    QTest::newRow("leading zero")
        << with(15, "03") << true
        << QStringList{QStringLiteral("15: number of cell 3 is \"03\", not a tile number 0 to 255")} << 1;
    QTest::newRow("not a number")
        << with(24, " 12") << true
        << QStringList{QStringLiteral("24: number of cell 12 is \" 12\", not a tile number 0 to 255")} << 1;
    QTest::newRow("address of another tile")
        << with(2, "@3.bmp") << true
        << QStringList{QStringLiteral("2: address of cell 2 names \"3.bmp\", but its number line (line 14) gives \"2.bmp\"")} << 1;
    // The folder gone/ differs from the other addresses, but only the file name is compared with
    // the number, so the missing file is the one finding.
    QTest::newRow("missing picture")
        << with(4, "@gone/4.bmp") << true
        << QStringList{QStringLiteral("4: Cannot open file \"@gone/4.bmp\". No such file or directory")} << 1;
    QTest::newRow("not a valid picture")
        << with(5, "@bad/5.bmp") << true << QStringList{QStringLiteral("5: Bitmap image is not valid")} << 1;
    QTest::newRow("placeholder text")
        << LayoutText::placeholder().lines() << true
        << [] {
               QStringList f;
               for (int k = 1; k <= 12; ++k)
                   f.append(QStringLiteral("%1: Unknown picture file extension (.)").arg(k));
               for (int k = 1; k <= 12; ++k)
                   f.append(QStringLiteral("%1: number of cell %2 is \"%%2-nm%\", not a tile number 0 to 255")
                                .arg(12 + k).arg(k));
               return f;
           }()
        << 1;
}

void TestQ8k::checkFindings()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, finalLineEnd);
    QFETCH(QStringList, findings);
    QFETCH(int, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QString::fromUtf8("peças/");
    testsupport::makeTileSet(tiles, 0, 12);
    QVERIFY(QDir().mkpath(tiles + QStringLiteral("bad")));
    // The file starts with the letters "BM" of a bitmap but no usable header follows, so it can be
    // opened and is then refused as a picture.
    QVERIFY(writeBytes(tiles + QStringLiteral("bad/5.bmp"), QByteArray("BM not a bitmap at all")));

    LayoutText text;
    // The rows cannot know the temporary folder, so @ is replaced here, in a copy of each line.
    for (const QByteArray &line : lines)
        text.append(QByteArray(line).replace('@', LayoutText::pathBytes(tiles)));
    QByteArray bytes = text.toBytes();
    // Only the final line end goes, both bytes of it, and only if there is one, as an empty layout
    // may have none.
    if (!finalLineEnd && bytes.endsWith("\r\n"))
        bytes.chop(2);
    QVERIFY(writeBytes(root + QStringLiteral("x.Q8K"), bytes));
    const QStringList before = listing(root);

    const Run run = q8k({QStringLiteral("check"), QStringLiteral("x.Q8K")}, root);
    QCOMPARE(run.err, QString());
    QStringList expected;
    for (const QString &finding : findings)
        expected.append(QStringLiteral("x.Q8K:") + QString(finding).replace(QLatin1Char('@'), tiles));
    // The order counts as well: findings come in the order of the lines.
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    QCOMPARE(run.status, status);
    QCOMPARE(listing(root), before);
}

void TestQ8k::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");   // the whole line on standard error
    // The messages are compared whole, with the command's name in front and the hint to its help
    // at the end.
    auto row = [](const char *name, const QStringList &args, const QString &message) {
        QTest::newRow(name) << args << message;
    };
    const QString a = QStringLiteral("a.Q8K");
    const QString o = QStringLiteral("-o");
    row("no command", {}, QStringLiteral("q8k: no command given (see q8k --help)"));
    row("unknown command", {QStringLiteral("exportar"), a}, QStringLiteral("q8k: unknown command \"exportar\" (see q8k --help)"));
    row("unknown option", {QStringLiteral("--quiet")}, QStringLiteral("q8k: Unknown option 'quiet'. (see q8k --help)"));
    row("unknown command option", {QStringLiteral("export"), a, QStringLiteral("-x")},
        QStringLiteral("q8k export: Unknown option 'x'. (see q8k export --help)"));
    row("-o without a value", {QStringLiteral("export"), a, o}, QStringLiteral("q8k export: Missing value after '-o'. (see q8k export --help)"));
    row("export without layouts", {QStringLiteral("export"), o, QStringLiteral("out")},
        QStringLiteral("q8k export: needs at least one layout file (see q8k export --help)"));
    // "-" is refused as a file name for input and for output alike, and the message tells how to
    // name a file that is really called "-".
    row("export from -", {QStringLiteral("export"), a, QStringLiteral("-")},
        QStringLiteral("q8k export: \"-\" as a layout: standard input and output are not used; name a file (./- for a file called -) (see q8k export --help)"));
    row("export to -", {QStringLiteral("export"), a, o, QStringLiteral("-")},
        QStringLiteral("q8k export: \"-\" as the output: standard input and output are not used; name a file (./- for a file called -) (see q8k export --help)"));
    row("collide with one argument", {QStringLiteral("collide"), a},
        QStringLiteral("q8k collide: needs a layout file and a collision folder (see q8k collide --help)"));
    row("collide to -", {QStringLiteral("collide"), a, QStringLiteral("col"), o, QStringLiteral("-")},
        QStringLiteral("q8k collide: \"-\" as the output: standard input and output are not used; name a file (./- for a file called -) (see q8k collide --help)"));
    row("new without -o", {QStringLiteral("new"), QStringLiteral("tiles")}, QStringLiteral("q8k new: needs -o OUT.Q8K (see q8k new --help)"));
    row("new with two folders", {QStringLiteral("new"), QStringLiteral("tiles"), QStringLiteral("tiles"), o, a},
        QStringLiteral("q8k new: needs one tile folder (see q8k new --help)"));
    row("check without layouts", {QStringLiteral("check")}, QStringLiteral("q8k check: needs at least one layout file (see q8k check --help)"));
    // The lowest value is 1, so 0 has the right form but is out of range, while "abc" is no
    // number. The same message covers both.
    row("thumbnail --size 0", {QStringLiteral("thumbnail"), a, QStringLiteral("t.png"), QStringLiteral("--size"), QStringLiteral("0")},
        QStringLiteral("q8k thumbnail: --size must be a whole number 1 to 4096, not \"0\" (see q8k thumbnail --help)"));
    row("thumbnail --size abc", {QStringLiteral("thumbnail"), a, QStringLiteral("t.png"), QStringLiteral("--size=abc")},
        QStringLiteral("q8k thumbnail: --size must be a whole number 1 to 4096, not \"abc\" (see q8k thumbnail --help)"));
    row("thumbnail to -", {QStringLiteral("thumbnail"), a, QStringLiteral("-")},
        QStringLiteral("q8k thumbnail: \"-\" as the output: standard input and output are not used; name a file (./- for a file called -) (see q8k thumbnail --help)"));
}

void TestQ8k::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    // The files and folders that the rows name as input exist, so a refusal has to come from the
    // command line itself and not from a missing file.
    testsupport::makeTileSet(root + QStringLiteral("tiles/"), 0, 12);
    testsupport::makeTileSet(root + QStringLiteral("col/"), 0, 12);
    QVERIFY(writeLines(root + QStringLiteral("a.Q8K"), layoutOf(root + QStringLiteral("tiles/"), tilesOneToTwelve())));
    const QStringList before = listing(root);

    const Run run = q8k(args, root);
    // Status 2 is kept for wrong command lines; a command that was understood but failed gives 1.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, message + QLatin1Char('\n'));
    QCOMPARE(listing(root), before);
}

void TestQ8k::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");   // @ stands for the run's folder, ending with '/'
    auto row = [](const char *name, const QStringList &args, const QString &message) {
        QTest::newRow(name) << args << message;
    };
    const QString enoent = QStringLiteral("No such file or directory");
    row("export of a missing layout", {QStringLiteral("export"), QStringLiteral("none.Q8K")},
        QStringLiteral("Cannot open file \"none.Q8K\". ") + enoent);
    // Input files appear in the messages as they were typed, while a file that cannot be created
    // appears with its full path, as the rows with @ show.
    row("export of a folder", {QStringLiteral("export"), QStringLiteral("tiles")},
        QStringLiteral("Cannot open file \"tiles\". Is a directory"));
    row("export of a pipe", {QStringLiteral("export"), QStringLiteral("pipe.Q8K")},
        QStringLiteral("Cannot open file \"pipe.Q8K\". ") + notRegularFileReason(S_IFIFO));
    row("export of /dev/zero through a link", {QStringLiteral("export"), QStringLiteral("zero.Q8K")},
        QStringLiteral("Cannot open file \"zero.Q8K\". ") + notRegularFileReason(S_IFCHR));
    // The system's own text for EFBIG is used, so the row does not depend on the wording or
    // language of the C library.
    row("export of a huge file", {QStringLiteral("export"), QStringLiteral("huge.Q8K")},
        QStringLiteral("Cannot open file \"huge.Q8K\". ") + qt_error_string(EFBIG));
    row("export with a missing picture", {QStringLiteral("export"), QStringLiteral("gap.Q8K"), QStringLiteral("-o"), QStringLiteral("g.bmp")},
        QStringLiteral("gap.Q8K:7: Cannot open file \"@tiles/99.bmp\". ") + enoent);
    // Named after a layout kept in its tile set's folder, the bitmap would replace tile 5.
    const QString setPicture = QStringLiteral("Cannot create file \"@tiles/5.bmp\". ") + setPictureReason();
    // The layout is tiles/5.Q8K and its bitmap would be tiles/5.bmp, which cell 5 of that layout
    // shows.
    row("export beside, over a picture of its set", {QStringLiteral("export"), QStringLiteral("tiles/5.Q8K")},
        setPicture);
    // The same folder spelled in a roundabout way still has to be recognised, and the message
    // gives the short form of the path.
    row("export into a folder, over a picture of its set",
        {QStringLiteral("export"), QStringLiteral("tiles/5.Q8K"), QStringLiteral("-o"), QStringLiteral("./tiles/../tiles")},
        setPicture);
    row("export into a missing folder", {QStringLiteral("export"), QStringLiteral("a.Q8K"), QStringLiteral("-o"), QStringLiteral("no/a.bmp")},
        QStringLiteral("Cannot create file \"@no/a.bmp\". ") + enoent);
    row("collide of a missing layout", {QStringLiteral("collide"), QStringLiteral("none.Q8K"), QStringLiteral("tiles")},
        QStringLiteral("Cannot open file \"none.Q8K\". ") + enoent);
    row("collide with a missing folder", {QStringLiteral("collide"), QStringLiteral("a.Q8K"), QStringLiteral("nowhere")},
        QStringLiteral("Cannot open folder \"nowhere\". ") + enoent);
    row("new from a missing folder", {QStringLiteral("new"), QStringLiteral("nowhere"), QStringLiteral("-o"), QStringLiteral("n.Q8K")},
        QStringLiteral("Cannot open folder \"nowhere\". ") + enoent);
    // Each address takes one line of a layout, so a folder with a line break in its name cannot be
    // written into one. The message has the full path and the final '/'.
    row("new from a folder with a line break", {QStringLiteral("new"), QStringLiteral("linha\nquebrada"), QStringLiteral("-o"), QStringLiteral("n.Q8K")},
        lineBreakInFolderMessage(QStringLiteral("@linha\nquebrada/")));
    row("collide with a folder with CR LF", {QStringLiteral("collide"), QStringLiteral("a.Q8K"), QStringLiteral("fim\r\n")},
        lineBreakInFolderMessage(QStringLiteral("@fim\r\n/")));
    // The pipe is given as the output here: it has to be refused and left in place, not replaced
    // by a file or waited on.
    row("export onto a named pipe", {QStringLiteral("export"), QStringLiteral("a.Q8K"), QStringLiteral("-o"), QStringLiteral("pipe.Q8K")},
        QStringLiteral("Cannot create file \"@pipe.Q8K\". ") + notRegularFileReason(S_IFIFO));
    row("thumbnail onto a named pipe", {QStringLiteral("thumbnail"), QStringLiteral("a.Q8K"), QStringLiteral("pipe.Q8K")},
        QStringLiteral("Cannot create file \"@pipe.Q8K\". ") + notRegularFileReason(S_IFIFO));
    row("new over a folder", {QStringLiteral("new"), QStringLiteral("tiles"), QStringLiteral("-o"), QStringLiteral("tiles")},
        QStringLiteral("Cannot create file \"@tiles\". Is a directory"));
    row("check of a missing layout", {QStringLiteral("check"), QStringLiteral("none.Q8K")},
        QStringLiteral("Cannot open file \"none.Q8K\". ") + enoent);
    // A missing picture is drawn as its number; a text without tile numbers is not a layout.
    row("thumbnail of a text that is not a layout", {QStringLiteral("thumbnail"), QStringLiteral("notes.Q8K"), QStringLiteral("t.png")},
        QStringLiteral("notes.Q8K:1: Unknown picture file extension (.)"));
}

void TestQ8k::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    // The two folders with line breaks in their names really exist and hold tiles, so the refusal
    // is due to the name alone.
    testsupport::makeTileSet(root + QStringLiteral("linha\nquebrada/"), 0, 12);
    testsupport::makeTileSet(root + QStringLiteral("fim\r\n/"), 0, 12);
    QVERIFY(writeLayoutAndGap(root, tiles));
    QVERIFY(writeBytes(root + QStringLiteral("notes.Q8K"), QByteArray("Notas do mapa\n\nfim\n")));
    // A copy of a.Q8K inside the set's own folder: cell 5 shows tiles/5.bmp, the very file an
    // export beside it would write.
    QVERIFY(QFile::copy(root + QStringLiteral("a.Q8K"), tiles + QStringLiteral("5.Q8K")));
    QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("pipe.Q8K")).constData(), 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("zero.Q8K")));
    {
        // Larger than any layout file can be: a sparse file costs no disk.
        QFile huge(root + QStringLiteral("huge.Q8K"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte more than the limit is the smallest size that is refused. fileOfLineEnds()
        // covers a file of exactly the limit.
        QVERIFY(huge.resize(kLayoutFileLimit + 1));
    }
    const QStringList before = listing(root);

    const Run run = q8k(args, root);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QStringLiteral("q8k: ") + QString(message).replace(QLatin1Char('@'), root) + QLatin1Char('\n'));
    // The refused commands leave no new file behind and take none away, including the pipe and the
    // link.
    QCOMPARE(listing(root), before);
}

// A write cut short by a file size limit (as by a full disk) is a failure with the system's
// reason: the process is not ended by the signal, the old file keeps its bytes and no temporary
// file is left beside it.
void TestQ8k::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    QVERIFY(writeLines(root + QStringLiteral("a.Q8K"), layoutOf(tiles, tilesOneToTwelve())));
    const QByteArray old("an earlier export");
    QVERIFY(writeBytes(root + QStringLiteral("a.bmp"), old));
    const QStringList before = listing(root);

    // The bitmap needs 589878 bytes and the limit is 4096, so the write has to fail part of the
    // way through.
    const Run run = q8k({QStringLiteral("export"), QStringLiteral("a.Q8K")}, root, 4096);
    QCOMPARE(run.status, 1);
    // EFBIG is what the system reports for a write past the file size limit, provided the signal
    // that comes with it does not end the process.
    QCOMPARE(run.err, QStringLiteral("q8k: Cannot create file \"%1a.bmp\". %2\n").arg(root, qt_error_string(EFBIG)));
    // The listing shows only names, so the old file's bytes are compared on their own.
    QCOMPARE(readAllBytes(root + QStringLiteral("a.bmp")), old);
    QCOMPARE(listing(root), before);
}

// The largest layout file there may be: a sound layout, then line ends up to 64 MiB. Every
// command reads it within a bound on its memory (the data limit, far below the gigabytes that
// splitting it into millions of lines took) and does its work on the 24 lines.
void TestQ8k::fileOfLineEnds_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");   // % stands for the number of lines after line 24
    // Only `check` mentions the extra lines. `export` and `thumbnail` print the same as for a
    // layout of 24 lines.
    QTest::newRow("check") << QStringList{QStringLiteral("check"), QStringLiteral("linhas.Q8K")}
                           << QStringLiteral("linhas.Q8K:25: note: % lines after line 24 are kept but not used\n");
    QTest::newRow("export") << QStringList{QStringLiteral("export"), QStringLiteral("linhas.Q8K"), QStringLiteral("-o"), QStringLiteral("x.bmp")}
                            << QStringLiteral("x.bmp\n");
    QTest::newRow("thumbnail") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("linhas.Q8K"), QStringLiteral("x.png")}
                               << QStringLiteral("x.png\n");
}

void TestQ8k::fileOfLineEnds()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    const QString layout = root + QStringLiteral("linhas.Q8K");
    QVERIFY(writeLines(layout, layoutOf(tiles, tilesOneToTwelve())));
    // The written layout ends with a line end, so each byte added is one more empty line, and
    // `extra` is both the number of bytes to add and the number of lines that `check` has to
    // report.
    const qint64 extra = kLayoutFileLimit - QFileInfo(layout).size();
    {
        QFile file(layout);
        QVERIFY(file.open(QIODevice::Append));
        const QByteArray lineEnds(1024 * 1024, '\n');
        // The file is filled in pieces of 1 MiB, the last one cut to what is left: with a small
        // layout in front, 63 whole pieces and most of another make up the 64 MiB.
        for (qint64 left = extra; left > 0; left -= lineEnds.size())
            QVERIFY(file.write(lineEnds.constData(), std::min<qint64>(left, lineEnds.size())) > 0);
    }
    // The size has to be the limit to the byte: less would not test the largest file, and more
    // would be refused as too large.
    QCOMPARE(QFileInfo(layout).size(), kLayoutFileLimit);

    // 150 MiB leaves room for the 64 MiB file and the pictures, but not for a separate object for
    // each of its lines. AddressSanitizer maps far more memory for itself, so under it the limit
    // is turned off with -1.
    const qint64 dataLimit = testsupport::kUnderAddressSanitizer ? -1 : qint64(150) * 1024 * 1024;
    const Run run = q8k(args, root, -1, dataLimit);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString(out).replace(QLatin1Char('%'), QString::number(extra)));
}

// Metafiles that crash, hang or fool the converting libraries: q8k's export and thumbnail end in
// time with a message or a picture (the renderer draws text; text that would add markup to the
// converted drawing is refused before any library sees it, so nothing the file names is read).
void TestQ8k::hostileMetafiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("EMF with text") << QStringLiteral("1.emf") << testsupport::emfWithText(QStringLiteral("Ag")) << false;
    QTest::newRow("EMF with no text") << QStringLiteral("1.emf") << testsupport::emfWithText(QString()) << false;
    QTest::newRow("WMF flood fill through a maze") << QStringLiteral("1.wmf") << testsupport::wmfFloodFillMaze() << true;
    // A row that starts with @ is not a metafile yet. It names a file in the test's folder, and
    // hostileMetafiles() builds the EMF once that folder's path is known.
    QTest::newRow("EMF text adding a picture of ours")
        << QStringLiteral("1.emf") << QByteArray("@red.png") << true;
    QTest::newRow("EMF text adding a named pipe") << QStringLiteral("1.emf") << QByteArray("@pipe") << true;
}

void TestQ8k::hostileMetafiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString tiles = root + QStringLiteral("tiles/");
    testsupport::makeTileSet(tiles, 0, 12);
    // The picture really exists and is plain red, so if a converter did read it, the red would be
    // seen in the export.
    QImage red(120, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(root + QStringLiteral("red.png"), "PNG"));
    // Opening this pipe to read would wait for a writer that does not come, so a converter that
    // followed the name would run out of time.
    QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("pipe")).constData(), 0600) == 0);
    if (bytes.startsWith('@'))   // a file to name in an <image> the text adds
        bytes = testsupport::emfWithText(testsupport::textAddingImage(root + QString::fromUtf8(bytes.mid(1))));
    QVERIFY(writeBytes(tiles + name, bytes));
    QList<QByteArray> lines = layoutOf(tiles, tilesOneToTwelve());
    lines[0] = LayoutText::pathBytes(tiles + name);
    QVERIFY(writeLines(root + QStringLiteral("h.Q8K"), lines));

    // `export` comes first and `thumbnail` second. A refused metafile ends the first with a
    // message, while the second still has to give a picture.
    for (const QStringList &args : {QStringList{QStringLiteral("export"), QStringLiteral("h.Q8K")},
                                    QStringList{QStringLiteral("thumbnail"), QStringLiteral("h.Q8K"),
                                                QStringLiteral("h.png")}}) {
        QElapsedTimer timer;
        timer.start();
        const Run run = q8k(args, root);
        // The bound is the renderer's own time limit plus 8 seconds for the rest of the run.
        QVERIFY2(timer.elapsed() < metafileRendererTimeoutMs() + 8000, qPrintable(QString::number(timer.elapsed())));
        // The thumbnail draws a refused picture's cell as its tile number.
        if (refused && args.first() == QLatin1String("export")) {
            QCOMPARE(run.err, QStringLiteral("q8k: h.Q8K:1: Metafile image is not valid\n"));
            QCOMPARE(run.status, 1);
            continue;
        }
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
    }
    // A refused export gave no bitmap, so there are no pixels to look at.
    if (refused)
        return;
    // Cell 1 of the export is the metafile's corner on white: no pixel of the red picture.
    const QImage exported(root + QStringLiteral("h.bmp"), "BMP");
    QCOMPARE(exported.size(), QSize(512, 384));
    // The area is as large as the red picture, 120 by 60, from the corner of cell 1. The mask
    // drops the alpha byte, which leaves 0xFF0000 for pure red.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            QVERIFY2((exported.pixel(x, y) & 0xFFFFFF) != 0xFF0000u, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// The editor's windows are driven in this process, so it needs a full application object, unlike
// the tool it starts, which runs without the display variables.
QTEST_MAIN(TestQ8k)
#include "test_q8k.moc"
