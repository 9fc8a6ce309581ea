#include "core/savefile.h"

#include "core/messages.h"
#include "core/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quadrivo {

namespace {

// The reason of a failure, decided by error codes and never by Qt's text (which is translated:
// under the Portuguese translation a short write reads "Erro desconhecido", and Qt reports some
// failures with no system text at all). The errno seen right after the failing call is the
// system's own account; a failure that left none is an input/output error.
QString plainReason(int savedErrno)
{
    return systemReason(savedErrno != 0 ? savedErrno : EIO);
}

bool fail(QString *error, const QString &absolutePath, const QString &reason)
{
    if (error)
        *error = cannotCreateFileMessage(absolutePath, reason);
    return false;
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

// A new file beside `target`, a hidden one named after it with a random ending (so that a file
// left by a crash in the middle of a save does not show among the user's files), opened for
// writing. Made with mode 0666 less the umask, as any new file; 0600 when it is to take an
// existing file's mode, so that no one else can open it in between. -1 with errno set when it
// cannot be made.
int createTemporaryBeside(const QByteArray &target, bool privateMode, QByteArray *name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray hidden = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".~";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = hidden;
        for (int i = 0; i < 8; ++i)
            name->append(digits[QRandomGenerator::global()->bounded(36)]);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              privateMode ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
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

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();

    // A folder, and a file this user may not write, are refused before anything is made, in the
    // system's words.
    if (info.isDir())
        return fail(error, absolutePath, systemReason(EISDIR));
    if (info.exists() && !info.isWritable())
        return fail(error, absolutePath, systemReason(EACCES));

    // The new content goes to a temporary file beside the one it replaces, written and synced to
    // the disk, then renamed over it: until the rename the old file is whole, after it the new
    // one is. Any failure on the way removes the temporary file and leaves the old one as it was.
    const QByteArray target = QFile::encodeName(fileToReplace(info));
    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;

    QByteArray temporary;
    errno = 0;
    const int fd = createTemporaryBeside(target, exists, &temporary);
    if (fd < 0)
        return fail(error, absolutePath, plainReason(errno));

    // The temporary file removed, with the reason of the failure that gave it up.
    auto discard = [&](int e) {
        ::unlink(temporary.constData());
        return fail(error, absolutePath, plainReason(e));
    };
    auto abandon = [&](int e) {
        ::close(fd);
        return discard(e);
    };
    errno = 0;
    if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0)
        return abandon(errno);
    errno = 0;
    if (!writeAll(fd, data))
        return abandon(errno);
    errno = 0;
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    errno = 0;
    if (::close(fd) != 0)
        return discard(errno);
    errno = 0;
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(errno);
    return true;
}

} // namespace quadrivo
