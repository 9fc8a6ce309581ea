/*
 * Checks the text, path and folder rules of the program without a window, by calling free
 * functions and comparing their results with literal values. A slot ending in _data fills a table,
 * and the slot of the same name without that ending then runs once per row. Cases that touch the
 * disk build their tree in a fresh QTemporaryDir, so they share no files and can run in any order.
 * The demo set cases follow the order of a program start: settle the folders, make the work
 * folders, then link the sets. The layout cases build a text from tile numbers, derive a collision
 * text from it and read that back line by line.
 */
#include "core/collision.h"
#include "core/exportname.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/palette.h"
#include "core/paths.h"
#include "core/programstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quadrivo;

namespace {

// Builds the expected value for LayoutText::lines(). Each literal ends at its first NUL, so a line
// with a NUL inside cannot be written this way.
QList<QByteArray> lineList(std::initializer_list<const char *> lines)
{
    QList<QByteArray> out;
    for (const char *l : lines)
        out.append(QByteArray(l));
    return out;
}

// The names are joined on without a separator, so programFolder must already end in '/', as
// programFolderFrom leaves it. A plain file bearing a work folder's name counts as missing.
bool allWorkFoldersExist(const QString &programFolder)
{
    for (const QString &name : workFolderNames()) {
        if (!QFileInfo(programFolder + name).isDir())
            return false;
    }
    return true;
}

// A layout text whose cells hold the given tile numbers (addresses in `folder`).
LayoutText layoutWith(const QList<int> &tiles, const QString &folder)
{
    // The placeholder text supplies the lines, and makeFresh and assignTile then fill them in for
    // the given folder, so the order of these calls matters.
    LayoutText t = LayoutText::placeholder();
    t.makeFresh(folder);
    // Cells count from 1 and the list from 0, hence k - 1: with {0, 34, 7} cell 2 receives 34.
    for (int k = 1; k <= tiles.size(); ++k)
        t.assignTile(k, folder, tiles.at(k - 1));
    return t;
}

} // namespace

// Several slots carry the name of the function they test. Inside the class that name finds the
// slot first, so the bodies must write quadrivo:: in front of the call; the helpers outside the
// class need no such prefix.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a _data slot as a test of its own. It is matched to its test by name,
    // so the two must be renamed together.
    void splitText_data();
    void splitText();
    void splitTextAppendsToList();
    void exportBase_data();
    void exportBase();
    void exportBaseFillsScratch();
    void replacesSetPicture_data();
    void replacesSetPicture();
    void exportFileName();
    void slotPictureNumber();
    void selectSlot_data();
    void selectSlot();
    void programFolderFrom();
    void folderOf_data();
    void folderOf();
    void tilePicturePath();
    void workFolderNames();
    void createWorkFoldersNonePresent();
    void createWorkFoldersAllPresent();
    void createWorkFoldersSomePresent();
    void createWorkFoldersParentMissing();
    void createWorkFoldersPassesOverFailure();
    void programFoldersFor_data();
    void programFoldersFor();
    void locateProgramFolders_data();
    void locateProgramFolders();
    void linkDemoSetsWhereMissing();
    void linkDemoSetsReplacesTheOldLink();
    void linkDemoSetsLeavesTheUsersOwn();
    void linkDemoSetsNeedsTheWorkFolders();
    void linkDemoSetsPortableDoesNothing();
    void messages();
    void collisionText();
    void collisionFromCollisionText();
    void collisionCopiesNumbersUnchecked();
    void derivedLayoutPath();
    void programStateStartsAtZero();
};

// The rule behind the rows is that n delimiters give n + 1 pieces, with empty pieces kept. "a..b"
// holds two delimiters and so gives three pieces, the middle one empty.
void TestRules::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pieces");
    const QString dot = QStringLiteral(".");
    auto L = [](std::initializer_list<const char *> l) {
        QStringList out;
        for (const char *s : l)
            out.append(QString::fromUtf8(s));
        return out;
    };
    QTest::newRow("a.b") << QStringLiteral("a.b") << dot << L({"a", "b"});
    QTest::newRow("abc") << QStringLiteral("abc") << dot << L({"abc"});
    // A delimiter at the start yields an empty first piece. Code that splits a hidden file name
    // has to allow for this, as exportBase does.
    QTest::newRow(".a") << QStringLiteral(".a") << dot << L({"", "a"});
    QTest::newRow("a.") << QStringLiteral("a.") << dot << L({"a", ""});
    QTest::newRow("a..b") << QStringLiteral("a..b") << dot << L({"a", "", "b"});
    // Text without content still gives one piece, so a caller may read the first piece without
    // checking the count.
    QTest::newRow("empty") << QString() << dot << L({""});
    QTest::newRow(".") << dot << dot << L({"", ""});
    QTest::newRow("castelo.Q8K") << QStringLiteral("castelo.Q8K") << dot << L({"castelo", "Q8K"});
    QTest::newRow("a.b.c") << QStringLiteral("a.b.c") << dot << L({"a", "b", "c"});
    // The four colons are two delimiters side by side, so an empty piece stands between "two" and
    // "three".
    QTest::newRow("multi-character") << QStringLiteral("one::two::::three") << QStringLiteral("::")
                                     << L({"one", "two", "", "three"});
    // The search runs from the left and goes on after the match: "::" is found at index 1, the
    // rest starts at index 3, and the third colon stays with "b".
    QTest::newRow("multi-character, overlapping") << QStringLiteral("a:::b")
                                                  << QStringLiteral("::") << L({"a", ":b"});
    QTest::newRow("multi-character, none") << QStringLiteral("a:b") << QStringLiteral("::")
                                           << L({"a:b"});
}

