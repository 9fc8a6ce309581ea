/*
 * Runs FileDialog through real modal dialogs and checks which name it returns, where it opens,
 * what it lists and what it leaves behind. execute() blocks, so answers are planned on a
 * ModalWatcher beforehand; listDialog and the ownership test use a timer of their own to look at
 * the live QFileDialog. The tests share a temporary folder filled once at the start, and the
 * process's current directory, which an accepted dialog moves to the folder of the chosen file and
 * which is therefore put back around each test.
 */
#include "support/dialogfilters.h"
#include "platform/filedialog.h"
#include "platform/settingsfolder.h"
#include "support/modalwatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QWindow>

using namespace quadrivo;
using namespace testsupport;

namespace {

const QString tileSetFilter = expectedTileSetFilter();
// The part before the bar is the description the user sees, the part after it the patterns that
// select files.
const QString layoutFilter = QStringLiteral("Quadrivo v. 8.0 (*.Q8K)|*.Q8K");

struct Listing
{
    QStringList names;       // what the dialog's list shows, sorted
    QString comboText;
    // Tells a folder that lists nothing from a dialog that was never found on the screen.
    bool seen = false;
};

// Runs the dialog, waits until its list shows `marker`, takes what it lists, and cancels it.
Listing listDialog(FileDialog &dialog, const QString &marker)
{
    Listing listing;
    QElapsedTimer clock;
    clock.start();
    // Negative means the marker has not been seen; zero would be a possible elapsed time.
    qint64 markerSince = -1;
    QTimer timer;
    timer.setInterval(20);
    // Runs in the dialog's event loop while execute() blocks below. Ticks that come before the
    // dialog is visible do nothing, and the next one tries again.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fileDialog || !fileDialog->isVisible())
            return;
        // These are the object names inside Qt's own file dialog; a native system dialog has no
        // such widgets.
        auto *view = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
        auto *combo = fileDialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (!view || !combo)
            return;
        QStringList names;
        // The model is a tree, so only the rows under the folder being shown are counted.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        // Only the first sighting sets the time. If the marker appears at 120 ms, the list is
        // taken at the first tick after 420 ms.
        if (names.contains(marker) && markerSince < 0)
            markerSince = clock.elapsed();
        // The folder is read in the background; give it a moment after the first entry shows.
        const bool settled = markerSince >= 0 && clock.elapsed() - markerSince > 300;
        // After five seconds the list is taken as it stands, so a missing marker ends in a failed
        // comparison that shows the names and not in a hang.
        if (settled || clock.elapsed() > 5000) {
            // Makes the result independent of the order in the view; expected lists must be in
            // plain character order too.
            names.sort();
            listing.names = names;
            listing.comboText = combo->currentText();
            listing.seen = true;
            // Queued, so that the dialog closes from its event loop after this callback has
            // returned, not in the middle of it.
            QMetaObject::invokeMethod(fileDialog, "reject", Qt::QueuedConnection);
        }
    });
    timer.start();
    dialog.execute(nullptr);
    return listing;
}

} // namespace

// QTest calls initTestCase once before the tests, and init and cleanup around each test function,
// once per row where there is a table.
class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedNameIsReturnedAbsolute_data();
    void typedNameIsReturnedAbsolute();
    void lastNameIsOfferedAndCancelChangesNothing();
    void typedFolderOpensItAndTheNextPlanAnswers();
    void listShowsTheDescriptionAndFiltersByThePatterns_data();
    void listShowsTheDescriptionAndFiltersByThePatterns();
    void saveKeepsThePrefilledExtension();
    void saveOverAnExistingFileAsksNothing();
    void filterParts();
    void dialogBelongsToItsOwner();
    void settingsOfQtsDialogStayInThePrivateFolder();

private:
    // The names here and in the temporary path have accented letters or spaces, so comparing paths
    // also checks that they survive encoding and quoting.
    QString folder() const { return mDir.filePath(QStringLiteral("início")); }
    QString other() const { return mDir.filePath(QStringLiteral("outra pasta")); }

    // Removes the folder and all that is in it when the test object is destroyed.
    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/pasta ção XXXXXX")};
    QString mStartFolder;
    // Qt's file dialog keeps its settings here, not in the user's folder.
    quadrivo::PrivateSettingsFolder mSettings;
};

