#include "core/savefile.h"

#include "core/filereader.h"
#include "core/messages.h"
#include "core/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quadrivo {

namespace {

constexpr char kTemporaryDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The reason of a failure, decided by error codes and never by Qt's text (which is translated:
// under the Portuguese translation a short write reads "Erro desconhecido", and Qt reports some
// failures with no system text at all). The errno seen right after the failing call is the
// system's own account; a failure that left none is an input/output error.
QString plainReason(int savedErrno)
{
    return systemReason(savedErrno != 0 ? savedErrno : EIO);
}

// The reason of a write in place that failed once the file had been truncated.
QString inPlaceFailureReason(const QString &reason)
{
    return ownReason("%1 (the file was being written in place, as it has other hard links or its "
                     "folder takes no new file, and may now be incomplete)")
        .arg(reason);
}

bool fail(QString *error, const QString &absolutePath, const QString &reason)
{
    if (error)
        *error = cannotCreateFileMessage(absolutePath, reason);
    return false;
}

// A file descriptor, closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : mFd(fd)
    {
    }
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return mFd; }
    bool isValid() const { return mFd >= 0; }
    // Closes it now: close()'s result, errno set on failure.
    int close()
    {
        const int result = mFd >= 0 ? ::close(mFd) : 0;
        mFd = -1;
        return result;
    }

private:
    int mFd;
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}


// FNV-1a: a fixed hash of a name, the same in every run and every build.
quint32 nameHash(const QByteArray &name)
{
    quint32 hash = 2166136261u;
    for (const char c : name) {
        hash ^= uchar(c);
        hash *= 16777619u;
    }
    return hash;
}

// The longest start of `name` of at most `length` bytes that does not end inside a UTF-8
// character.
QByteArray startOfName(const QByteArray &name, qsizetype length)
{
    qsizetype n = std::min(length, name.size());
    while (n > 0 && n < name.size() && (uchar(name.at(n)) & 0xC0) == 0x80)
        --n;
    return name.left(n);
}