void TestRules::splitText()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pieces);
    QStringList list;
    // The result is checked both as the return value and in the list passed in, because callers
    // may use either.
    QCOMPARE(SplitText(text, delimiter, list), pieces);
    QCOMPARE(list, pieces);
}

void TestRules::splitTextAppendsToList()
{
    QStringList list{QStringLiteral("before")};
    // Binding to a reference keeps the identity of the result, so the address comparison below can
    // show that the caller's own list comes back and not a copy.
    QStringList &result = SplitText(QStringLiteral("x.y"), QStringLiteral("."), list);
    QCOMPARE(&result, &list);
    QCOMPARE(list, (QStringList{QStringLiteral("before"), QStringLiteral("x"),
                                QStringLiteral("y")}));
}

// The base is the folder part unchanged, plus the file name up to its first '.', not counting a
// '.' that opens the name. The number and ".bmp" are added later by exportFileName.
void TestRules::exportBase_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("base");
    // The caption doubles as the row's name, so a failure shows the input at once.
    auto row = [](const char *caption, const char *base) {
        QTest::newRow(caption) << QString::fromUtf8(caption) << QString::fromUtf8(base);
    };
    // The '.' in "jogo.2" belongs to a folder and must not cut the path; the search for a '.'
    // starts after the last '/'.
    row("/home/ana/jogo.2/Docs/castelo.Q8K", "/home/ana/jogo.2/Docs/castelo");
    row("NONAME1", "NONAME1");
    row("/opt/q.v1/Temp/TMP1.Q8K", "/opt/q.v1/Temp/TMP1");
    // The cut is at the first '.', not the last: "a.b.c" becomes "a", where removing just the
    // extension would leave "a.b".
    row("/x/a.b.c", "/x/a");
    // A hidden name keeps its leading "." and is cut at the next one, so that nothing but the
    // number (a tile picture's name) is never left.
    row("/x/.hidden", "/x/.hidden");
    row("/jogo/Tiles/Demo/.x.Q8K", "/jogo/Tiles/Demo/.x");
    row("/x/.a.b.c", "/x/.a");
    // The first '.' is kept as the opening one and the second is where the cut falls, so a lone
    // "." remains as the name.
    row("/x/..Q8K", "/x/.");
    row("/x/.", "/x/.");
    row("/x.y/.z", "/x.y/.z");
    row("castelo.Q8K", "castelo");
    // With nothing after the last '/' there is no name to cut, and the folder comes back as it is.
    row("/x/", "/x/");
    row("", "");
    // The accented letters are spelled as UTF-8 bytes and decoded by the helper, so this row does
    // not depend on how the source text is encoded.
    row("/home/jo\xc3\xa3o/Docs/pa\xc3\xa7o.Q8K", "/home/jo\xc3\xa3o/Docs/pa\xc3\xa7o");
}

void TestRules::exportBase()
{
    QFETCH(QString, caption);
    QFETCH(QString, base);
    // exportBase uses the second argument as working space for the pieces of the name; this test
    // looks at the return value alone, and exportBaseFillsScratch looks at what is left in it.
    LayoutText scratch;
    QCOMPARE(quadrivo::exportBase(caption, scratch), base);
}

void TestRules::exportBaseFillsScratch()
{
    // Starting from a text that already has lines shows that the call replaces the old content
    // instead of adding to it.
    LayoutText scratch = LayoutText::placeholder();
    QCOMPARE(quadrivo::exportBase(QStringLiteral("/x/a.b.c"), scratch), QStringLiteral("/x/a"));
    // The file name alone is split, so the folder "/x/" leaves no trace in the scratch lines.
    QCOMPARE(scratch.lines(), lineList({"a", "b", "c"}));
    QVERIFY(scratch.endsWithLineEnd());

    // The opening '.' is taken off before the split and put back in the result, which is why the
    // first scratch line is "hidden" without it. The lines of the call before are gone too.
    QCOMPARE(quadrivo::exportBase(QStringLiteral("/x/.hidden.Q8K"), scratch), QStringLiteral("/x/.hidden"));
    QCOMPARE(scratch.lines(), lineList({"hidden", "Q8K"}));
}

