// The one writer every save, export and q8k output goes through: how it replaces a file, when it
// writes in place, what it refuses, its temporary names, and what it does with the temporary files
// that a killed save leaves behind.

#include "core/filereader.h"
#include "core/messages.h"
#include "core/savefile.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quadrivo;
using testsupport::readAllBytes;
using testsupport::writeBytes;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// Everything in a folder, hidden entries too.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// The temporary files of `name` in `folder`.
QStringList temporariesOf(const QString &folder, const QString &name)
{
    const QString prefix = QFile::decodeName(temporaryNamePrefix(native(name)));
    QStringList found;
    for (const QString &entry : entriesOf(folder)) {
        if (entry.startsWith(prefix))
            found.append(entry);
    }
    return found;
}

uid_t nobodyUid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

gid_t nobodyGid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

// The exit status of a child that could not become the normal user.
constexpr int kCannotDrop = 99;

// Runs `body` in a child process, as the user nobody when this test runs as root (a normal user
// runs it as itself), and gives its exit status, or 128 + the signal that ended it. `message`
// gets what the child wrote to the descriptor it was given.
int inChild(const std::function<int(int messageFd)> &body, bool asNormalUser, QString *message = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (asNormalUser && ::geteuid() == 0) {
            const gid_t gid = nobodyGid();
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
                || ::setresuid(nobodyUid(), nobodyUid(), nobodyUid()) != 0)
                ::_exit(kCannotDrop);
        }
        ::_exit(body(pipeFds[1]));
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    if (message)
        *message = QString::fromUtf8(said);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One save in a child: 0 when it worked, 1 with the error written to `messageFd` when not.
int saveIn(int messageFd, const QString &path, const QByteArray &data,
           const std::function<void()> &beforeReplace = {})
{
    QString error;
    if (writeFileAtomically(path, data, &error, beforeReplace))
        return 0;
    const QByteArray text = error.toUtf8();
    (void)!::write(messageFd, text.constData(), size_t(text.size()));
    return 1;
}

// Hands `path` to the user nobody when running as root, so that the child made by inChild()
// meets the permissions set here as a normal user would.
void giveToNormalUser(const QString &path)
{
    if (::geteuid() == 0)
        (void)!::chown(native(path).constData(), nobodyUid(), nobodyGid());
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void asANormalUser_data();
    void asANormalUser();
    void failedInPlaceWriteSaysSo();
    void hardLinksKeepTheirFile();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void longNames_data();
    void longNames();
    void folderMovedDuringASave();
    void staleTemporaries_data();
    void staleTemporaries();
    void killedSaveIsCleanedByTheNext();
    void runningSaveIsNotALeftOver();
    void batchWritesFromManyThreads();
};

// What a normal user may write: the file in a folder that takes no new file is written in place
// (its inode stays); a new file there, and a read-only file anywhere, are refused.
void TestSaveFile::asANormalUser_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("reason");   // empty: saved
    QTest::addColumn<bool>("inPlace");     // the file keeps its inode
    const QString denied = qt_error_string(EACCES);
    QTest::newRow("writable file, locked folder") << true << 0666 << 0555 << QString() << true;
    QTest::newRow("file only the owner writes, locked folder") << true << 0644 << 0555 << QString() << true;
    QTest::newRow("new file, locked folder") << false << 0 << 0555 << denied << false;
    QTest::newRow("read-only file, open folder") << true << 0444 << 0755 << denied << false;
    QTest::newRow("writable file, open folder: a new file") << true << 0666 << 0755 << QString() << false;
    // Mode 01777 with the file left to root: the sticky folder takes the temporary file but
    // lets only the file's owner replace it.
    QTest::newRow("someone else's writable file, sticky folder") << true << 0666 << 01777 << QString() << true;
}

