// The Tiled extension (data/tiled/) in the real Tiled: each run of Tiled gets a fresh HOME and
// XDG folders whose only content is the extension, linked into Tiled's extensions folder as a
// user links it, and runs headless. What Tiled reads is checked in the TMX it writes; what it
// writes is read back by the editor's own loader, and its pixels are compared with q8k's.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>

#include "core/layouttext.h"
#include "core/paths.h"
#include "pictures/layoutpictures.h"
#include "pictures/error.h"
#include "support/appfolder.h"
#include "support/bmpfixtures.h"

using namespace quadrivo;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// The demo sets as the tests use them: copies in the test's own folder (made by
// initTestCase), so that the paths Tiled reads are as long wherever the build lies. Tiled 1.8.2
// was seen to crash (SIGSEGV in its script engine) on one of these layouts when the sets were
// read from a build folder of one particular length, and not at others.
QString &setsFolder()
{
    static QString folder;
    return folder;
}

QString demoFolder()
{
    return setsFolder() + QStringLiteral("/Tiles/Demo/");
}

QString collideFolder()
{
    return setsFolder() + QStringLiteral("/Collide/Demo/");
}

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        if (!QFile::copy(source.filePath(name), to + QLatin1Char('/') + name))
            return false;
    return true;
}

bool writeBytes(const QString &path, const QByteArray &bytes);

// `program` in `folder` with a home of its own, without a display; with `extension` the
// extension is linked into that home's Tiled extensions folder.
Run runIsolated(const QString &program, const QStringList &args, const QString &folder,
                bool extension = true)
{
    Run run;
    QTemporaryDir home;
    if (!home.isValid())
        return run;
    const QString h = home.path();
    for (const char *sub : {"/.config/tiled/extensions", "/.local/share", "/.cache", "/runtime"})
        QDir().mkpath(h + QLatin1String(sub));
    QFile::setPermissions(h + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner);
    // Tiled's editor looks for news and updates on the network; never from a test.
    if (!writeBytes(h + QStringLiteral("/.config/mapeditor.org/tiled.conf"),
                    "[Install]\nCheckForUpdates=false\nDisplayNews=false\n"))
        return run;
    if (extension &&
        !QFile::link(testsupport::builtAppFolder() + QStringLiteral("/tiled/quadrivo-layout.js"),
                     h + QStringLiteral("/.config/tiled/extensions/quadrivo-layout.js")))
        return run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), h);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h + QStringLiteral("/runtime"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run tiled(const QStringList &args, const QString &folder, bool extension = true)
{
    return runIsolated(QStringLiteral("tiled"), args, folder, extension);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// The text of a layout whose cell k shows tile numbers[k - 1] of folders[k - 1], as the editor
// builds it (cell clicks on a fresh text).
QByteArray editorLayout(const QStringList &folders, const QList<int> &numbers)
{
    LayoutText text;
    text.setAll(QList<QByteArray>(kLayoutLineCount));
    text.makeFresh(folders.value(0));
    for (int k = 1; k <= kCellCount; ++k)
        text.assignTile(k, folders.value(k - 1, folders.value(0)), numbers.value(k - 1));
    return text.toBytes();
}

QList<int> variedNumbers()
{
    return {0, 34, 7, 255, 100, 12, 13, 99, 200, 1, 2, 208};
}

QStringList twelve(const QString &folder)
{
    return QStringList(kCellCount, folder);
}

// The picture of each cell of a TMX map as Tiled wrote it ("" for an empty cell), and the tile
// id of each ("-1" for empty).
struct TmxCells
{
    QStringList pictures;
    QList<int> ids;
    QString error;
};

TmxCells readTmx(const QString &path)
{
    TmxCells cells;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cells.error = QStringLiteral("cannot open ") + path;
        return cells;
    }
    const QDir tmxFolder = QFileInfo(path).absoluteDir();
    QMap<int, QPair<QString, int>> tiles;   // gid -> picture, id
    QString data;
    int firstGid = 0;
    QXmlStreamReader xml(&file);
    int tileId = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("tileset")) {
            firstGid = a.value(QLatin1String("firstgid")).toInt();
        } else if (xml.name() == QLatin1String("tile")) {
            tileId = a.value(QLatin1String("id")).toInt();
        } else if (xml.name() == QLatin1String("image") && tileId >= 0) {
            tiles.insert(firstGid + tileId,
                         {QDir::cleanPath(tmxFolder.absoluteFilePath(
                              a.value(QLatin1String("source")).toString())),
                          tileId});
        } else if (xml.name() == QLatin1String("data")) {
            if (a.value(QLatin1String("encoding")) != QLatin1String("csv"))
                cells.error = QStringLiteral("the layer data is not CSV");
            data = xml.readElementText();
        }
    }
    const QStringList gids = data.simplified().remove(QLatin1Char(' ')).split(QLatin1Char(','));
    if (gids.size() != kCellCount) {
        cells.error = QStringLiteral("the layer has %1 cells").arg(gids.size());
        return cells;
    }
    for (const QString &g : gids) {
        const int gid = g.toInt();
        cells.pictures.append(gid == 0 ? QString() : tiles.value(gid).first);
        cells.ids.append(gid == 0 ? -1 : tiles.value(gid).second);
    }
    return cells;
}