// A path counts as a set's picture when its file name is a plain decimal number from 0 to 255
// followed by ".bmp" and its folder is one of the sets' folders. No picture is created for these
// rows, so the answer rests on name and folder, not on the file being there.
void TestRules::replacesSetPicture_data()
{
    QTest::addColumn<QString>("path");   // below the test's folder, where "set/" holds a tile set
    QTest::addColumn<bool>("replaces");

    QTest::newRow("a tile") << "set/5.bmp" << true;
    QTest::newRow("tile 0") << "set/0.bmp" << true;
    QTest::newRow("tile 255") << "set/255.bmp" << true;
    // The same folder reached under another name must be recognised, or an export through the link
    // would overwrite a tile unnoticed.
    QTest::newRow("through a link to the set") << "link/11.bmp" << true;
    QTest::newRow("through .. and .") << "set/../set/./12.bmp" << true;
    QTest::newRow("past 255") << "set/256.bmp" << false;
    // tilePicturePath writes numbers without padding, so "05.bmp" is never the name of tile 5 and
    // overwriting it harms no set.
    QTest::newRow("a leading zero") << "set/05.bmp" << false;
    QTest::newRow("another extension's case") << "set/5.BMP" << false;
    // These two names have the shape exportBase and exportFileName produce together: a base that
    // is not itself a number, then the export number.
    QTest::newRow("a hidden export") << "set/.x5.bmp" << false;
    QTest::newRow("a named export") << "set/castelo1.bmp" << false;
    QTest::newRow("another folder") << "docs/5.bmp" << false;
    // "gone/" is in the list of sets but not on the disk. A folder that does not exist holds no
    // pictures to replace.
    QTest::newRow("a missing folder") << "gone/5.bmp" << false;
}

void TestRules::replacesSetPicture()
{
    QFETCH(QString, path);
    QFETCH(bool, replaces);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(root + QStringLiteral("set")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("docs")));
    // The link is made beside the real folder, so "link/11.bmp" and "set/11.bmp" are one file
    // under two paths.
    QVERIFY(QFile::link(root + QStringLiteral("set"), root + QStringLiteral("link")));
    // The missing folder is listed on purpose; without it the "a missing folder" row would pass
    // merely because its folder is not a set.
    const QStringList sets{root + QStringLiteral("set/"), root + QStringLiteral("gone/")};
    QCOMPARE(quadrivo::replacesSetPicture(root + path, sets), replaces);
    // The set's folder may be named through the link too.
    QCOMPARE(quadrivo::replacesSetPicture(root + path, {root + QStringLiteral("link/")}), replaces);
}

void TestRules::exportFileName()
{
    QCOMPARE(quadrivo::exportFileName(QStringLiteral("/d/castelo"), 1),
             QStringLiteral("/d/castelo1.bmp"));
    // The number follows the base with no separator, so "NONAME1" and 12 run together as
    // "NONAME112".
    QCOMPARE(quadrivo::exportFileName(QStringLiteral("NONAME1"), 12),
             QStringLiteral("NONAME112.bmp"));
}

// The number is page * 10 + slot. It is not limited here: page 25, slot 9 gives 259, past the last
// tile, and selectSlot deals with that case.
void TestRules::slotPictureNumber()
{
    QCOMPARE(quadrivo::slotPictureNumber(0, 0), 0);
    QCOMPARE(quadrivo::slotPictureNumber(3, 4), 34);
    QCOMPARE(quadrivo::slotPictureNumber(25, 9), 259);
}

void TestRules::selectSlot_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("selectedSlot");
    QTest::addColumn<int>("selectedTile");
    for (int page : {0, 3, 25}) {
        for (int slot : {0, 5, 6, 9}) {
            // Page 25 would cover 250 to 259, but tiles end at 255. Slot 5 is therefore the last
            // usable one, and slots 6 to 9 fall back to slot 0 and tile 0 together, not to the
            // nearest valid tile.
            const bool beyond = page == 25 && slot >= 6;
            QTest::addRow("page %d slot %d", page, slot)
                << page << slot << (beyond ? 0 : slot) << (beyond ? 0 : page * 10 + slot);
        }
    }
    // These rows state their results as plain numbers, so they still hold the rule if the formula
    // in the loop above is changed by mistake.
    QTest::newRow("page 25 slot 7") << 25 << 7 << 0 << 0;
    QTest::newRow("page 24 slot 9") << 24 << 9 << 9 << 249;
}

void TestRules::selectSlot()
{
    QFETCH(int, page);
    QFETCH(int, slot);
    QFETCH(int, selectedSlot);
    QFETCH(int, selectedTile);
    const SlotSelection s = quadrivo::selectSlot(page, slot);
    // The casts bring the fields to int, the type of the table columns, so that both sides of
    // QCOMPARE match.
    QCOMPARE(int(s.slot), selectedSlot);
    QCOMPARE(int(s.tile), selectedTile);
}

// A '/' is added just where one is missing, so the call can be repeated on its own result, and the
// root does not turn into "//". Other path functions rely on this ending, since they append names
// directly.
void TestRules::programFolderFrom()
{
    QCOMPARE(quadrivo::programFolderFrom(QStringLiteral("/opt/q")), QStringLiteral("/opt/q/"));
    QCOMPARE(quadrivo::programFolderFrom(QStringLiteral("/opt/q/")), QStringLiteral("/opt/q/"));
    QCOMPARE(quadrivo::programFolderFrom(QStringLiteral("/")), QStringLiteral("/"));
}

