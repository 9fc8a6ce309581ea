#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace quadrivo {

// Every file the program reads comes from someone else and may be anything: a named pipe, a
// device, a socket, a folder, a file of many gigabytes. Files are opened by the exact bytes of
// their name with O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY (so opening never waits and never
// takes a terminal), what was opened is fstat()ed (not the name, which may change in between),
// and only regular files are accepted. A whole-file read is capped:
//   kLayoutFileLimit   64 MiB  a layout file (24 short lines; 64 MiB is far beyond any real one
//                              and still small enough to hold and split at once)
//   kWholePictureLimit 64 MiB  an icon or metafile, which are read whole before decoding
// Bitmaps are not read whole: their bytes are read on demand from the open file.
// Failures read "Cannot open file "<path>". <reason>", the path decoded for display only, the
// reason the system's text where there is an errno ("Is a directory", "File too large"), in the
// program's language (core/reasons.h).
inline constexpr qint64 kLayoutFileLimit = qint64(64) * 1024 * 1024;
inline constexpr qint64 kWholePictureLimit = qint64(64) * 1024 * 1024;

// The reason given for a file that is not a regular file (pipe, device, socket, ...).
QString notRegularFileReason(mode_t mode);
// The reason given for a name that holds a NUL byte, which the system would cut short.
QString nulInNameReason();

// A regular file opened for reading. Move-only; closes its descriptor when destroyed.
class OpenFile
{
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(OpenFile &&other) noexcept;
    OpenFile &operator=(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    // Opens `nativePath` as above. On failure returns false and sets *error.
    bool open(const QByteArray &nativePath, QString *error);

    bool isOpen() const { return mFd >= 0; }
    int descriptor() const { return mFd; }
    // What fstat() said of the descriptor right after opening.
    const struct stat &info() const { return mInfo; }
    qint64 size() const { return qint64(mInfo.st_size); }

    // Reads exactly `length` bytes at `offset` (pread, retried on EINTR and short reads);
    // false when the file has fewer bytes there or the read fails.
    bool readAt(qint64 offset, char *into, qint64 length) const;
    // Reads the file from its start to its end, at most `limit` bytes. A file larger than the
    // limit (when opened, or grown since) fails with "File too large".
    bool readAll(qint64 limit, QByteArray *data, QString *error) const;

    const QByteArray &nativePath() const { return mPath; }
    // The file as it was opened: what fstat() said of its identity and last change (device,
    // inode, size, modification and status-change times), then its path's bytes. A file changed,
    // replaced, or removed and made again since has another key.
    QByteArray versionKey() const;

private:
    void close();

    int mFd = -1;
    struct stat mInfo {};
    QByteArray mPath;
};

// Opens and reads a whole regular file of at most `limit` bytes; see above.
bool readWholeFile(const QByteArray &nativePath, qint64 limit, QByteArray *data, QString *error);

} // namespace quadrivo