void TestFileDialog::initTestCase()
{
    QVERIFY(mDir.isValid());
    mStartFolder = QDir::currentPath();
    // mkpath creates the missing parents, so this makes folder() itself as well.
    QVERIFY(QDir().mkpath(folder() + QStringLiteral("/subpasta")));
    QVERIFY(QDir().mkpath(other()));
    // Three names match the tile set filter and one the layout filter; notas.txt matches neither
    // and must not be listed under either.
    for (const char *name : {"mapa.Q8S", "velho.QKS", "antigo.Q1S", "notas.txt", "layout.Q8K"}) {
        QFile file(folder() + u'/' + QString::fromUtf8(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content lets the save test see that an existing file was left untouched.
        file.write("conteúdo");
    }
    QFile elsewhere(other() + QString::fromUtf8("/lá.Q8S"));
    QVERIFY(elsewhere.open(QIODevice::WriteOnly));
}

void TestFileDialog::init()
{
    QVERIFY(QDir::setCurrent(mStartFolder));
}

void TestFileDialog::cleanup()
{
    // Runs after a failed test too, where a check has returned early with the directory still
    // changed.
    QDir::setCurrent(mStartFolder);
}

void TestFileDialog::typedNameIsReturnedAbsolute_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");      // %1: the starting folder, %2: another folder
    QTest::addColumn<QString>("expected");

    // A name without an extension gets the default one, so "novo" becomes "novo.QKS"; "novo.Q1S"
    // has its own and keeps it.
    QTest::newRow("new name, extension added") << int(FileDialog::Open) << "novo" << "%1/novo.QKS";
    QTest::newRow("new name with its extension") << int(FileDialog::Open) << "novo.Q1S"
                                                 << "%1/novo.Q1S";
    QTest::newRow("existing file") << int(FileDialog::Open) << "mapa.Q8S" << "%1/mapa.Q8S";
    QTest::newRow("full path elsewhere") << int(FileDialog::Open) << "%2/novo ção"
                                         << "%2/novo ção.QKS";
    QTest::newRow("existing file elsewhere") << int(FileDialog::Open) << "%2/lá.Q8S" << "%2/lá.Q8S";
    QTest::newRow("save, new name") << int(FileDialog::Save) << "gravar" << "%1/gravar.QKS";
    QTest::newRow("save, full path elsewhere") << int(FileDialog::Save) << "%2/g.Q2S" << "%2/g.Q2S";
}

void TestFileDialog::typedNameIsReturnedAbsolute()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // Both strings are changed in place. A text without a placeholder, such as "novo", stays as it
    // is, while "%2/g.Q2S" becomes a full path in other().
    for (QString *text : {&typed, &expected})
        text->replace(QStringLiteral("%1"), folder()).replace(QStringLiteral("%2"), other());

    FileDialog dialog(FileDialog::Kind(kind), tileSetFilter, QStringLiteral(".QKS"));
    dialog.setInitialDir(folder());
    ModalWatcher watcher;
    // Must be planned before execute(), which does not return until the dialog has been answered.
    watcher.planFileName(typed);
    QVERIFY(dialog.execute(nullptr));

    QCOMPARE(watcher.fileDialogs().size(), 1);
    const ModalWatcher::SeenFileDialog &seen = watcher.fileDialogs().first();
    QCOMPARE(seen.directory, folder());
    QCOMPARE(seen.prefilledName, QString());
    // The extension is passed with its dot, but Qt keeps the suffix without it.
    QCOMPARE(seen.defaultSuffix, QStringLiteral("QKS"));
    QVERIFY(watcher.boxes().isEmpty());

    QCOMPARE(dialog.fileName(), expected);
    // Follows the chosen file even when it lies outside the starting folder.
    QCOMPARE(QDir::currentPath(), QFileInfo(expected).absolutePath());
}

void TestFileDialog::lastNameIsOfferedAndCancelChangesNothing()
{
    FileDialog dialog(FileDialog::Open, layoutFilter, QStringLiteral(".Q8K"));
    dialog.setInitialDir(other());
    ModalWatcher watcher;
    watcher.planFileName(folder() + QStringLiteral("/quadro"));
    QVERIFY(dialog.execute(nullptr));
    const QString chosen = folder() + QStringLiteral("/quadro.Q8K");
    QCOMPARE(dialog.fileName(), chosen);

    // The accepted dialog moved the current directory. It is put back here so that the check after
    // the cancel can show that nothing moved it again.
    QVERIFY(QDir::setCurrent(mStartFolder));
    watcher.planCancel();
    QVERIFY(!dialog.execute(nullptr));
    QCOMPARE(watcher.fileDialogs().size(), 2);
    const ModalWatcher::SeenFileDialog &second = watcher.fileDialogs().at(1);
    QVERIFY(second.planned);
    // The name offered is the full result of the last run, with the extension that was added, but
    // without its folder.
    QCOMPARE(second.prefilledName, QStringLiteral("quadro.Q8K"));
    QCOMPARE(second.directory, folder());   // the last name's folder, not the starting one
    QCOMPARE(dialog.fileName(), chosen);
    QCOMPARE(QDir::currentPath(), QDir(mStartFolder).absolutePath());

    // Not planned: cancelled by the watcher, and noted.
    QVERIFY(!dialog.execute(nullptr));
    QCOMPARE(watcher.fileDialogs().size(), 3);
    QVERIFY(!watcher.fileDialogs().at(2).planned);
    QCOMPARE(dialog.fileName(), chosen);
}