// The folder is the text up to and including the last '/'. This is pure text work: dots play no
// part, and a path that ends in '/' is its own folder.
void TestRules::folderOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("file in folder") << QStringLiteral("/home/ana/Docs/castelo.Q8K")
                                    << QStringLiteral("/home/ana/Docs/");
    // Without a '/' there is no folder part, and the result is empty rather than "./".
    QTest::newRow("bare name") << QStringLiteral("NONAME1") << QString();
    QTest::newRow("folder") << QStringLiteral("/home/ana/") << QStringLiteral("/home/ana/");
    QTest::newRow("root file") << QStringLiteral("/x") << QStringLiteral("/");
    QTest::newRow("dotted folder") << QStringLiteral("/q.v1/a.b") << QStringLiteral("/q.v1/");
    QTest::newRow("empty") << QString() << QString();
}

void TestRules::folderOf()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(quadrivo::folderOf(path), folder);
}

void TestRules::tilePicturePath()
{
    QCOMPARE(quadrivo::tilePicturePath(QStringLiteral("/opt/q/Tiles/"), 0),
             QStringLiteral("/opt/q/Tiles/0.bmp"));
    QCOMPARE(quadrivo::tilePicturePath(QStringLiteral("/opt/q/Tiles/"), 7),
             QStringLiteral("/opt/q/Tiles/7.bmp"));
    QCOMPARE(quadrivo::tilePicturePath(QStringLiteral("/opt/q/Tiles/"), 249),
             QStringLiteral("/opt/q/Tiles/249.bmp"));
    // An empty folder gives a bare file name, because folder, number and ".bmp" are simply joined.
    QCOMPARE(quadrivo::tilePicturePath(QString(), 34), QStringLiteral("34.bmp"));
}

void TestRules::workFolderNames()
{
    // Lists compare element by element, so this fixes the order of the names as well as the names
    // themselves.
    QCOMPARE(quadrivo::workFolderNames(),
             (QStringList{QStringLiteral("Export"), QStringLiteral("Docs"), QStringLiteral("Temp"),
                          QStringLiteral("Tiles"), QStringLiteral("Collide")}));
}

void TestRules::createWorkFoldersNonePresent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pf = quadrivo::programFolderFrom(dir.path());
    quadrivo::createWorkFolders(pf);
    QVERIFY(allWorkFoldersExist(pf));
    // Hidden entries are counted too, so a stray file or folder made along the way would push the
    // count past 5.
    QCOMPARE(QDir(pf).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 5);
}

