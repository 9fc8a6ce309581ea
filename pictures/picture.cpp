#include "pictures/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "pictures/filebytes.h"
#include "pictures/metafileprocess.h"
#include "pictures/picturecache.h"
#include "pictures/pixelimage.h"
#include "pictures/error.h"

namespace quadrivo {

namespace {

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

// What of a decoded picture is kept for the way it is shown.
QImage fitted(const QImage &image, const PictureShow &show)
{
    if (image.isNull() || !show.size.isValid())
        return image;
    switch (show.mode) {
    case PictureShow::Whole:
        break;
    case PictureShow::Natural:
        if (image.width() > show.size.width() || image.height() > show.size.height())
            return image.copy(0, 0, std::min(image.width(), show.size.width()),
                              std::min(image.height(), show.size.height()));
        break;
    case PictureShow::Stretched:
        if (image.size() != show.size && !show.size.isEmpty())
            return image.scaled(show.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        break;
    }
    return image;
}

} // namespace

PictureShow PictureShow::onCanvas()
{
    return natural(QSize(kGridWidth, kGridHeight));
}

Picture loadPicture(const QByteArray &nativePath, const PictureShow &show, PictureCache *cache)
{
    const PictureKind kind = pictureKind(nativePath);
    if (kind == PictureKind::Unknown)   // the name decoded for the message only
        raise(unknownPictureExtensionMessage(QFile::decodeName(pictureExtension(nativePath))));

    OpenFile file;
    QString error;
    check(file.open(nativePath, &error), error);
    if (file.size() == 0)
        return Picture();

    QByteArray key;
    if (cache) {
        key = PictureCache::keyOf(file, show);
        Picture shared;
        if (cache->find(key, &shared))
            return shared;
    }
    auto remember = [&](const QImage &image) {
        const Picture picture{fitted(image, show)};
        if (cache)
            cache->insert(key, picture);
        return picture;
    };

    const QSize keep = show.mode == PictureShow::Natural ? show.size : QSize();
    if (kind == PictureKind::Bitmap) {
        // A large bitmap shown stretched is shrunk while it is decoded; fitted() scales the rest.
        const FileBitmapBytes bytes(file);
        if (show.mode == PictureShow::Stretched && !show.size.isEmpty())
            return remember(decodeBitmapShrunk(bytes, show.size));
        return remember(decodeBitmap(bytes, keep));
    }

    // Icons and metafiles are read whole; like bitmaps they keep only what is shown, and are
    // shared through the cache. A metafile is drawn by the renderer program, which sends back no
    // more than the corner shown (the whole picture when it is scaled).
    QByteArray data;
    check(file.readAll(kWholePictureLimit, &data, &error), error);
    if (data.isEmpty())
        return Picture();
    if (kind == PictureKind::Icon)
        return remember(drawable(decodeIcon(data)));
    return remember(renderMetafileApart(
        data, pictureExtension(nativePath).compare("emf", Qt::CaseInsensitive) == 0, keep));
}

Picture loadPicture(const QString &path, const PictureShow &show, PictureCache *cache)
{
    return loadPicture(LayoutText::pathBytes(path), show, cache);
}

} // namespace quadrivo