void TestFileDialog::typedFolderOpensItAndTheNextPlanAnswers()
{
    FileDialog dialog(FileDialog::Open, layoutFilter, QStringLiteral(".Q8K"));
    dialog.setInitialDir(folder());
    ModalWatcher watcher;
    // Typing a folder's name only opens that folder and leaves the dialog up, so the second plan
    // answers the same execute() call.
    watcher.planFileName(QStringLiteral("subpasta"));
    watcher.planFileName(QStringLiteral("fundo"));
    QVERIFY(dialog.execute(nullptr));
    QCOMPARE(dialog.fileName(), folder() + QStringLiteral("/subpasta/fundo.Q8K"));
    // Two entries for one execute(): the watcher notes each answer with the folder shown at that
    // moment.
    QCOMPARE(watcher.fileDialogs().size(), 2);
    QCOMPARE(watcher.fileDialogs().at(1).directory, folder() + QStringLiteral("/subpasta"));
}

void TestFileDialog::listShowsTheDescriptionAndFiltersByThePatterns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QStringList>("listed");

    // In the order listDialog sorts them. The subfolder is there because patterns apply to files
    // and not to folders.
    const QStringList tileSets{QStringLiteral("antigo.Q1S"), QStringLiteral("mapa.Q8S"),
                               QStringLiteral("subpasta"), QStringLiteral("velho.QKS")};
    // The marker must be a name the filter lets through, or listDialog waits out its full five
    // seconds.
    QTest::newRow("tile sets, open") << int(FileDialog::Open) << tileSetFilter << "mapa.Q8S"
                                     << tileSets;
    QTest::newRow("tile sets, save") << int(FileDialog::Save) << tileSetFilter << "mapa.Q8S"
                                     << tileSets;
    QTest::newRow("layouts") << int(FileDialog::Open) << layoutFilter << "layout.Q8K"
                             << QStringList{QStringLiteral("layout.Q8K"), QStringLiteral("subpasta")};
}

void TestFileDialog::listShowsTheDescriptionAndFiltersByThePatterns()
{
    QFETCH(int, kind);
    QFETCH(QString, filter);
    QFETCH(QString, marker);
    QFETCH(QStringList, listed);

    FileDialog dialog(FileDialog::Kind(kind), filter, QStringLiteral(".QKS"));
    dialog.setInitialDir(folder());
    const Listing listing = listDialog(dialog, marker);
    QVERIFY(listing.seen);
    // "Quadrivo v. 8.0 (*.Q8K)|*.Q8K" is shown as "Quadrivo v. 8.0 (*.Q8K)".
    QCOMPARE(listing.comboText, filter.left(filter.indexOf(u'|')));
    QCOMPARE(listing.names, listed);

    // Created only after listDialog is done: a watcher alive during that call would cancel the
    // dialog itself, perhaps before the list was complete.
    ModalWatcher watcher;
    watcher.planCancel();
    dialog.execute(nullptr);
    QCOMPARE(watcher.fileDialogs().size(), 1);
    QCOMPARE(watcher.fileDialogs().first().nameFilters,
             QStringList{filter.left(filter.indexOf(u'|'))});
}

void TestFileDialog::saveKeepsThePrefilledExtension()
{
    // Applying the filter in a save dialog rewrites the extension of the name in the edit to the
    // filter's first one, which here would be "QKS;".
    FileDialog dialog(FileDialog::Save, tileSetFilter, QStringLiteral(".QKS"));
    // The full path sets both the folder to open and the name in the edit, so no initial folder is
    // given.
    dialog.setFileName(folder() + QStringLiteral("/mapa.Q8S"));
    ModalWatcher watcher;
    watcher.planCancel();
    QVERIFY(!dialog.execute(nullptr));
    QCOMPARE(watcher.fileDialogs().size(), 1);
    QCOMPARE(watcher.fileDialogs().first().prefilledName, QStringLiteral("mapa.Q8S"));
}

