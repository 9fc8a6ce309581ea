#include "core/savefile.h"

#include "core/messages.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace quadrivo {

namespace {

// Qt reports some failures without the system's text (a short write leaves "Unknown error").
// Prefer the errno seen right after the failing call then.
QString plainReason(const QString &qtReason, int savedErrno)
{
    const bool meaningful = !qtReason.isEmpty() && qtReason != QLatin1String("Unknown error");
    if (meaningful)
        return qtReason;
    if (savedErrno != 0)
        return qt_error_string(savedErrno);
    return qtReason.isEmpty() ? qt_error_string(EIO) : qtReason;
}

bool fail(QString *error, const QString &absolutePath, const QString &reason)
{
    if (error)
        *error = cannotCreateFileMessage(absolutePath, reason);
    return false;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();

    // Qt's own wording for these two ("Filename refers to a directory", "Existing file ... is
    // not writable") is replaced by the system's.
    if (info.isDir())
        return fail(error, absolutePath, qt_error_string(EISDIR));
    if (info.exists() && !info.isWritable())
        return fail(error, absolutePath, qt_error_string(EACCES));

    QSaveFile file(path);
    file.setDirectWriteFallback(false);

    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int e = errno;
        return fail(error, absolutePath, plainReason(file.errorString(), e));
    }

    // Any failure below: the temporary file is thrown away, the old file is not touched.
    auto abandon = [&](int e) {
        const QString reason = plainReason(file.errorString(), e);
        file.cancelWriting();
        file.commit();   // with writing cancelled this only removes the temporary file
        return fail(error, absolutePath, reason);
    };

    errno = 0;
    const qint64 written = file.write(data);
    if (written != qint64(data.size()))
        return abandon(errno);

    // QSaveFile::commit() does not fail when flushing its write buffer fails (the truncated
    // temporary file would replace the old one), so the buffer is flushed and checked here.
    errno = 0;
    if (!file.flush())
        return abandon(errno);

    errno = 0;
    if (!file.commit()) {
        const int e = errno;
        return fail(error, absolutePath, plainReason(file.errorString(), e));
    }
    return true;
}

} // namespace quadrivo