QString tmxMap(const QString &attributes, const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
                          "%1 infinite=\"0\" nextlayerid=\"9\" nextobjectid=\"1\">\n%2</map>\n")
        .arg(attributes, body);
}

const QString kMapSize = QStringLiteral("width=\"4\" height=\"3\" tilewidth=\"128\" tileheight=\"128\"");

// An image-collection tileset of (id, picture) pairs.
QString collection(int firstGid, const QList<QPair<int, QString>> &tiles)
{
    QString out = QStringLiteral(" <tileset firstgid=\"%1\" name=\"set\" tilewidth=\"128\" "
                                 "tileheight=\"128\" tilecount=\"%2\" columns=\"0\">\n")
                      .arg(firstGid)
                      .arg(tiles.size());
    for (const auto &t : tiles)
        out += QStringLiteral("  <tile id=\"%1\"><image width=\"128\" height=\"128\" "
                              "source=\"%2\"/></tile>\n")
                   .arg(t.first)
                   .arg(t.second.toHtmlEscaped());
    return out + QStringLiteral(" </tileset>\n");
}

QString csvLayer(int id, const QList<quint32> &gids)
{
    QStringList g;
    for (quint32 v : gids)
        g.append(QString::number(v));
    return QStringLiteral(" <layer id=\"%1\" name=\"L%1\" width=\"4\" height=\"3\">"
                          "<data encoding=\"csv\">%2</data></layer>\n")
        .arg(id)
        .arg(g.join(QLatin1Char(',')));
}

} // namespace

class TestTiled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsTheFormat_data();
    void listsTheFormat();
    void layoutComesBackAsItWas_data();
    void layoutComesBackAsItWas();
    void editedCellsChangeAsInTheEditor();
    void relativePathsAreWrittenInFull();
    void mapFromTiledOpensInTheEditor_data();
    void mapFromTiledOpensInTheEditor();
    void otherMapsAreRefused_data();
    void otherMapsAreRefused();
    void unreadableLayoutFails();
    void renderersAgree_data();
    void renderersAgree();

private:
    QTemporaryDir mWork;
    QString mOdd;      // a copy of some demo pictures under folders with spaces and accents
    QString mSparse;   // a set with pictures 3, 40 and 200 only, and one picture without a number
    QString mForms;    // 128 by 128 pictures in other BMP forms, numbered 0 to 3
    QString mSizes;    // pictures of 64 by 64, 200 by 200, 128 by 128 and 128 by 40 pixels
    QString mLink;     // a link to the demo set, no trailing '/'
    QString mHostile;  // 0.bmp a picture; 1.bmp a pipe, 2.bmp a link to it, 3.bmp a link to
                       // /dev/zero, 4.bmp a folder
};

