#include "platform/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "platform/error.h"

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

    auto fail = [&](int error) {
        ::close(fd);
        raise(cannotOpenFileMessage(path, qt_error_string(error)));
    };

    struct stat info;
    if (::fstat(fd, &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);

    QByteArray data;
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

quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// The checks Qt's decoder leaves out: it accepts a file whose pixel rows stop early and fills
// the rest of the picture with whatever the memory held.
bool bitmapHeaderIsSound(const QByteArray &data)
{
    constexpr qsizetype fileHeaderSize = 14;
    if (data.size() < fileHeaderSize + 4 || data.at(0) != 'B' || data.at(1) != 'M')
        return false;

    const qint64 pixelOffset = le32(data, 10);
    const qint64 infoSize = le32(data, fileHeaderSize);
    if (infoSize < 12 || data.size() < fileHeaderSize + infoSize)
        return false;

    const qsizetype info = fileHeaderSize;
    qint64 width, height, bitsPerPixel, compression = 0, coloursUsed = 0;
    qint64 paletteEntrySize = 4;
    if (infoSize == 12) {
        // The old core header: 16-bit sizes, 3-byte palette entries.
        width = le16(data, info + 4);
        height = le16(data, info + 6);
        bitsPerPixel = le16(data, info + 10);
        paletteEntrySize = 3;
    } else {
        if (infoSize < 40)
            return false;
        width = qint32(le32(data, info + 4));
        height = qint32(le32(data, info + 8));
        bitsPerPixel = le16(data, info + 14);
        compression = le32(data, info + 16);
        coloursUsed = le32(data, info + 32);
    }
    if (width <= 0 || height == 0)
        return false;

    constexpr qint64 BI_RGB = 0, BI_BITFIELDS = 3;
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        return true;   // run-length data is checked by the decoder as it goes

    qint64 headersEnd = fileHeaderSize + infoSize;
    if (compression == BI_BITFIELDS && infoSize == 40)
        headersEnd += 12;   // the three colour masks follow the short header
    if (bitsPerPixel <= 8) {
        const qint64 colours = coloursUsed > 0 ? coloursUsed : (qint64(1) << bitsPerPixel);
        headersEnd += colours * paletteEntrySize;
    }
    // The decoder starts at the offset, or right after the headers when the offset points
    // inside them.
    const qint64 pixelStart = std::max(pixelOffset, headersEnd);
    const qint64 rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    const qint64 rows = height < 0 ? -height : height;
    return pixelStart + rowBytes * rows <= data.size();
}

QImage displayable(const QImage &image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage decodeBitmap(const QByteArray &data)
{
    QImage image;
    if (!bitmapHeaderIsSound(data) || !image.loadFromData(data, "BMP") || image.isNull())
        raise(QStringLiteral("Bitmap image is not valid"));
    return image;
}

QImage decodeIcon(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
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
        return Picture{displayable(decodeBitmap(data))};
    case Kind::Icon:
        return Picture{displayable(decodeIcon(data))};
    case Kind::Metafile:
        break;
    }
    raise(QStringLiteral("Metafile pictures (.%1) cannot be shown on this system").arg(extension));
}

} // namespace quadrivo