void TestRules::createWorkFoldersAllPresent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pf = quadrivo::programFolderFrom(dir.path());
    for (const QString &name : quadrivo::workFolderNames()) {
        // mkdir succeeds only when it creates the folder, which confirms that the folders exist
        // before the call under test.
        QVERIFY(QDir().mkdir(pf + name));
        // The file is closed when f leaves the scope at the end of each pass, so the markers are
        // on the disk before createWorkFolders runs.
        QFile f(pf + name + QStringLiteral("/keep.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    quadrivo::createWorkFolders(pf);
    QVERIFY(allWorkFoldersExist(pf));
    // A folder that had been removed and made again would have lost its marker.
    for (const QString &name : quadrivo::workFolderNames())
        QVERIFY(QFileInfo::exists(pf + name + QStringLiteral("/keep.txt")));
}

void TestRules::createWorkFoldersSomePresent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pf = quadrivo::programFolderFrom(dir.path());
    // Two of the five folders exist beforehand, one of them with a picture in it, so the call has
    // to both skip and create in one run.
    QVERIFY(QDir().mkdir(pf + QStringLiteral("Temp")));
    QVERIFY(QDir().mkdir(pf + QStringLiteral("Tiles")));
    QFile f(pf + QStringLiteral("Tiles/0.bmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM");
    f.close();
    quadrivo::createWorkFolders(pf);
    QVERIFY(allWorkFoldersExist(pf));
    QVERIFY(QFileInfo::exists(pf + QStringLiteral("Tiles/0.bmp")));
}

void TestRules::createWorkFoldersParentMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pf = quadrivo::programFolderFrom(dir.path() + QStringLiteral("/not/yet/there"));
    // Makes sure that the chain of parents is absent at the start; otherwise the test could pass
    // without a parent ever being created.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/not")));
    quadrivo::createWorkFolders(pf);
    QVERIFY(allWorkFoldersExist(pf));
}

void TestRules::createWorkFoldersPassesOverFailure()
{
    // "Docs" is a plain file: it cannot become a folder, the others are still made.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pf = quadrivo::programFolderFrom(dir.path());
    // "Docs" is second in the list of work folders, so the folders after it show that the run goes
    // on past a failure.
    QFile f(pf + QStringLiteral("Docs"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    quadrivo::createWorkFolders(pf);
    QVERIFY(QFileInfo(pf + QStringLiteral("Docs")).isFile());
    for (const QString &name : quadrivo::workFolderNames()) {
        if (name != QLatin1String("Docs"))
            QVERIFY(QFileInfo(pf + name).isDir());
    }
}

// The paths are plain inputs and none of them is created. What is on the disk reaches the function
// as two flags: beside for a System folder next to the program, installed for one under
// share/quadrivo of the prefix.
void TestRules::programFoldersFor_data()
{
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("systemFolder");
    QTest::addColumn<QString>("sharedFolder");
    const QString home = QStringLiteral("/home/ana");
    const QString none;

    // In portable use everything hangs off the program's own folder, and sharedFolder stays empty
    // because there is no installed data to share.
    QTest::newRow("portable") << QStringLiteral("/opt/jogo") << true << false << none << home << false
                              << QStringLiteral("/opt/jogo/") << QStringLiteral("/opt/jogo/System/") << none;
    // A portable folder unpacked into a prefix that also holds an installed copy stays portable.
    QTest::newRow("portable beside an install") << QStringLiteral("/usr/bin") << true << true << none << home
                                                << false << QStringLiteral("/usr/bin/") << QStringLiteral("/usr/bin/System/")
                                                << none;
    // No System folder anywhere: still portable, so the start names the missing picture beside it.
    QTest::newRow("portable without System") << QStringLiteral("/opt/jogo") << false << false << none << home
                                             << false << QStringLiteral("/opt/jogo/")
                                             << QStringLiteral("/opt/jogo/System/") << none;
    // The prefix is the parent of the program's folder: "/usr/bin" gives "/usr/share/quadrivo/".
    // Pictures are read from there, while the user's work goes below the home folder.
    QTest::newRow("system, default data home") << QStringLiteral("/usr/bin") << false << true << none << home << true
                                               << QStringLiteral("/home/ana/.local/share/quadrivo/")
                                               << QStringLiteral("/usr/share/quadrivo/System/")
                                               << QStringLiteral("/usr/share/quadrivo/");
    QTest::newRow("system, any prefix") << QStringLiteral("/tmp/p q/ção/bin") << false << true << none << home
                                        << true << QStringLiteral("/home/ana/.local/share/quadrivo/")
                                        << QStringLiteral("/tmp/p q/ção/share/quadrivo/System/")
                                        << QStringLiteral("/tmp/p q/ção/share/quadrivo/");
    // When XDG_DATA_HOME is usable it takes the place of home + "/.local/share"; the shared and
    // System folders still follow the prefix.
    QTest::newRow("system, XDG_DATA_HOME") << QStringLiteral("/usr/local/bin") << false << true
                                           << QStringLiteral("/data/ana") << home << true
                                           << QStringLiteral("/data/ana/quadrivo/")
                                           << QStringLiteral("/usr/local/share/quadrivo/System/")
                                           << QStringLiteral("/usr/local/share/quadrivo/");
    // The '/' at the end must not be doubled: "/data/" and "/data" lead to the same kind of
    // result.
    QTest::newRow("system, XDG_DATA_HOME with '/'") << QStringLiteral("/usr/bin") << false << true
                                                    << QStringLiteral("/data/") << home << true
                                                    << QStringLiteral("/data/quadrivo/")
                                                    << QStringLiteral("/usr/share/quadrivo/System/")
                                                    << QStringLiteral("/usr/share/quadrivo/");
    // A relative value would depend on the current folder at the start, so the default below the
    // home folder is used instead.
    QTest::newRow("system, relative XDG_DATA_HOME ignored") << QStringLiteral("/usr/bin") << false << true
                                                            << QStringLiteral("data") << home << true
                                                            << QStringLiteral("/home/ana/.local/share/quadrivo/")
                                                            << QStringLiteral("/usr/share/quadrivo/System/")
                                                            << QStringLiteral("/usr/share/quadrivo/");
    // A home of "/" must not produce "//.local", so the '/' is added here with the same care as
    // elsewhere.
    QTest::newRow("system, home is /") << QStringLiteral("/usr/bin") << false << true << none << QStringLiteral("/")
                                       << true << QStringLiteral("/.local/share/quadrivo/")
                                       << QStringLiteral("/usr/share/quadrivo/System/")
                                       << QStringLiteral("/usr/share/quadrivo/");
}

void TestRules::programFoldersFor()
{
    QFETCH(QString, exeDir);
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, home);
    const quadrivo::ProgramFolders f = quadrivo::programFoldersFor(exeDir, beside, installed, xdgDataHome, home);
    // QTEST compares with the named column of the current row. The kind is turned into a bool
    // first, because the column holds a bool.
    QTEST(f.kind == quadrivo::InstallKind::System, "system");
    QTEST(f.programFolder, "programFolder");
    QTEST(f.systemFolder, "systemFolder");
    QTEST(f.sharedFolder, "sharedFolder");
}

namespace {

// Lays out the given folders (relative to root) and returns root with a trailing '/'.
QString layOut(const QTemporaryDir &dir, const QStringList &folders)
{
    const QString root = quadrivo::programFolderFrom(dir.path());
    // mkpath creates missing parents, so "share/quadrivo/System" needs no entries for the two
    // folders above it.
    for (const QString &f : folders)
        QDir().mkpath(root + f);
    return root;
}

} // namespace

// Unlike the table for programFoldersFor, these rows describe real folders, from which
// locateProgramFolders has to work out the beside and installed answers itself. The program is
// taken to sit in "bin" in each row.
void TestRules::locateProgramFolders_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("system");
    QTest::newRow("runnable folder") << QStringList{QStringLiteral("bin/System")} << false;
    QTest::newRow("installed prefix") << QStringList{QStringLiteral("bin"), QStringLiteral("share/quadrivo/System")}
                                      << true;
    QTest::newRow("both: beside wins") << QStringList{QStringLiteral("bin/System"), QStringLiteral("share/quadrivo/System")}
                                       << false;
    // An installed data folder without its System pictures is no install of ours.
    QTest::newRow("share without System") << QStringList{QStringLiteral("bin"), QStringLiteral("share/quadrivo")}
                                          << false;
    // With no System folder found the answer is portable, and systemFolder still names
    // "bin/System/" although it does not exist.
    QTest::newRow("neither") << QStringList{QStringLiteral("bin")} << false;
}

void TestRules::locateProgramFolders()
{
    QFETCH(QStringList, folders);
    QFETCH(bool, system);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = layOut(dir, folders);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The lookup reads the process environment, so the variable is pointed into the temporary
    // tree; otherwise the result would depend on the account running the tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("xdg")));
    const quadrivo::ProgramFolders f = quadrivo::locateProgramFolders(root + QStringLiteral("bin"));
    // The saved bytes are written back before the comparisons, because a failing QCOMPARE leaves
    // the function at once and later tests would then see a path in a deleted folder.
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(f.kind == quadrivo::InstallKind::System, system);
    if (system) {
        // This folder is worked out but not created by the lookup, so its path is compared and its
        // existence is not checked, unlike the System folder below.
        QCOMPARE(f.programFolder, root + QStringLiteral("xdg/quadrivo/"));
        QCOMPARE(f.systemFolder, root + QStringLiteral("share/quadrivo/System/"));
        QVERIFY(QFileInfo(f.systemFolder).isDir());
    } else {
        QCOMPARE(f.programFolder, root + QStringLiteral("bin/"));
        QCOMPARE(f.systemFolder, root + QStringLiteral("bin/System/"));
    }
}

namespace {

// An installed prefix with demo sets under share/quadrivo, and the user's program folder with
// its work folders made. Returns the folders the program would use.
quadrivo::ProgramFolders installedLayout(const QTemporaryDir &dir)
{
    // Builds the installed side on the disk. The user's side exists just as paths in the result
    // until a test calls createWorkFolders on f.programFolder.
    const QString root = layOut(dir, {QStringLiteral("share/quadrivo/System"), QStringLiteral("share/quadrivo/Tiles/Demo"),
                                      QStringLiteral("share/quadrivo/Collide/Demo"), QStringLiteral("bin")});
    // The two sets get marker files so that the links have something to point at and their content
    // can be read back through them.
    for (const char *file : {"Tiles/Demo/Demo.Q8S", "Tiles/Demo/0.bmp", "Collide/Demo/Demo.Q8C"}) {
        QFile marker(root + QStringLiteral("share/quadrivo/") + QLatin1String(file));
        if (marker.open(QIODevice::WriteOnly))
            marker.write("demo\r\n");
    }
    // The flags stand for no System folder beside the program and an installed one in the prefix.
    // The "user data" path is absolute, so it is used as the data home and the program folder
    // becomes "user data/quadrivo/" below root, space included.
    return quadrivo::programFoldersFor(root + QStringLiteral("bin"), false, true, root + QStringLiteral("user data"),
                                       root);
}

} // namespace

namespace {

// Whether `folder` is a real folder of the user's whose every entry is a link to the same entry
// of `shared`, holding all of its files.
void verifyLinkedFolder(const QString &folder, const QString &shared)
{
    // A failing check in this helper ends the helper, not the test that called it. The failure is
    // still recorded, but the caller's next lines run.
    const QFileInfo info(folder);
    // isDir follows links, so a link to a folder passes it too; the second condition tells a real
    // folder from a linked one.
    QVERIFY2(info.isDir() && !info.isSymLink(), qPrintable(folder));
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Both listings use the same default sorting, so equal sets of names compare equal.
    QCOMPARE(entries, QDir(shared).entryList(QDir::Files | QDir::Hidden));
    for (const QString &entry : entries)
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + entry).symLinkTarget(), shared + QLatin1Char('/') + entry);
}

} // namespace