void TestTiled::initTestCase()
{
    QVERIFY(mWork.isValid());
    QVERIFY2(QFile::exists(testsupport::builtAppFolder() + QStringLiteral("/tiled/quadrivo-layout.js")),
             "the build lays the extension out in the app folder");
    setsFolder() = mWork.path() + QStringLiteral("/app");
    for (const char *set : {"/Tiles/Demo", "/Collide/Demo"})
        QVERIFY(copyFolder(testsupport::builtAppFolder() + QLatin1String(set),
                           setsFolder() + QLatin1String(set)));
    QVERIFY(QFile::exists(demoFolder() + QStringLiteral("208.bmp")));

    mOdd = mWork.path() + QStringLiteral("/pastas com espaço/conjunto ç ñ é/");
    QVERIFY(QDir().mkpath(mOdd));
    for (int n : {0, 1, 34, 208, 255})
        QVERIFY(QFile::copy(demoFolder() + QString::number(n) + QStringLiteral(".bmp"),
                            mOdd + QString::number(n) + QStringLiteral(".bmp")));

    mSparse = mWork.path() + QStringLiteral("/sparse/");
    QVERIFY(writeBytes(mSparse + QStringLiteral("3.bmp"), testsupport::bmpSolid(128, 128, Qt::red)));
    QVERIFY(writeBytes(mSparse + QStringLiteral("40.bmp"), testsupport::bmpSolid(128, 128, Qt::green)));
    QVERIFY(writeBytes(mSparse + QStringLiteral("200.bmp"), testsupport::bmpSolid(128, 128, Qt::blue)));
    QVERIFY(writeBytes(mSparse + QStringLiteral("castelo.bmp"), testsupport::bmp24(128, 128)));
    QVERIFY(writeBytes(mSparse + QStringLiteral("040.bmp"), testsupport::bmpSolid(128, 128, Qt::cyan)));

    mForms = mWork.path() + QStringLiteral("/forms/");
    QVERIFY(writeBytes(mForms + QStringLiteral("0.bmp"), testsupport::bmp8Palette(128, 128)));
    QVERIFY(writeBytes(mForms + QStringLiteral("1.bmp"), testsupport::bmp1(128, 128)));
    QVERIFY(writeBytes(mForms + QStringLiteral("2.bmp"), testsupport::bmpRle8(128, 128)));
    QVERIFY(writeBytes(mForms + QStringLiteral("3.bmp"), testsupport::bmp24(128, 128, true)));

    mLink = mWork.path() + QStringLiteral("/ligação");
    QVERIFY(QFile::link(QDir::cleanPath(demoFolder()), mLink));

    mHostile = mWork.path() + QStringLiteral("/hostile/");
    QVERIFY(writeBytes(mHostile + QStringLiteral("0.bmp"), readBytes(demoFolder() + QStringLiteral("0.bmp"))));
    QCOMPARE(::mkfifo(QFile::encodeName(mHostile + QStringLiteral("1.bmp")).constData(), 0600), 0);
    QVERIFY(QFile::link(mHostile + QStringLiteral("1.bmp"), mHostile + QStringLiteral("2.bmp")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), mHostile + QStringLiteral("3.bmp")));
    QVERIFY(QDir().mkpath(mHostile + QStringLiteral("4.bmp")));

    mSizes = mWork.path() + QStringLiteral("/sizes/");
    QVERIFY(writeBytes(mSizes + QStringLiteral("0.bmp"), testsupport::bmpSolid(64, 64, Qt::red)));
    QVERIFY(writeBytes(mSizes + QStringLiteral("1.bmp"), testsupport::bmp24(200, 200)));
    QVERIFY(writeBytes(mSizes + QStringLiteral("2.bmp"), testsupport::bmpSolid(128, 128, Qt::blue)));
    QVERIFY(writeBytes(mSizes + QStringLiteral("3.bmp"), testsupport::bmpSolid(128, 40, Qt::yellow)));
}

void TestTiled::listsTheFormat_data()
{
    QTest::addColumn<bool>("extension");
    QTest::newRow("with the extension") << true;
    QTest::newRow("without it") << false;
}

void TestTiled::listsTheFormat()
{
    QFETCH(bool, extension);
    const Run run = tiled({QStringLiteral("--export-formats")}, mWork.path(), extension);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.split(QLatin1Char('\n')).contains(QStringLiteral(" q8k")), extension);
}

