/*
 * Turns a picture file into a QImage, with the decoder picked from the file name's extension
 * alone. loadPicture() settles the kind first, then reads the whole file into memory and passes
 * the bytes to the bitmap, icon or metafile decoder. Failures in this code leave through raise(),
 * so a returned empty picture stands for a file without bytes and not for an error.
 */
#include "platform/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "platform/bmpdecoder.h"
#include "platform/error.h"
#include "platform/metafile.h"

namespace quadrivo {

namespace {

enum class Kind { Bitmap, Icon, Metafile };

// Reads the whole file with the system calls, so that the reason of a failure is the system's
// own text and a folder is refused like any other file that cannot be read.
QByteArray readWholeFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        raise(cannotOpenFileMessage(path, qt_error_string(errno)));

    // The error number comes in as an argument because close() may change errno before the message
    // is built.
    auto fail = [&](int error) {
        ::close(fd);
        raise(cannotOpenFileMessage(path, qt_error_string(error)));
    };

    struct stat info;
    if (::fstat(fd, &info) != 0)
        fail(errno);
    // open() with O_RDONLY succeeds on a folder, so it has to be refused here, with the system's
    // text for EISDIR.
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);

    QByteArray data;
    // The size only saves reallocations. The loop below reads until read() returns 0, so a file
    // that grows meanwhile, or a pipe with no known size, is still read to its end.
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        data.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            break;
        data.append(chunk, qsizetype(n));
    }
    ::close(fd);
    return data;
}

QImage displayable(const QImage &image)
{
    // Alpha is kept, premultiplied, only where the image has a channel for it; both results use 32
    // bits per pixel.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage decodeIcon(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // With detection off, the "ico" handler is the only one tried, whatever the content looks
    // like.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        raise(QStringLiteral("Icon image is not valid"));
    return image;
}

} // namespace

QString pictureExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "a.d/file" has no extension, while
    // "a.d/file.tar.gz" gives "gz".
    if (dot < 0 || dot < slash)
        return QString();
    return path.mid(dot + 1);
}

Picture loadPicture(const QString &path)
{
    const QString extension = pictureExtension(path);
    const QString lower = extension.toLower();
    Kind kind;
    if (lower == QLatin1String("bmp"))
        kind = Kind::Bitmap;
    else if (lower == QLatin1String("ico"))
        kind = Kind::Icon;
    else if (lower == QLatin1String("emf") || lower == QLatin1String("wmf"))
        kind = Kind::Metafile;
    else
        raise(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    const QByteArray data = readWholeFile(path);
    if (data.isEmpty())
        return Picture();

    switch (kind) {
    case Kind::Bitmap:
        return Picture{decodeBitmap(MemoryBitmapBytes(data))};
    case Kind::Icon:
        return Picture{displayable(decodeIcon(data))};
    case Kind::Metafile:
        // EMF and WMF share one renderer; the flag tells it which of the two the bytes are.
        return Picture{renderMetafile(data, lower == QLatin1String("emf"))};
    }
    return Picture();
}

} // namespace quadrivo