void TestSaveFile::asANormalUser()
{
    QFETCH(bool, exists);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(QString, reason);
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(native(dir.path()).constData(), 0711), 0);   // the normal user passes through
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/mapa.Q8K");
    const QByteArray oldBytes("old\r\nbytes, longer than the new ones\r\n");
    const bool sticky = folderMode & S_ISVTX;
    if (sticky && ::geteuid() != 0)
        QSKIP("only root can leave a file of another user in the folder");
    if (exists) {
        QVERIFY(writeBytes(path, oldBytes));
        QCOMPARE(::chmod(native(path).constData(), mode_t(fileMode)), 0);
        if (!sticky)
            giveToNormalUser(path);
    }
    if (!sticky)
        giveToNormalUser(folder);
    QCOMPARE(::chmod(native(folder).constData(), mode_t(folderMode)), 0);
    const struct stat before = statOf(path);

    QString message;
    const QByteArray newBytes("new\r\n");
    const int status = inChild([&](int fd) { return saveIn(fd, path, newBytes); }, true, &message);
    ::chmod(native(folder).constData(), 0755);
    if (status == kCannotDrop)
        QSKIP("cannot become the user nobody (setresuid failed)");

    if (reason.isEmpty()) {
        QVERIFY2(status == 0, qPrintable(message));
        QCOMPARE(readAllBytes(path), newBytes);
        QCOMPARE(statOf(path).st_ino == before.st_ino, inPlace);
        QCOMPARE(statOf(path).st_mode & 0777, mode_t(fileMode));
    } else {
        QCOMPARE(status, 1);
        QCOMPARE(message, cannotCreateFileMessage(path, reason));
        QCOMPARE(readAllBytes(path), exists ? oldBytes : QByteArray("<cannot read>"));
    }
    QCOMPARE(entriesOf(folder), exists ? QStringList{QStringLiteral("mapa.Q8K")} : QStringList{});
}

// A write in place that fails half-way (here past a file size limit, as on a full disk) says
// that the file was written in place, and leaves no temporary file.
void TestSaveFile::failedInPlaceWriteSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(native(dir.path()).constData(), 0711), 0);
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/grande.bmp");
    QVERIFY(writeBytes(path, QByteArray(100, 'o')));
    QCOMPARE(::chmod(native(path).constData(), 0666), 0);
    giveToNormalUser(path);
    giveToNormalUser(folder);
    QCOMPARE(::chmod(native(folder).constData(), 0555), 0);

    QString message;
    const int status = inChild(
        [&](int fd) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            return saveIn(fd, path, QByteArray(20000, 'n'));
        },
        true, &message);
    ::chmod(native(folder).constData(), 0755);
    if (status == kCannotDrop)
        QSKIP("cannot become the user nobody (setresuid failed)");
    QCOMPARE(status, 1);
    QVERIFY2(message.startsWith(cannotCreateFileMessage(path, qt_error_string(EFBIG))), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("written in place")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("incomplete")), qPrintable(message));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("grande.bmp")});
}

// A file with other names is written in place, so every name sees the new text; through a
// symbolic link to one of them too.
void TestSaveFile::hardLinksKeepTheirFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("primeiro.Q8K"));
    const QString second = dir.filePath(QStringLiteral("segundo.Q8K"));
    const QString link = dir.filePath(QStringLiteral("atalho.Q8K"));
    QVERIFY(writeBytes(first, QByteArray(3000, 'o')));
    QCOMPARE(::link(native(first).constData(), native(second).constData()), 0);
    QVERIFY(QFile::link(first, link));
    const ino_t inode = statOf(first).st_ino;

    QString error;
    QVERIFY2(writeFileAtomically(first, "one\r\n", &error), qPrintable(error));
    QCOMPARE(readAllBytes(second), QByteArray("one\r\n"));
    QVERIFY2(writeFileAtomically(link, "two\r\n", &error), qPrintable(error));
    QCOMPARE(readAllBytes(first), QByteArray("two\r\n"));
    QCOMPARE(readAllBytes(second), QByteArray("two\r\n"));
    QCOMPARE(statOf(first).st_ino, inode);
    QCOMPARE(statOf(second).st_ino, inode);
    QCOMPARE(statOf(first).st_nlink, nlink_t(2));
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("atalho.Q8K"), QStringLiteral("primeiro.Q8K"),
                          QStringLiteral("segundo.Q8K")}));
}

// A named pipe, a socket or a device is never replaced nor opened (a pipe without a reader would
// hold the save), whether named directly or through a link.
void TestSaveFile::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("named pipe") << int(S_IFIFO) << false;
    QTest::newRow("link to a named pipe") << int(S_IFIFO) << true;
    QTest::newRow("socket") << int(S_IFSOCK) << false;
    QTest::newRow("device") << int(S_IFCHR) << false;
    QTest::newRow("link to a device") << int(S_IFCHR) << true;
}

void TestSaveFile::refusesWhatIsNotARegularFile()
{
    QFETCH(int, type);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("no.bmp"));
    const QByteArray nodeName = native(node);
    if (type == S_IFIFO) {
        QCOMPARE(::mkfifo(nodeName.constData(), 0600), 0);
    } else if (type == S_IFSOCK) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(nodeName.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, nodeName.constData(), size_t(nodeName.size()));
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(s);
    } else if (::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        QSKIP("mknod is not allowed here (needs root outside a restricted container)");
    }
    const QString path = throughLink ? dir.filePath(QStringLiteral("atalho.bmp")) : node;
    if (throughLink)
        QVERIFY(QFile::link(node, path));
    const struct stat before = statOf(node);

    QString error;
    QVERIFY(!writeFileAtomically(path, QByteArray(1000, 'x'), &error));
    QCOMPARE(error, cannotCreateFileMessage(path, notRegularFileReason(mode_t(type))));
    const struct stat after = statOf(node);
    QCOMPARE(after.st_mode & S_IFMT, mode_t(type));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(entriesOf(dir.path()).size(), throughLink ? 2 : 1);
}