// Q8K -> TMX: the cells show the expected pictures, numbered ones as the tile of that number;
// TMX -> Q8K: the bytes the editor writes when it opens the layout and saves it.
void TestTiled::layoutComesBackAsItWas_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QStringList>("cells");

    const QString demo = demoFolder();
    const QList<int> varied = variedNumbers();
    QStringList demoCells;
    for (int n : varied)
        demoCells.append(demo + QString::number(n) + QStringLiteral(".bmp"));
    const QByteArray demoLayout = editorLayout(twelve(demo), varied);
    QTest::newRow("demo set") << demoLayout << demoCells;

    QStringList folders = twelve(demo);
    QStringList mixed = demoCells;
    for (int k : {2, 5, 11}) {
        folders[k - 1] = collideFolder();
        mixed[k - 1] = collideFolder() + QString::number(varied[k - 1]) + QStringLiteral(".bmp");
    }
    QTest::newRow("two sets of one name") << editorLayout(folders, varied) << mixed;

    const QList<int> sparseNumbers{3, 40, 200, 3, 3, 40, 200, 200, 3, 40, 3, 3};
    QStringList sparseCells;
    for (int n : sparseNumbers)
        sparseCells.append(mSparse + QString::number(n) + QStringLiteral(".bmp"));
    QTest::newRow("sparse set") << editorLayout(twelve(mSparse), sparseNumbers) << sparseCells;

    const QList<int> oddNumbers{0, 1, 34, 208, 255, 0, 1, 34, 208, 255, 0, 0};
    QStringList oddCells;
    for (int n : oddNumbers)
        oddCells.append(mOdd + QString::number(n) + QStringLiteral(".bmp"));
    QTest::newRow("spaces and accents") << editorLayout(twelve(mOdd), oddNumbers) << oddCells;

    // Missing: a number the sparse set lacks, a folder that does not exist, a number past 255.
    folders = twelve(demo);
    QList<int> numbers = varied;
    QStringList gaps = demoCells;
    folders[1] = mSparse, numbers[1] = 4, gaps[1].clear();
    folders[6] = mWork.path() + QStringLiteral("/gone/"), gaps[6].clear();
    numbers[11] = 256, gaps[11].clear();
    QTest::newRow("missing pictures") << editorLayout(folders, numbers) << gaps;

    // Nothing that could block or never end is read, neither for a cell nor for its tileset.
    folders = twelve(demo);
    gaps = demoCells;
    for (int k = 1; k <= 5; ++k)
        folders[k - 1] = mHostile;
    gaps[0] = mHostile + QStringLiteral("0.bmp");
    for (int k = 2; k <= 5; ++k)
        gaps[k - 1].clear();
    QTest::newRow("pipes, devices and folders")
        << editorLayout(folders, {0, 1, 2, 3, 4, 12, 13, 99, 200, 1, 2, 208}) << gaps;

    QByteArray lf = demoLayout;
    QTest::newRow("LF line ends") << lf.replace("\r\n", "\n") << demoCells;
    QByteArray cr = demoLayout;
    QTest::newRow("CR line ends") << cr.replace("\r\n", "\r") << demoCells;
    QTest::newRow("no final line end") << demoLayout.chopped(2) << demoCells;

    LayoutText text = LayoutText::fromBytes(demoLayout);
    QList<QByteArray> lines = text.lines();
    QTest::newRow("20 lines") << (lines.mid(0, 20).join("\r\n") + "\r\n") << demoCells;
    QTest::newRow("8 lines, no final line end")
        << lines.mid(0, 8).join("\r\n")
        << (demoCells.mid(0, 8) + QStringList(4, QString()));
    lines << "" << "nota: 25" << "\xe7\xe3o latin-1" << "%41 <&> \"" << QByteArray("\x01\x7f", 2) << "";
    QTest::newRow("30 lines") << (lines.join("\r\n") + "\r\n") << demoCells;

    // Lines Tiled cannot name a file by (not UTF-8, a NUL byte) or that name none, and Windows
    // paths, whose backslashes are part of a file name as for the editor: empty cells whose
    // bytes survive.
    lines = LayoutText::fromBytes(demoLayout).lines();
    gaps = demoCells;
    lines[0] = utf8(mOdd) + "\xe7.bmp", gaps[0].clear();
    lines[1] = utf8(demo) + QByteArray("3\0.bmp", 6), gaps[1].clear();
    lines[2] = "C:\\jogo\\tiles\\34.bmp", gaps[2].clear();
    lines[3] = "", gaps[3].clear();
    lines[4] = utf8(demo) + "Demo.Q8S", gaps[4].clear();   // no picture Tiled can load
    QTest::newRow("lines that name no picture") << (lines.join("\r\n") + "\r\n") << gaps;

    // A picture without a tile number still shows; its number line is kept.
    lines = LayoutText::fromBytes(demoLayout).lines();
    QStringList named = demoCells;
    const QString castle = mSparse + QStringLiteral("castelo.bmp");
    const QString zeroForty = mSparse + QStringLiteral("040.bmp");
    lines[5] = utf8(castle), lines[17] = "77", named[5] = castle;
    lines[6] = utf8(zeroForty), lines[18] = "40", named[6] = zeroForty;
    QTest::newRow("pictures without a number") << (lines.join("\r\n") + "\r\n") << named;

    QTest::newRow("empty file") << QByteArray() << QStringList(kCellCount, QString());

    // Lines past line 24 up to the largest file Tiled opens.
    QByteArray large = demoLayout + QByteArray(1024 * 1024 - demoLayout.size() - 2, 'x') + "\r\n";
    QTest::newRow("1 MiB") << large << demoCells;

    // Pictures named through a link (as an install's Tiles/Demo is) keep that name.
    const QString link = mLink;
    QStringList linked;
    for (int n : varied)
        linked.append(link + QStringLiteral("/") + QString::number(n) + QStringLiteral(".bmp"));
    QTest::newRow("set through a link") << editorLayout(twelve(link + QStringLiteral("/")), varied) << linked;
}

