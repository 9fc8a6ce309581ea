#include "core/savefile.h"

#include "core/filereader.h"
#include "core/messages.h"
#include "core/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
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

// The file a save replaces: a symbolic link is followed (up to 128 links, as Qt's QSaveFile
// does) to the file it names, even one that does not exist yet, and the link itself stays.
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

// The temporary files of the target whose hidden name starts with `prefix` that earlier saves
// left behind, removed where the folder lets this user (a folder that does not is left alone).
void removeStaleTemporaries(int folder, const QByteArray &prefix)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    QList<QByteArray> found;
    while (const dirent *entry = ::readdir(entries)) {
        if (isTemporaryName(entry->d_name, prefix))
            found.append(QByteArray(entry->d_name));
    }
    ::closedir(entries);
    for (const QByteArray &name : found)
        removeIfStale(folder, name);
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

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error,
                         const std::function<void()> &beforeReplace)
{
    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();
    if (info.isDir())
        return fail(error, absolutePath, systemReason(EISDIR));

    const QByteArray target = QFile::encodeName(fileToReplace(info));
    if (target.contains('\0'))
        return fail(error, absolutePath, nulInNameReason());
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folderName = slash < 0 ? QByteArrayLiteral(".")
                                  : slash == 0 ? QByteArrayLiteral("/")
                                               : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    // The folder is opened once; the folder's name may change while the save runs, and every
    // step after this stays in the folder opened here.
    errno = 0;
    const Descriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return fail(error, absolutePath, plainReason(errno));

    // Only a regular file is replaced: a folder, pipe, socket or device stays as it is. A file
    // this user may not write is refused before anything is made, in the system's words.
    struct stat existing;
    const bool exists = ::fstatat(folder.get(), name.constData(), &existing, 0) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return fail(error, absolutePath, notRegularFileReason(existing.st_mode));
    errno = 0;
    if (exists && ::faccessat(folder.get(), name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(error, absolutePath, plainReason(errno));

    const QByteArray prefix = temporaryNamePrefix(name);
    removeStaleTemporaries(folder.get(), prefix);

    // A new file would take the name from the target's other hard links.
    if (exists && existing.st_nlink > 1)
        return writeInPlace(folder.get(), name, data, absolutePath, error);

    // The new content goes to a temporary file beside the one it replaces, written and synced to
    // the disk, then renamed over it: until the rename the old file is whole, after it the new
    // one is. Any failure on the way removes the temporary file and leaves the old one as it was.
    QByteArray temporary;
    errno = 0;
    Descriptor file(createTemporary(folder.get(), prefix, exists, &temporary));
    if (!file.isValid()) {
        // A folder that takes no new file still lets the user write the file itself.
        if (exists && (errno == EACCES || errno == EPERM))
            return writeInPlace(folder.get(), name, data, absolutePath, error);
        return fail(error, absolutePath, plainReason(errno));
    }
    auto discard = [&](int e) {
        file.close();
        ::unlinkat(folder.get(), temporary.constData(), 0);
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
    if (::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        const int failure = errno;
        // A sticky folder lets the user make files but not replace someone else's file, which
        // the user may still write.
        if (!exists || (failure != EPERM && failure != EACCES))
            return discard(failure);
        file.close();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return writeInPlace(folder.get(), name, data, absolutePath, error);
    }
    file.close();
    // The rename lasts through a crash once the folder is synced. A file system that cannot sync
    // a folder (EINVAL) keeps it its own way.
    errno = 0;
    if (::fsync(folder.get()) != 0 && errno != EINVAL)
        return fail(error, absolutePath, plainReason(errno));
    return true;
}

} // namespace quadrivo