// Every name a folder can hold saves, up to the longest (255 bytes); the temporary name is
// shortened to fit and stays the target's own.
void TestSaveFile::longNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("244 bytes") << QByteArray(240, 'a') + ".Q8K";
    QTest::newRow("245 bytes") << QByteArray(241, 'a') + ".Q8K";
    QTest::newRow("255 bytes") << QByteArray(251, 'a') + ".Q8K";
    QByteArray accents;
    while (accents.size() < 250)
        accents += "\xc3\xa7";   // ç
    QTest::newRow("255 bytes of two-byte letters") << accents + "a.Q8K";
}

void TestSaveFile::longNames()
{
    QFETCH(QByteArray, name);
    QCOMPARE(name.size() <= NAME_MAX, true);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QFile::decodeName(name));
    QVERIFY(writeBytes(path, "old\r\n"));

    // The temporary name fits, is valid UTF-8 and differs from that of a name that shares
    // everything but its last letter.
    const QByteArray prefix = temporaryNamePrefix(name);
    QVERIFY(prefix.size() + kTemporaryEndingLength <= NAME_MAX);
    QCOMPARE(QString::fromUtf8(prefix).toUtf8(), prefix);
    QByteArray sibling = name;
    sibling[sibling.size() - 5] = 'b';
    QVERIFY(temporaryNamePrefix(sibling) != prefix);

    QString error;
    QVERIFY2(writeFileAtomically(path, "new\r\n", &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), QByteArray("new\r\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QFile::decodeName(name)});
}

// The folder renamed, and another made under its name, while a save runs: the save ends in the
// folder it started in, the temporary file is not left anywhere, and the new folder is untouched.
void TestSaveFile::folderMovedDuringASave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("obra"));
    const QString moved = dir.filePath(QStringLiteral("obra-antiga"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/mapa.Q8K");
    QVERIFY(writeBytes(path, "old\r\n"));

    QString error;
    const bool saved = writeFileAtomically(path, "new\r\n", &error, [&] {
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(QDir().mkdir(folder));
    });
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(entriesOf(moved), QStringList{QStringLiteral("mapa.Q8K")});
    QCOMPARE(readAllBytes(moved + QStringLiteral("/mapa.Q8K")), QByteArray("new\r\n"));
    QCOMPARE(entriesOf(folder), QStringList{});
}

// What a save of mapa.Q8K removes beside it: only the temporary files of its own name, regular,
// of this user and held by no running save; everything else stays.
void TestSaveFile::staleTemporaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");   // file, folder, link, other user's
    QTest::addColumn<bool>("removed");
    const QString own = QFile::decodeName(temporaryNamePrefix("mapa.Q8K"));
    QTest::newRow("left by a killed save") << own + QStringLiteral("k3x9a0qz") << "file" << true;
    QTest::newRow("ending too short") << own + QStringLiteral("k3x9a0q") << "file" << false;
    QTest::newRow("ending too long") << own + QStringLiteral("k3x9a0qzz") << "file" << false;
    QTest::newRow("capitals in the ending") << own + QStringLiteral("K3X9A0QZ") << "file" << false;
    QTest::newRow("another layout's") << QStringLiteral(".mapa2.Q8K.~k3x9a0qz") << "file" << false;
    QTest::newRow("not hidden") << QStringLiteral("mapa.Q8K.~k3x9a0qz") << "file" << false;
    QTest::newRow("a folder") << own + QStringLiteral("k3x9a0qz") << "folder" << false;
    QTest::newRow("a link") << own + QStringLiteral("k3x9a0qz") << "link" << false;
    QTest::newRow("another user's") << own + QStringLiteral("k3x9a0qz") << "other user's" << false;
}