void TestTiled::layoutComesBackAsItWas()
{
    QFETCH(QByteArray, layout);
    QFETCH(QStringList, cells);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("in.Q8K")), layout));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("mapa ç")));

    // Relative names, as typed, from the layout's folder: the map goes into another folder.
    Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("tmx"), QStringLiteral("in.Q8K"),
                     QStringLiteral("mapa ç/out.tmx")},
                    dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const TmxCells read = readTmx(dir.filePath(QStringLiteral("mapa ç/out.tmx")));
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.pictures, cells);
    for (int i = 0; i < kCellCount; ++i) {
        const QString name = QFileInfo(cells[i]).fileName();
        const bool numbered = QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)\\.bmp$"))
                                  .match(name)
                                  .hasMatch();
        if (numbered)
            QCOMPARE(read.ids[i], name.chopped(4).toInt());
        else if (!cells[i].isEmpty())
            QVERIFY2(read.ids[i] > 255, "a picture without a number takes no tile number's id");
    }

    // The format is picked by the target's extension.
    run = tiled({QStringLiteral("--export-map"), QStringLiteral("mapa ç/out.tmx"),
                 QStringLiteral("back.Q8K")},
                dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("back.Q8K"))),
             LayoutText::fromBytes(layout).toBytes());
}

// Tiles placed in Tiled change a cell's two lines as a click in the editor does, also where a
// short text lacks them: the line right after the end is added, no line further out.
void TestTiled::editedCellsChangeAsInTheEditor()
{
    const QString demo = demoFolder();
    const QByteArray full = editorLayout(twelve(demo), variedNumbers());
    const QByteArray layout = LayoutText::fromBytes(full).lines().mid(0, 20).join("\r\n") + "\r\n";
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("in.Q8K")), layout));
    Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("in.Q8K"), QStringLiteral("out.tmx")},
                    dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));

    // Cells 1, 9 and 10 take tiles 208, 5 and 6 (gid = 1 + id, one tileset).
    QString tmx = QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("out.tmx"))));
    const QRegularExpression data(QStringLiteral("<data encoding=\"csv\">([^<]*)</data>"));
    const QRegularExpressionMatch m = data.match(tmx);
    QVERIFY(m.hasMatch());
    QStringList gids = m.captured(1).simplified().remove(QLatin1Char(' ')).split(QLatin1Char(','));
    QCOMPARE(gids.size(), kCellCount);
    gids[0] = QStringLiteral("209"), gids[8] = QStringLiteral("6"), gids[9] = QStringLiteral("7");
    tmx.replace(m.capturedStart(1), m.capturedLength(1), gids.join(QLatin1Char(',')));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("edited.tmx")), tmx.toUtf8()));
    run = tiled({QStringLiteral("--export-map"), QStringLiteral("edited.tmx"), QStringLiteral("out.Q8K")},
                dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));

    LayoutText expected = LayoutText::fromBytes(layout);
    expected.assignTile(1, demo, 208);
    expected.assignTile(9, demo, 5);
    expected.assignTile(10, demo, 6);
    QCOMPARE(expected.lineCount(), 21);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("out.Q8K"))), expected.toBytes());
}

// A layout that names its pictures relative to its folder (where the editor's Abrir makes the
// current folder) is written back with full paths, so the editor shows them from any folder.
void TestTiled::relativePathsAreWrittenInFull()
{
    QTemporaryDir dir;
    const QString layoutFolder = dir.filePath(QStringLiteral("jogo/Docs"));
    QVERIFY(writeBytes(layoutFolder + QStringLiteral("/peças\\7.bmp"),
                       readBytes(demoFolder() + QStringLiteral("7.bmp"))));
    QList<QByteArray> lines;
    for (int k = 1; k <= kCellCount; ++k)
        lines.append(k % 2 ? "../Tiles/34.bmp" : "./peças\\7.bmp");
    for (int k = 1; k <= kCellCount; ++k)
        lines.append(k % 2 ? "34" : "7");
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("jogo/Tiles/34.bmp")),
                       readBytes(demoFolder() + QStringLiteral("34.bmp"))));
    QVERIFY(writeBytes(layoutFolder + QStringLiteral("/rel.Q8K"), lines.join("\r\n") + "\r\n"));

    Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("tmx"),
                     QStringLiteral("jogo/Docs/rel.Q8K"), QStringLiteral("rel.tmx")},
                    dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    run = tiled({QStringLiteral("--export-map"), QStringLiteral("q8k"), QStringLiteral("rel.tmx"),
                 QStringLiteral("full.Q8K")},
                dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));

    const QString tiles = dir.filePath(QStringLiteral("jogo/Tiles/34.bmp"));
    const QString pieces = layoutFolder + QStringLiteral("/peças\\7.bmp");
    LayoutText expected;
    for (int k = 1; k <= kCellCount; ++k)
        expected.append(utf8(k % 2 ? tiles : pieces));
    // "peças\7.bmp" has no tile number in its name: its number line stays.
    for (int k = 1; k <= kCellCount; ++k)
        expected.append(k % 2 ? "34" : "7");
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("full.Q8K"))), expected.toBytes());
}