void TestRules::linkDemoSetsWhereMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quadrivo::ProgramFolders f = installedLayout(dir);
    // Must come first: linkDemoSets puts the Demo folders into Tiles and Collide and does nothing
    // while these are missing.
    quadrivo::createWorkFolders(f.programFolder);
    quadrivo::linkDemoSets(f);
    // This check has to run before a file is added further down, since it demands exactly the
    // entries of the installed set.
    for (const char *set : {"Tiles/Demo", "Collide/Demo"})
        verifyLinkedFolder(f.programFolder + QLatin1String(set), f.sharedFolder + QLatin1String(set));
    QFile marker(f.programFolder + QStringLiteral("Tiles/Demo/Demo.Q8S"));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    // Reading the installed bytes through the user's path shows that the links lead to the files
    // and are not just there by name.
    QCOMPARE(marker.readAll(), QByteArray("demo\r\n"));
    // What is written into the folder stays in the user's folder, not in the installed set.
    QFile written(f.programFolder + QStringLiteral("Tiles/Demo/NONAME11.bmp"));
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    QVERIFY(!QFileInfo::exists(f.sharedFolder + QStringLiteral("Tiles/Demo/NONAME11.bmp")));
    // A second start finds the user's folder and changes nothing in it.
    quadrivo::linkDemoSets(f);
    QVERIFY(!QFileInfo(f.programFolder + QStringLiteral("Tiles/Demo")).isSymLink());
    // The added file has no counterpart in the installed set, so it would be lost if the second
    // run rebuilt the folder.
    QVERIFY(QFileInfo::exists(written.fileName()));
}

