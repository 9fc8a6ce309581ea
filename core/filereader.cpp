/*
 * Opens a path once, makes sure through fstat() that the descriptor is a regular file, and does
 * all reading from that descriptor. readWholeFile() chains open() and readAll(); a caller that
 * wants pieces keeps the OpenFile and uses readAt(). Both readers use pread(), which leaves the
 * file position alone, so one read never affects another. The fstat() result stays as it was at
 * opening, and the size and the version key come from it.
 */
#include "core/filereader.h"

#include "core/messages.h"
#include "core/reasons.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quadrivo {

namespace {

QString displayName(const QByteArray &nativePath)
{
    return QFile::decodeName(nativePath);
}

} // namespace

QString notRegularFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    if (S_ISFIFO(mode))
        return ownReason("Not a regular file (a named pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return ownReason("Not a regular file (a device)");
    if (S_ISSOCK(mode))
        return ownReason("Not a regular file (a socket)");
    return ownReason("Not a regular file");
}

QString nulInNameReason()
{
    return ownReason("The file name holds a NUL byte");
}

OpenFile::~OpenFile()
{
    close();
}

OpenFile::OpenFile(OpenFile &&other) noexcept
    : mFd(other.mFd)
    , mInfo(other.mInfo)
    , mPath(std::move(other.mPath))
{
    // The moved-from object must give up the descriptor, or its destructor would close the one now
    // owned here.
    other.mFd = -1;
}

OpenFile &OpenFile::operator=(OpenFile &&other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        close();
        mFd = other.mFd;
        mInfo = other.mInfo;
        mPath = std::move(other.mPath);
        other.mFd = -1;
    }
    return *this;
}

void OpenFile::close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

bool OpenFile::open(const QByteArray &nativePath, QString *error)
{
    close();
    mPath = nativePath;
    // The reason is built from errno before this runs, so close() cannot overwrite the error being
    // reported.
    auto fail = [&](const QString &reason) {
        close();
        if (error)
            *error = cannotOpenFileMessage(displayName(nativePath), reason);
        return false;
    };

    // The system call takes a C string and would stop at the NUL: "a\0b" would open "a".
    if (nativePath.contains('\0'))
        return fail(nulInNameReason());

    int fd;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(systemReason(errno));
    // Stored before the checks below, so that a failure there also closes the descriptor.
    mFd = fd;

    if (::fstat(mFd, &mInfo) != 0)
        return fail(systemReason(errno));
    if (!S_ISREG(mInfo.st_mode))
        return fail(notRegularFileReason(mInfo.st_mode));
    return true;
}

bool OpenFile::readAt(qint64 offset, char *into, qint64 length) const
{
    if (mFd < 0 || offset < 0 || length < 0)
        return false;
    // pread() may return fewer bytes than asked for, so the target, offset and remaining length
    // advance together until nothing is left.
    while (length > 0) {
        const ssize_t n = ::pread(mFd, into, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the requested length; what was already copied into the
        // buffer stays there.
        if (n <= 0)
            return false;
        into += n;
        offset += n;
        length -= n;
    }
    return true;
}

bool OpenFile::readAll(qint64 limit, QByteArray *data, QString *error) const
{
    auto fail = [&](int code) {
        if (error)
            *error = cannotOpenFileMessage(displayName(mPath), systemReason(code));
        return false;
    };
    if (mFd < 0)
        return fail(EBADF);
    if (size() > limit)
        return fail(EFBIG);

    // Sized by fstat, but read to the real end: the file may have changed since.
    QByteArray bytes(size(), Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        // A full buffer does not prove the end of the file, so it grows and reads on until pread()
        // gives 0. It may reach one byte past the limit: with a limit of 100 and a file of 100
        // bytes it grows to 101, and the next read gives either 0, the end, or 1, which makes 101
        // and fails as too large.
        if (have == bytes.size()) {
            if (have > limit)
                return fail(EFBIG);
            bytes.resize(std::min<qint64>(limit + 1, have + 65536));
        }
        const ssize_t n = ::pread(mFd, bytes.data() + have, size_t(bytes.size() - have), off_t(have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > limit)
        return fail(EFBIG);
    // Drops the part of the buffer that was never filled; *data is touched on success only.
    bytes.resize(have);
    *data = bytes;
    return true;
}

bool readWholeFile(const QByteArray &nativePath, qint64 limit, QByteArray *data, QString *error)
{
    OpenFile file;
    return file.open(nativePath, error) && file.readAll(limit, data, error);
}

QByteArray OpenFile::versionKey() const
{
    QByteArray key;
    key.reserve(mPath.size() + 64);
    {
        // The inner scope ends the stream's use of the array before the path is appended directly.
        // Seven fields of 8 bytes take 56, within the 64 reserved beyond the path.
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quint64(mInfo.st_dev) << quint64(mInfo.st_ino) << qint64(mInfo.st_size)
            << qint64(mInfo.st_mtim.tv_sec) << qint64(mInfo.st_mtim.tv_nsec)
            << qint64(mInfo.st_ctim.tv_sec) << qint64(mInfo.st_ctim.tv_nsec);
    }
    // The path last: the fixed-size fields before it keep two keys from running into each other.
    key.append(mPath);
    return key;
}

} // namespace quadrivo