// A map made in Tiled: its tile layer becomes the 24 lines, CR LF, every path in full, each
// number from the picture's file name, else the tile id; the editor's loader opens every
// cell's picture from another current folder.
void TestTiled::mapFromTiledOpensInTheEditor_data()
{
    QTest::addColumn<QString>("tmx");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QList<int>>("numbers");

    // The map lies in <work>/maps/: its sources are relative to that folder.
    const QString demoRel = QDir(mWork.filePath(QStringLiteral("maps"))).relativeFilePath(demoFolder());
    const QString demo = demoFolder();

    QList<quint32> gids{1, 2, 3, 1, 2, 3, 3, 2, 1, 1, 1, 2};
    QStringList pictures;
    QList<int> numbers;
    const QList<int> byGid{0, 34, 208, 255};
    for (quint32 g : gids) {
        pictures.append(demo + QString::number(byGid[int(g)]) + QStringLiteral(".bmp"));
        numbers.append(byGid[int(g)]);
    }
    // Tile ids 0, 1, 2 hold pictures 34, 208, 255: the file name gives the number.
    QTest::newRow("numbers from file names")
        << tmxMap(kMapSize, collection(1, {{0, demoRel + QStringLiteral("/34.bmp")},
                                            {1, demoRel + QStringLiteral("/208.bmp")},
                                            {2, demoRel + QStringLiteral("/255.bmp")}}) +
                                csvLayer(1, gids))
        << pictures << numbers;

    // Pictures without numbers in their names: the tile id is the number. The tile layer
    // sits in a group beside an object layer, which are not tile layers.
    const QString grass = mSparse + QStringLiteral("castelo.bmp");
    const QString odd = mOdd + QStringLiteral("208.bmp");
    gids = {8, 8, 8, 8, 12, 12, 12, 12, 8, 12, 8, 12};
    pictures.clear();
    numbers.clear();
    for (quint32 g : gids) {
        pictures.append(g == 8 ? grass : odd);
        numbers.append(g == 8 ? 7 : 208);
    }
    QTest::newRow("tile ids, in a group")
        << tmxMap(kMapSize,
                  collection(1, {{7, grass}, {11, odd}}) +
                      QStringLiteral(" <objectgroup id=\"3\" name=\"o\"/>\n <group id=\"4\" name=\"g\">\n") +
                      csvLayer(2, gids) + QStringLiteral(" </group>\n"))
        << pictures << numbers;

    // An external tileset file, in a folder of its own.
    QVERIFY(writeBytes(mWork.filePath(QStringLiteral("maps/sets/ext.tsx")),
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<tileset version=\"1.8\" name=\"ext\" tilewidth=\"128\" "
                                      "tileheight=\"128\" tilecount=\"1\" columns=\"0\">\n"
                                      " <tile id=\"0\"><image width=\"128\" height=\"128\" "
                                      "source=\"../../sparse/200.bmp\"/></tile>\n</tileset>\n")
                           .toUtf8()));
    gids = QList<quint32>(kCellCount, 5);
    QTest::newRow("external tileset")
        << tmxMap(kMapSize, QStringLiteral(" <tileset firstgid=\"5\" source=\"sets/ext.tsx\"/>\n") +
                                csvLayer(1, gids))
        << QStringList(kCellCount, mSparse + QStringLiteral("200.bmp")) << QList<int>(kCellCount, 200);
}

void TestTiled::mapFromTiledOpensInTheEditor()
{
    QFETCH(QString, tmx);
    QFETCH(QStringList, pictures);
    QFETCH(QList<int>, numbers);
    const QString maps = mWork.filePath(QStringLiteral("maps"));
    QVERIFY(writeBytes(maps + QStringLiteral("/made.tmx"), tmx.toUtf8()));
    QFile::remove(maps + QStringLiteral("/made.Q8K"));
    const Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("made.tmx"),
                           QStringLiteral("made.Q8K")},
                          maps);
    QVERIFY2(run.status == 0, qPrintable(run.err));

    LayoutText expected;
    for (const QString &p : pictures)
        expected.append(LayoutText::pathBytes(p));
    for (int n : numbers)
        expected.append(QByteArray::number(n));
    LayoutText text;
    QString error;
    QVERIFY2(text.load(maps + QStringLiteral("/made.Q8K"), &error), qPrintable(error));
    QCOMPARE(text.toBytes(), expected.toBytes());

    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    QString failure;
    for (int k = 1; k <= kCellCount && failure.isEmpty(); ++k) {
        try {
            if (loadCellPicture(text, k).image.size() != QSize(kCellSize, kCellSize))
                failure = QStringLiteral("cell %1 is not 128 by 128").arg(k);
        } catch (const PlatformError &e) {
            failure = e.message();
        }
    }
    QDir::setCurrent(before);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Maps a layout cannot hold: a non-zero status, the reason on standard error, and the file