void TestRules::linkDemoSetsReplacesTheOldLink()
{
    // Earlier versions linked the whole folder: that link gives way to a folder of links with
    // the same entries, so the layouts that name the pictures through it keep working. A link
    // of the user's that points at the other installed set is not that link and stays.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quadrivo::ProgramFolders f = installedLayout(dir);
    quadrivo::createWorkFolders(f.programFolder);
    const QString tiles = f.programFolder + QStringLiteral("Tiles/Demo");
    const QString collide = f.programFolder + QStringLiteral("Collide/Demo");
    // Both places start as links into the installed Tiles set. For Tiles/Demo that is the matching
    // set, so the link is replaced; for Collide/Demo it is the other set, so the link counts as
    // the user's.
    QVERIFY(QFile::link(f.sharedFolder + QStringLiteral("Tiles/Demo"), tiles));
    QVERIFY(QFile::link(f.sharedFolder + QStringLiteral("Tiles/Demo"), collide));
    quadrivo::linkDemoSets(f);
    verifyLinkedFolder(tiles, f.sharedFolder + QStringLiteral("Tiles/Demo"));
    QVERIFY(QFileInfo::exists(tiles + QStringLiteral("/Demo.Q8S")));
    // Replacing the link must remove the link itself and not what it points to, so the installed
    // file has to survive.
    QVERIFY(QFileInfo(f.sharedFolder + QStringLiteral("Tiles/Demo/Demo.Q8S")).isFile());
    QCOMPARE(QFileInfo(collide).symLinkTarget(), f.sharedFolder + QStringLiteral("Tiles/Demo"));
}

void TestRules::linkDemoSetsLeavesTheUsersOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quadrivo::ProgramFolders f = installedLayout(dir);
    quadrivo::createWorkFolders(f.programFolder);
    // The user's own Tiles/Demo folder, and a broken link where Collide/Demo would go.
    QVERIFY(QDir().mkpath(f.programFolder + QStringLiteral("Tiles/Demo")));
    // "nowhere" is never created. QFileInfo::exists follows links and answers false for such a
    // link, so existence alone would make the place look free.
    QVERIFY(QFile::link(f.programFolder + QStringLiteral("nowhere"), f.programFolder + QStringLiteral("Collide/Demo")));
    quadrivo::linkDemoSets(f);
    QVERIFY(!QFileInfo(f.programFolder + QStringLiteral("Tiles/Demo")).isSymLink());
    // Even an empty folder of the user's is left alone: having no pictures in it is no reason to
    // fill it with links.
    QVERIFY(QDir(f.programFolder + QStringLiteral("Tiles/Demo")).isEmpty());
    QCOMPARE(QFileInfo(f.programFolder + QStringLiteral("Collide/Demo")).symLinkTarget(),
             f.programFolder + QStringLiteral("nowhere"));
}

void TestRules::linkDemoSetsNeedsTheWorkFolders()
{
    // When the start made no work folder, no link (and no folder for it) appears either.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quadrivo::ProgramFolders f = installedLayout(dir);
    // createWorkFolders is left out here on purpose, so neither Tiles nor Collide exists below the
    // program folder.
    quadrivo::linkDemoSets(f);
    QVERIFY(!QFileInfo::exists(f.programFolder));
}

void TestRules::linkDemoSetsPortableDoesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = layOut(dir, {QStringLiteral("System"), QStringLiteral("share/quadrivo/Tiles/Demo")});
    // Both flags are set and the System folder beside the program wins, so this is the portable
    // kind even though demo data lies in the tree.
    const quadrivo::ProgramFolders f = quadrivo::programFoldersFor(dir.path(), true, true, QString(), root);
    // With the work folders made, a missing Tiles folder cannot be the reason why no link appears;
    // only the portable kind is left to explain it.
    quadrivo::createWorkFolders(f.programFolder);
    quadrivo::linkDemoSets(f);
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("Tiles/Demo")));
}

// The path goes between quotes and the reason follows unchanged. In the last case, chained
// QString::arg calls would put the reason into the path's own "%1" and show "/a/r.Q8K".
void TestRules::messages()
{
    QCOMPARE(cannotOpenFileMessage(QStringLiteral("/a/b.Q8K"),
                                   QStringLiteral("No such file or directory")),
             QStringLiteral("Cannot open file \"/a/b.Q8K\". No such file or directory"));
    QCOMPARE(cannotCreateFileMessage(QStringLiteral("/a/b.Q8K"), QStringLiteral("Permission denied")),
             QStringLiteral("Cannot create file \"/a/b.Q8K\". Permission denied"));
    // A path with a '%' in it is kept as it is.
    QCOMPARE(cannotOpenFileMessage(QStringLiteral("/a/%1.Q8K"), QStringLiteral("r")),
             QStringLiteral("Cannot open file \"/a/%1.Q8K\". r"));
}