void TestSaveFile::staleTemporaries()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mapa.Q8K"));
    const QString other = dir.filePath(QStringLiteral("outro.Q8K"));
    QVERIFY(writeBytes(path, "old\r\n"));
    QVERIFY(writeBytes(other, "other\r\n"));
    const QString stale = dir.filePath(name);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(stale));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(other, stale));
    else
        QVERIFY(writeBytes(stale, "half a sav"));
    if (kind == QLatin1String("other user's")) {
        if (::geteuid() != 0)
            QSKIP("only root can make a file of another user");
        QCOMPARE(::chown(native(stale).constData(), nobodyUid(), nobodyGid()), 0);
    }

    QString error;
    QVERIFY2(writeFileAtomically(path, "new\r\n", &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), QByteArray("new\r\n"));
    QCOMPARE(QFileInfo(stale).exists() || QFileInfo(stale).isSymLink(), !removed);
    QCOMPARE(readAllBytes(other), QByteArray("other\r\n"));

    // The batch writer tells left-overs apart the same way.
    if (removed)
        QVERIFY(writeBytes(stale, "half a sav"));
    BatchFileWriter batch;
    QVERIFY2(batch.write(path, "newer\r\n", &error), qPrintable(error));
    QCOMPARE(readAllBytes(path), QByteArray("newer\r\n"));
    QCOMPARE(QFileInfo(stale).exists() || QFileInfo(stale).isSymLink(), !removed);
    QCOMPARE(readAllBytes(other), QByteArray("other\r\n"));
}

// A save killed (SIGKILL) once its temporary file is written leaves that file; the next save of
// the same target removes it.
void TestSaveFile::killedSaveIsCleanedByTheNext()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mapa.Q8K"));
    QVERIFY(writeBytes(path, "old\r\n"));

    const int status = inChild(
        [&](int fd) { return saveIn(fd, path, QByteArray(50000, 'k'), [] { ::raise(SIGKILL); }); },
        false);
    QCOMPARE(status, 128 + SIGKILL);
    QCOMPARE(readAllBytes(path), QByteArray("old\r\n"));
    const QStringList left = temporariesOf(dir.path(), QStringLiteral("mapa.Q8K"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(dir.filePath(left.first())).size(), 50000);

    QString error;
    QVERIFY2(writeFileAtomically(path, "new\r\n", &error), qPrintable(error));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("mapa.Q8K")});
    QCOMPARE(readAllBytes(path), QByteArray("new\r\n"));
}

// Two saves of one file at once: the one that starts later does not take the other's temporary
// file for a left-over, and both end well (the last rename wins).
void TestSaveFile::runningSaveIsNotALeftOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mapa.Q8K"));
    QVERIFY(writeBytes(path, "old\r\n"));
    int ready[2];
    int go[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(go), 0);

    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        QString error;
        const bool saved = writeFileAtomically(path, "first\r\n", &error, [&] {
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(go[0], &c, 1);   // until the other save is done
        });
        ::_exit(saved ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    const QStringList held = temporariesOf(dir.path(), QStringLiteral("mapa.Q8K"));

    QString error;
    const bool saved = writeFileAtomically(path, "second\r\n", &error);
    const QStringList afterSecond = temporariesOf(dir.path(), QStringLiteral("mapa.Q8K"));
    (void)!::write(go[1], "g", 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(go[1]);

    QCOMPARE(held.size(), 1);
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(afterSecond, held);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readAllBytes(path), QByteArray("first\r\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("mapa.Q8K")});
}

// Writes from several threads at once into more folders than the batch writer keeps open: every
// file whole, nothing else left in the folders, and a failure in the words of
// writeFileAtomically().
void TestSaveFile::batchWritesFromManyThreads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kFolders = int(BatchFileWriter::kOpenFolders) + 6;
    constexpr int kFilesEach = 3;
    for (int f = 0; f < kFolders; ++f)
        QVERIFY(QDir().mkdir(dir.filePath(QString::number(f))));
    auto pathOf = [&](int n) {
        return dir.filePath(QStringLiteral("%1/%2.bmp").arg(n % kFolders).arg(n / kFolders));
    };
    auto contentOf = [](int n) { return QByteArray::number(n).repeated(1000); };
    // One in three replaces a file that is there.
    for (int n = 0; n < kFolders * kFilesEach; n += 3)
        QVERIFY(writeBytes(pathOf(n), "old"));

    BatchFileWriter batch;
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int n = next++; n < kFolders * kFilesEach; n = next++) {
                QString error;
                if (!batch.write(pathOf(n), contentOf(n), &error))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    for (int n = 0; n < kFolders * kFilesEach; ++n)
        QCOMPARE(readAllBytes(pathOf(n)), contentOf(n));
    for (int f = 0; f < kFolders; ++f)
        QCOMPARE(QDir(dir.filePath(QString::number(f))).entryList(QDir::Files | QDir::Hidden).size(),
                 kFilesEach);

    const QString missing = dir.filePath(QStringLiteral("none/a.bmp"));
    QString batchError;
    QString singleError;
    QVERIFY(!batch.write(missing, "x", &batchError));
    QVERIFY(!writeFileAtomically(missing, "x", &singleError));
    QCOMPARE(batchError, singleError);
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