void TestFileDialog::saveOverAnExistingFileAsksNothing()
{
    const QString existing = folder() + QStringLiteral("/layout.Q8K");
    FileDialog dialog(FileDialog::Save, layoutFilter, QStringLiteral(".Q8K"));
    dialog.setInitialDir(folder());
    ModalWatcher watcher;
    watcher.planFileName(QStringLiteral("layout.Q8K"));
    QVERIFY(dialog.execute(nullptr));
    // In save mode Qt's dialog by default asks before an existing file is replaced; here no such
    // question may appear.
    QVERIFY(watcher.boxes().isEmpty());
    QCOMPARE(dialog.fileName(), existing);
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The dialog only picks a name, so the text written by initTestCase must still be there.
    QCOMPARE(file.readAll(), QByteArray("conteúdo"));
}

void TestFileDialog::filterParts()
{
    QCOMPARE(FileDialog::qtNameFilter(layoutFilter), QStringLiteral("Quadrivo v. 8.0 (*.Q8K)"));
    // The patterns come back one by one in the order of the filter, without the description.
    QCOMPARE(FileDialog::patterns(tileSetFilter),
             (QStringList{QStringLiteral("*.QKS"), QStringLiteral("*.Q8S"), QStringLiteral("*.Q7S"),
                          QStringLiteral("*.Q6S"), QStringLiteral("*.Q5S"), QStringLiteral("*.Q4S"),
                          QStringLiteral("*.Q3S"), QStringLiteral("*.Q2S"), QStringLiteral("*.Q1S")}));
    QCOMPARE(FileDialog::patterns(QStringLiteral("Collision (*.Q8C)|*.Q8C")),
             QStringList{QStringLiteral("*.Q8C")});
}

void TestFileDialog::dialogBelongsToItsOwner()
{
    QWidget frame;
    frame.resize(400, 300);
    auto *control = new QWidget(&frame);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
    Qt::WindowFlags flags;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        // Read while the dialog is still open, for the checks after execute() has returned.
        parent = shown->parentWidget();
        transientParent = shown->windowHandle() ? shown->windowHandle()->transientParent() : nullptr;
        flags = shown->windowFlags();
        QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
    });
    timer.start();
    FileDialog dialog(FileDialog::Save, layoutFilter, QStringLiteral(".Q8K"));
    dialog.setInitialDir(folder());
    // The child control is passed, yet the dialog must belong to the window around it, as the
    // parent check shows.
    QVERIFY(!dialog.execute(control));

    QCOMPARE(parent, &frame);
    QCOMPARE(transientParent, frame.windowHandle());
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// Last: the folder made here takes Qt's settings away from the test's own for good.
void TestFileDialog::settingsOfQtsDialogStayInThePrivateFolder()
{
    // The organisation name under which Qt keeps its own settings, hence the file QtProject.conf.
    const QString qtProject = QStringLiteral("QtProject");
    FileDialog dialog(FileDialog::Open, layoutFilter, QStringLiteral(".Q8K"));
    dialog.setInitialDir(folder());
    ModalWatcher watcher;

    // Even a cancelled dialog writes Qt's settings: into the test's private folder.
    watcher.planCancel();
    QVERIFY(!dialog.execute(nullptr));
    QVERIFY(QFileInfo::exists(mSettings.path() + QStringLiteral("/QtProject.conf")));

    QString path;
    {
        // While this second folder exists it takes over from mSettings, so the next dialog writes
        // here.
        PrivateSettingsFolder own;
        path = own.path();
        QVERIFY(path != mSettings.path());
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QSettings(QSettings::UserScope, qtProject).fileName().startsWith(path + u'/'));
        // The system scope must move too, because QSettings falls back to it for values the user
        // scope lacks.
        QVERIFY(QSettings(QSettings::SystemScope, qtProject).fileName().startsWith(path + u'/'));
        watcher.planCancel();
        QVERIFY(!dialog.execute(nullptr));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/QtProject.conf")));
    }
    // Removed with its folder; what Qt would write afterwards goes nowhere.
    QVERIFY(!QFileInfo::exists(path));
    // Made only now because a QSettings object settles its file name when it is constructed.
    QSettings after(QSettings::UserScope, qtProject);
    // /dev/null is a device and not a folder, so no file can ever be created below it.
    QVERIFY(after.fileName().startsWith(QStringLiteral("/dev/null/")));
    after.setValue(QStringLiteral("x"), 1);
    // setValue() only changes the value in memory; sync() tries to write it, and only then does
    // status() report the failure.
    after.sync();
    QCOMPARE(after.status(), QSettings::AccessError);
}

// The macro creates QApplication before the test object, so the temporary folders held as members
// are made after it and removed before it goes.
QTEST_MAIN(TestFileDialog)
#include "test_filedialog.moc"
