#include "core/savefile.h"

#include "core/messages.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace quadrivo {

namespace {

// The reason of a failure, decided by error codes and never by Qt's text (which is translated:
// under the Portuguese translation a short write reads "Erro desconhecido", and Qt reports some
// failures with no system text at all). The errno seen right after the failing call is the
// system's own account; a failure that left none is an input/output error.
QString plainReason(int savedErrno)
{
    return qt_error_string(savedErrno != 0 ? savedErrno : EIO);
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
        return fail(error, absolutePath, plainReason(e));
    }

    // Any failure below: the temporary file is thrown away, the old file is not touched.
    auto abandon = [&](int e) {
        const QString reason = plainReason(e);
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
        return fail(error, absolutePath, plainReason(e));
    }
    return true;
}

} // namespace quadrivo