bool isTemporaryName(const char *entry, const QByteArray &prefix)
{
    const QByteArray name(entry);
    if (name.size() != prefix.size() + kTemporaryEndingLength || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Removes `name` from the folder when it is a temporary file that no running save holds: a
// regular file of this user (not a link), which can be locked. A running save keeps its
// temporary file locked from its making until it has replaced the target or been removed, so a
// file that takes the lock was left by a save that ended before it finished (killed, or the
// machine stopped).
void removeIfStale(int folder, const QByteArray &name)
{
    struct stat byName;
    if (::fstatat(folder, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(byName.st_mode) || byName.st_uid != ::geteuid())
        return;
    Descriptor file(::openat(folder, name.constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (!file.isValid() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, byName))
        return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    ::unlinkat(folder, name.constData(), 0);
}

// A new temporary file in the folder, named `prefix` and a random ending, opened for writing and
// locked. Made with mode 0666 less the umask, as any new file; 0600 when it is to take an
// existing file's mode, so that no one else can open it in between. -1 with errno set when it
// cannot be made.
int createTemporary(int folder, const QByteArray &prefix, bool privateMode, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = prefix;
        for (int i = 0; i < kTemporaryEndingLength; ++i)
            name->append(kTemporaryDigits[QRandomGenerator::global()->bounded(36)]);
        const int fd = ::openat(folder, name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                privateMode ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another save's clean-up may have taken the file for a left-over in the instant before
        // the lock and removed it: then the name is no longer this file, and another is made.
        ::flock(fd, LOCK_EX);
        struct stat mine;
        struct stat byName;
        if (::fstat(fd, &mine) == 0
            && ::fstatat(folder, name->constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(mine, byName))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, at, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        at += put;
        left -= put;
    }
    return true;
}

// Truncates the existing file and writes the data into it: its inode, links, owner and mode stay.
bool writeInPlace(int folder, const QByteArray &name, const QByteArray &data,
                  const QString &absolutePath, QString *error)
{
    errno = 0;
    // Non-blocking: should the name have become a named pipe since it was looked at, opening it
    // must not wait for a reader.
    Descriptor file(::openat(folder, name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid())
        return fail(error, absolutePath, plainReason(errno));
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0)
        return fail(error, absolutePath, plainReason(errno));
    if (!S_ISREG(opened.st_mode))
        return fail(error, absolutePath, notRegularFileReason(opened.st_mode));

    errno = 0;
    int failure = 0;
    if (::ftruncate(file.get(), 0) != 0 || !writeAll(file.get(), data)
        || ::fdatasync(file.get()) != 0)
        failure = errno != 0 ? errno : EIO;
    errno = 0;
    if (file.close() != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    if (failure != 0)
        return fail(error, absolutePath, inPlaceFailureReason(plainReason(failure)));
    return true;
}

} // namespace

QString fileToReplace(const QFileInfo &info)
{
    if (!info.isSymLink())
        return info.filePath();
    QFileInfo file = info;
    int depth = 128;
    while (--depth && file.isSymLink())
        file.setFile(file.symLinkTarget());
    return depth > 0 ? file.filePath() : info.filePath();
}

QByteArray temporaryNamePrefix(const QByteArray &targetName)
{
    // "." + name + ".~" + the random ending
    constexpr qsizetype kAdded = 3 + kTemporaryEndingLength;
    if (targetName.size() + kAdded <= NAME_MAX)
        return '.' + targetName + ".~";
    // A name too long for that keeps its start and gets a hash of the whole name, so that two
    // long names with the same start still have temporary names of their own.
    const QByteArray hash = QByteArray::number(nameHash(targetName), 16).rightJustified(8, '0');
    return '.' + startOfName(targetName, NAME_MAX - kAdded - 1 - hash.size()) + '~' + hash + ".~";
}

namespace {

// Where a save writes: the file to replace (a link followed), its folder and its name there.
struct Target
{
    QString absolutePath;   // for messages
    QByteArray folderName;
    QByteArray name;
};

bool resolveTarget(const QString &path, Target *target, QString *error)
{
    const QFileInfo info(path);
    target->absolutePath = info.absoluteFilePath();
    if (info.isDir())
        return fail(error, target->absolutePath, systemReason(EISDIR));

    const QByteArray file = QFile::encodeName(fileToReplace(info));
    if (file.contains('\0'))
        return fail(error, target->absolutePath, nulInNameReason());
    const qsizetype slash = file.lastIndexOf('/');
    target->folderName = slash < 0 ? QByteArrayLiteral(".")
                         : slash == 0 ? QByteArrayLiteral("/")
                                      : file.left(slash);
    target->name = file.mid(slash + 1);
    return true;
}

// How the steps that concern the folder as a whole are taken: removing the left-over temporary
// files of a target (given their name's start), and syncing the folder after the rename (0, or
// the errno of the failure).
struct FolderSteps
{
    std::function<void(const QByteArray &prefix)> removeStaleTemporaries;
    std::function<int()> syncAfterRename;
};

// The save of `data` as `target.name` in the open `folder`, from the checks of the existing
// file to the folder's sync.
bool writeInFolder(int folder, const Target &target, const QByteArray &data, QString *error,
                   const std::function<void()> &beforeReplace, const FolderSteps &steps)
{
    const QString &absolutePath = target.absolutePath;
    const QByteArray &name = target.name;

    // Only a regular file is replaced: a folder, pipe, socket or device stays as it is. A file
    // this user may not write is refused before anything is made, in the system's words.
    struct stat existing;
    const bool exists = ::fstatat(folder, name.constData(), &existing, 0) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return fail(error, absolutePath, notRegularFileReason(existing.st_mode));
    errno = 0;
    if (exists && ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(error, absolutePath, plainReason(errno));

    const QByteArray prefix = temporaryNamePrefix(name);
    steps.removeStaleTemporaries(prefix);

    // A new file would take the name from the target's other hard links.
    if (exists && existing.st_nlink > 1)
        return writeInPlace(folder, name, data, absolutePath, error);

    // The new content goes to a temporary file beside the one it replaces, written and synced to
    // the disk, then renamed over it: until the rename the old file is whole, after it the new
    // one is. Any failure on the way removes the temporary file and leaves the old one as it was.
    QByteArray temporary;
    errno = 0;
    Descriptor file(createTemporary(folder, prefix, exists, &temporary));
    if (!file.isValid()) {
        // A folder that takes no new file still lets the user write the file itself.
        if (exists && (errno == EACCES || errno == EPERM))
            return writeInPlace(folder, name, data, absolutePath, error);
        return fail(error, absolutePath, plainReason(errno));
    }
    auto discard = [&](int e) {
        file.close();
        ::unlinkat(folder, temporary.constData(), 0);
        return fail(error, absolutePath, plainReason(e));
    };
    errno = 0;
    if (exists && ::fchmod(file.get(), existing.st_mode & 0777) != 0)
        return discard(errno);
    errno = 0;
    if (!writeAll(file.get(), data))
        return discard(errno);
    errno = 0;
    if (::fdatasync(file.get()) != 0)
        return discard(errno);
    if (beforeReplace)
        beforeReplace();
    // The file stays open (and locked) until it has replaced the target.
    errno = 0;
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        const int failure = errno;
        // A sticky folder lets the user make files but not replace someone else's file, which
        // the user may still write.
        if (!exists || (failure != EPERM && failure != EACCES))
            return discard(failure);
        file.close();
        ::unlinkat(folder, temporary.constData(), 0);
        return writeInPlace(folder, name, data, absolutePath, error);
    }
    file.close();
    const int syncFailure = steps.syncAfterRename();
    if (syncFailure != 0)
        return fail(error, absolutePath, plainReason(syncFailure));
    return true;
}

// The rename lasts through a crash once the folder is synced. A file system that cannot sync a
// folder (EINVAL) keeps it its own way.
int syncFolder(int folder)
{
    errno = 0;
    if (::fsync(folder) != 0 && errno != EINVAL)
        return errno != 0 ? errno : EIO;
    return 0;
}

// The names in the folder that may be temporary files of some save: hidden, ending in ".~" and
// a random ending.
QList<QByteArray> temporaryLookingNames(int folder)
{
    QList<QByteArray> found;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return found;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return found;
    }
    constexpr qsizetype kEnding = 2 + kTemporaryEndingLength;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') && name.size() > kEnding
            && name.at(name.size() - kEnding) == '.' && name.at(name.size() - kEnding + 1) == '~')
            found.append(name);
    }
    ::closedir(entries);
    return found;
}

// The temporary files of the target whose hidden name starts with `prefix` that earlier saves
// left behind, removed where the folder lets this user (a folder that does not is left alone).
void removeStaleTemporaries(int folder, const QByteArray &prefix)
{
    for (const QByteArray &name : temporaryLookingNames(folder)) {
        if (isTemporaryName(name.constData(), prefix))
            removeIfStale(folder, name);
    }
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error,
                         const std::function<void()> &beforeReplace)
{
    Target target;
    if (!resolveTarget(path, &target, error))
        return false;
    // The folder is opened once; the folder's name may change while the save runs, and every
    // step after this stays in the folder opened here.
    errno = 0;
    const Descriptor folder(::open(target.folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return fail(error, target.absolutePath, plainReason(errno));
    const FolderSteps steps{
        [&](const QByteArray &prefix) { removeStaleTemporaries(folder.get(), prefix); },
        [&] { return syncFolder(folder.get()); }};
    return writeInFolder(folder.get(), target, data, error, beforeReplace, steps);
}

// A folder of a batch: opened once, its left-over temporary files listed once, and its syncs
// shared. A write takes a ticket when its rename is done; a sync covers every ticket taken
// before it started, so a write whose ticket a sync has covered is done, and otherwise waits
// for the sync under way or starts the next one itself.
struct BatchFileWriter::Folder
{
    explicit Folder(int fd)
        : descriptor(fd)
    {
    }

    Descriptor descriptor;
    QList<QByteArray> leftOvers;   // temporary-looking names found when it was opened
    std::mutex mutex;
    std::condition_variable synced;
    quint64 renames = 0;           // tickets taken
    quint64 covered = 0;           // tickets that the last finished sync covered
    int lastFailure = 0;           // its errno, 0 when it succeeded
    bool syncing = false;

    void removeStaleTemporaries(const QByteArray &prefix)
    {
        QList<QByteArray> mine;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (qsizetype i = leftOvers.size() - 1; i >= 0; --i) {
                if (isTemporaryName(leftOvers.at(i).constData(), prefix))
                    mine.append(leftOvers.takeAt(i));
            }
        }
        for (const QByteArray &name : mine)
            removeIfStale(descriptor.get(), name);
    }

    int syncAfterRename()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const quint64 ticket = ++renames;
        while (covered < ticket) {
            if (syncing) {
                synced.wait(lock);
                continue;
            }
            syncing = true;
            const quint64 upTo = renames;
            lock.unlock();
            const int failure = syncFolder(descriptor.get());
            lock.lock();
            syncing = false;
            covered = upTo;
            lastFailure = failure;
            synced.notify_all();
        }
        // The last sync, whoever ran it, began after this rename.
        return lastFailure;
    }
};

BatchFileWriter::BatchFileWriter() = default;
BatchFileWriter::~BatchFileWriter() = default;

std::shared_ptr<BatchFileWriter::Folder> BatchFileWriter::folder(const QByteArray &name, int *failure)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mFolders.find(name);
    if (found != mFolders.end())
        return found->second;
    errno = 0;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *failure = errno;
        return nullptr;
    }
    // Folders no write uses are let go when many are open, so that a batch over many folders
    // keeps few descriptors.
    if (mFolders.size() >= kOpenFolders) {
        for (auto it = mFolders.begin(); it != mFolders.end();)
            it = it->second.use_count() == 1 ? mFolders.erase(it) : std::next(it);
    }
    auto opened = std::make_shared<Folder>(fd);
    opened->leftOvers = temporaryLookingNames(fd);
    mFolders.emplace(name, opened);
    return opened;
}

bool BatchFileWriter::write(const QString &path, const QByteArray &data, QString *error)
{
    Target target;
    if (!resolveTarget(path, &target, error))
        return false;
    int failure = 0;
    const std::shared_ptr<Folder> in = folder(target.folderName, &failure);
    if (!in)
        return fail(error, target.absolutePath, plainReason(failure));
    const FolderSteps steps{
        [&](const QByteArray &prefix) { in->removeStaleTemporaries(prefix); },
        [&] { return in->syncAfterRename(); }};
    return writeInFolder(in->descriptor.get(), target, data, error, {}, steps);
}

} // namespace quadrivo