// that was there untouched.
void TestTiled::otherMapsAreRefused_data()
{
    QTest::addColumn<QString>("tmx");
    QTest::addColumn<QString>("reason");

    const QString pic = demoFolder() + QStringLiteral("5.bmp");
    const QString set = collection(1, {{0, pic}});
    const QList<quint32> ones(kCellCount, 1);
    QTest::newRow("5 by 3")
        << tmxMap(QStringLiteral("width=\"5\" height=\"3\" tilewidth=\"128\" tileheight=\"128\""),
                  set + QStringLiteral(" <layer id=\"1\" name=\"L\" width=\"5\" height=\"3\"><data "
                                       "encoding=\"csv\">1,1,1,1,1,1,1,1,1,1,1,1,1,1,1</data></layer>\n"))
        << QStringLiteral("the map is 5 by 3 tiles; a layout is 4 by 3");
    QTest::newRow("64 pixel tiles")
        << tmxMap(QStringLiteral("width=\"4\" height=\"3\" tilewidth=\"64\" tileheight=\"64\""),
                  set + csvLayer(1, ones))
        << QStringLiteral("the map's tiles are 64 by 64 pixels; a layout's are 128 by 128");
    QTest::newRow("two tile layers") << tmxMap(kMapSize, set + csvLayer(1, ones) + csvLayer(2, ones))
                                     << QStringLiteral("the map has 2 tile layers; a layout has exactly one");
    QTest::newRow("no tile layer") << tmxMap(kMapSize, set + QStringLiteral(" <objectgroup id=\"1\" name=\"o\"/>\n"))
                                   << QStringLiteral("the map has 0 tile layers");
    QTest::newRow("atlas tileset")
        << tmxMap(kMapSize, QStringLiteral(" <tileset firstgid=\"1\" name=\"atlas\" tilewidth=\"128\" "
                                           "tileheight=\"128\" tilecount=\"1\" columns=\"1\"><image "
                                           "source=\"%1\" width=\"128\" height=\"128\"/></tileset>\n")
                                .arg(pic) +
                                csvLayer(1, ones))
        << QStringLiteral("cell 1 (row 1, column 1) takes its tile from \"atlas\", a tileset cut from one image");
    QTest::newRow("tile without a picture")
        << tmxMap(kMapSize, QStringLiteral(" <tileset firstgid=\"1\" name=\"set\" tilewidth=\"128\" "
                                           "tileheight=\"128\" tilecount=\"2\" columns=\"0\">\n"
                                           "  <tile id=\"0\"><image width=\"128\" height=\"128\" "
                                           "source=\"%1\"/></tile>\n  <tile id=\"1\"/>\n"
                                           " </tileset>\n")
                                .arg(pic) +
                                csvLayer(1, {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1}))
        << QStringLiteral("cell 6 (row 2, column 2) shows a tile without a picture file");
    QList<quint32> gids = ones;
    gids[6] = 0;
    QTest::newRow("empty cell") << tmxMap(kMapSize, set + csvLayer(1, gids))
                                << QStringLiteral("cell 7 (row 2, column 3) is empty");
    gids = ones;
    gids[11] = 0x80000001u;
    QTest::newRow("flipped cell") << tmxMap(kMapSize, set + csvLayer(1, gids))
                                  << QStringLiteral("cell 12 (row 3, column 4) is flipped or rotated");
    QTest::newRow("isometric")
        << tmxMap(kMapSize, set + csvLayer(1, ones)).replace(QStringLiteral("orthogonal"), QStringLiteral("isometric"))
        << QStringLiteral("the map is not orthogonal");
    gids = ones;
    gids[3] = 302;
    QTest::newRow("no tile number")
        << tmxMap(kMapSize, collection(1, {{0, pic}, {301, mSparse + QStringLiteral("castelo.bmp")}}) +
                                csvLayer(1, gids))
        << QStringLiteral("cell 4 (row 1, column 4) shows \"castelo.bmp\", tile 301 of \"set\"; neither its "
                          "file name nor its id is a tile number (0 to 255)");
}

void TestTiled::otherMapsAreRefused()
{
    QFETCH(QString, tmx);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("map.tmx")), tmx.toUtf8()));
    const QByteArray earlier = editorLayout(twelve(demoFolder()), variedNumbers());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("old.Q8K")), earlier));
    const Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("map.tmx"),
                           QStringLiteral("old.Q8K")},
                          dir.path());
    QVERIFY(run.status > 0);
    QVERIFY2(run.err.contains(QStringLiteral("Cannot write \"old.Q8K\" as a Quadrivo layout: ") + reason),
             qPrintable(run.err));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("old.Q8K"))), earlier);
}