void TestRules::collisionText()
{
    const QString tiles = QStringLiteral("/opt/q/Tiles/");
    const QString cf = QStringLiteral("/opt/q/Collide/");
    // Tiles 0 and 34 followed by ten times 7 fill the twelve cells. The differing first two show
    // that lines follow the cell order.
    QList<int> tilesInCells{0, 34};
    for (int i = 0; i < 10; ++i)
        tilesInCells.append(7);
    const LayoutText source = layoutWith(tilesInCells, tiles);
    // A copy taken beforehand lets the test show that deriving a collision text leaves its source
    // unchanged.
    const LayoutText sourceBefore = source;

    LayoutText scratch;
    appendCollisionText(scratch, source, cf);
    QCOMPARE(source, sourceBefore);
    QCOMPARE(scratch.lineCount(), 24);
    QVERIFY(scratch.endsWithLineEnd());
    QCOMPARE(scratch.line(1), QByteArray("/opt/q/Collide/0.bmp"));
    QCOMPARE(scratch.line(2), QByteArray("/opt/q/Collide/34.bmp"));
    for (int k = 3; k <= 12; ++k)
        QCOMPARE(scratch.line(k), QByteArray("/opt/q/Collide/7.bmp"));
    QCOMPARE(scratch.line(13), QByteArray("0"));
    QCOMPARE(scratch.line(14), QByteArray("34"));
    for (int k = 15; k <= 24; ++k)
        QCOMPARE(scratch.line(k), QByteArray("7"));
}

void TestRules::collisionFromCollisionText()
{
    const QString tiles = QStringLiteral("/opt/q/Tiles/");
    const QString first = QStringLiteral("/opt/q/Collide/");
    const QString second = QStringLiteral("/srv/other/Collide/");
    // The twelve numbers all differ, so two cells swapped on the way would be noticed.
    const LayoutText source = layoutWith({5, 0, 249, 12, 1, 2, 3, 4, 6, 8, 9, 10}, tiles);

    LayoutText derived;
    appendCollisionText(derived, source, first);
    LayoutText again;
    // A collision text can itself be the source. Its first folder leaves no trace, because
    // addresses are built anew from the number and the folder given, not by editing the old
    // address.
    appendCollisionText(again, derived, second);
    QCOMPARE(again.lineCount(), 24);
    for (int k = 1; k <= 12; ++k) {
        QCOMPARE(again.number(k), source.number(k));
        QCOMPARE(again.number(k), derived.number(k));
        QCOMPARE(again.address(k),
                 LayoutText::pathBytes(second) + source.number(k) + QByteArray(".bmp"));
    }
}

void TestRules::collisionCopiesNumbersUnchecked()
{
    // Number lines are copied as text, even when they are not numbers or are missing.
    const LayoutText source = LayoutText::fromBytes("a\r\nb\r\n\r\n  7x\r\n");
    LayoutText scratch;
    appendCollisionText(scratch, source, QStringLiteral("/C/"));
    QCOMPARE(scratch.lineCount(), 24);
    for (int k = 1; k <= 12; ++k) {
        QCOMPARE(scratch.line(k), QByteArray("/C/.bmp"));
        QCOMPARE(scratch.line(12 + k), QByteArray());
    }

    LayoutText text = LayoutText::placeholder();
    text.setLine(13, "  7x");
    LayoutText out;
    appendCollisionText(out, text, QStringLiteral("/C/"));
    QCOMPARE(out.line(1), QByteArray("/C/  7x.bmp"));
    // Cell 2 still has its placeholder text as its number, and that text lands in the address like
    // a real number would.
    QCOMPARE(out.line(2), QByteArray("/C/%2-nm%.bmp"));
    QCOMPARE(out.line(13), QByteArray("  7x"));
}

void TestRules::derivedLayoutPath()
{
    // The name is fixed and depends on nothing but the program folder, which has to end in '/'.
    QCOMPARE(quadrivo::derivedLayoutPath(QStringLiteral("/opt/q/")),
             QStringLiteral("/opt/q/Temp/TMP1.Q8K"));
}

void TestRules::programStateStartsAtZero()
{
    // Declared const and without an initializer, so the starting values have to come from the type
    // itself.
    const ProgramState s;
    QCOMPARE(s.SelectedSlot, 0);
    QCOMPARE(s.SelectedTile, 0);
    // The cast gives the enumerator the type the comparison needs, as LayoutSource is held as a
    // qint32.
    QCOMPARE(s.LayoutSource, qint32(Fresh));
    QCOMPARE(s.CellsLoaded, 0);
    QCOMPARE(s.ExportCount, 0);
    QCOMPARE(applicationTitle(), QStringLiteral("Quadrivo 1.1 KT"));
}

// The guiless main sets up a QCoreApplication, so the tests run without a display. The moc output
// is included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