// A layout that cannot be read fails the conversion with the reason, and writes no map.
void TestTiled::unreadableLayoutFails()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.Q8K")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fila.Q8K")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // One byte more than the largest layout Tiled opens (which the next test reads).
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("grande.Q8K")), QByteArray(1024 * 1024 + 1, 'x')));
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("nada.Q8K"), QStringLiteral("Cannot open file \"%1/nada.Q8K\". No such file or directory")},
        {QStringLiteral("grande.Q8K"),
         QStringLiteral("Cannot open file \"%1/grande.Q8K\". File too large (Tiled opens layouts of at most 1 MiB)")},
        {QStringLiteral("pasta.Q8K"), QStringLiteral("Cannot open file \"%1/pasta.Q8K\". Not a regular file")},
        {QStringLiteral("fila.Q8K"), QStringLiteral("Cannot open file \"%1/fila.Q8K\". Not a regular file")}};
    for (const auto &c : cases) {
        const Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("tmx"), c.first,
                               QStringLiteral("out.tmx")},
                              dir.path());
        QVERIFY2(run.status > 0, qPrintable(c.first));
        QVERIFY2(run.err.contains(QString(c.second).replace(
                     QStringLiteral("%1"), QFileInfo(dir.path()).canonicalFilePath())),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.tmx"))));
    }
}

// Tiled's renderer on the map made from a layout draws the pixels q8k export composes; where no
// picture reaches, Tiled leaves the pixel transparent and the export's fresh canvas is white.
void TestTiled::renderersAgree_data()
{
    QTest::addColumn<QByteArray>("layout");
    const QString demo = demoFolder();
    QTest::newRow("demo set") << editorLayout(twelve(demo), variedNumbers());
    QStringList folders = twelve(demo);
    for (int k : {1, 6, 12})
        folders[k - 1] = collideFolder();
    QTest::newRow("tiles and collision pictures") << editorLayout(folders, variedNumbers());
    folders = twelve(mOdd);
    QTest::newRow("spaces and accents") << editorLayout(folders, {255, 208, 34, 1, 0, 0, 1, 34, 208, 255, 0, 1});
    QTest::newRow("sparse set") << editorLayout(twelve(mSparse), {3, 40, 200, 3, 40, 200, 3, 40, 200, 3, 40, 200});
    QTest::newRow("bitmap forms") << editorLayout(twelve(mForms), {0, 1, 2, 3, 3, 2, 1, 0, 0, 2, 1, 3});
    // A picture shows from its cell's top-left corner at its own size; a large one reaches
    // into later cells, which paint over it.
    QTest::newRow("other sizes") << editorLayout(twelve(mSizes), {0, 1, 2, 3, 1, 0, 3, 1, 2, 3, 0, 1});
}

void TestTiled::renderersAgree()
{
    QFETCH(QByteArray, layout);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("l.Q8K")), layout));
    Run run = tiled({QStringLiteral("--export-map"), QStringLiteral("tmx"), QStringLiteral("l.Q8K"),
                     QStringLiteral("l.tmx")},
                    dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    run = runIsolated(QStringLiteral("tmxrasterizer"), {QStringLiteral("l.tmx"), QStringLiteral("tiled.png")},
                      dir.path(), false);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    run = runIsolated(testsupport::builtAppFolder() + QStringLiteral("/q8k"),
                      {QStringLiteral("export"), QStringLiteral("l.Q8K"), QStringLiteral("-o"),
                       QStringLiteral("q8k.bmp")},
                      dir.path(), false);
    QVERIFY2(run.status == 0, qPrintable(run.err));

    const QImage fromTiled(dir.filePath(QStringLiteral("tiled.png")));
    const QImage fromQ8k(dir.filePath(QStringLiteral("q8k.bmp")));
    QCOMPARE(fromTiled.size(), QSize(kGridWidth, kGridHeight));
    QCOMPARE(fromQ8k.size(), QSize(kGridWidth, kGridHeight));
    for (int y = 0; y < kGridHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x) {
            const QRgb p = fromTiled.pixel(x, y);
            const QRgb t = qAlpha(p) == 0 ? qRgb(255, 255, 255) : p;
            const QRgb q = fromQ8k.pixel(x, y);
            if ((qAlpha(t) != 255 && qAlpha(t) != 0) || (t & 0xffffff) != (q & 0xffffff))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): Tiled %3, q8k %4")
                                     .arg(x).arg(y)
                                     .arg(t, 8, 16, QLatin1Char('0'))
                                     .arg(q, 8, 16, QLatin1Char('0'))));
        }
    }
}

QTEST_MAIN(TestTiled)
#include "test_tiled.moc"
