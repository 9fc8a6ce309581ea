#include "core/bitmaplayout.h"

#include <QFile>

#include <deque>
#include <vector>

#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"

namespace quadrivo {

QString pictureExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QString();
    return path.mid(dot + 1);
}

QByteArray pictureExtension(const QByteArray &nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    const qsizetype dot = nativePath.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return QByteArray();
    return nativePath.mid(dot + 1);
}

PictureKind pictureKind(const QByteArray &nativePath)
{
    const QString lower = QFile::decodeName(pictureExtension(nativePath)).toLower();
    if (lower == QLatin1String("bmp"))
        return PictureKind::Bitmap;
    if (lower == QLatin1String("ico"))
        return PictureKind::Icon;
    if (lower == QLatin1String("emf") || lower == QLatin1String("wmf"))
        return PictureKind::Metafile;
    return PictureKind::Unknown;
}

bool namesIconsOrMetafiles(const LayoutText &text)
{
    for (int k = 1; k <= kCellCount && cellInfo(k).addressLine <= text.lineCount(); ++k) {
        const PictureKind kind = pictureKind(text.address(k));
        if (kind == PictureKind::Icon || kind == PictureKind::Metafile)
            return true;
    }
    return false;
}

qint64 FileBitmapBytes::size() const
{
    return mFile.size();
}

bool FileBitmapBytes::read(qint64 offset, char *into, qint64 length) const
{
    return mFile.readAt(offset, into, length);
}

namespace {

// Loads the cells' bitmaps, keeping what can show on the canvas. Twelve cells often name one
// file: each load still opens and fstat()s the file, and a file that is exactly the one loaded
// before is not decoded again (the rule of the picture cache, picturecache.h).
class CellBitmaps
{
public:
    // The cell's picture, null for an empty file; nullptr with *error set on failure.
    const Pixels *load(const QByteArray &nativePath, QString *error)
    {
        if (pictureKind(nativePath) != PictureKind::Bitmap) {
            *error = unknownPictureExtensionMessage(
                QFile::decodeName(pictureExtension(nativePath)));
            return nullptr;
        }
        OpenFile file;
        if (!file.open(nativePath, error))
            return nullptr;
        const QByteArray key = file.versionKey();
        for (const Loaded &l : mLoaded)
            if (l.key == key)
                return &l.pixels;
        Loaded loaded{key, Pixels()};
        if (file.size() > 0
            && !decodeBitmapPixels(FileBitmapBytes(file), QSize(kGridWidth, kGridHeight),
                                   &loaded.pixels, error))
            return nullptr;
        mLoaded.push_back(std::move(loaded));
        return &mLoaded.back().pixels;
    }

private:
    struct Loaded
    {
        QByteArray key;   // OpenFile::versionKey()
        Pixels pixels;
    };
    std::deque<Loaded> mLoaded;   // a deque: what load() handed out stays where it is
};

} // namespace

bool composeBitmapLayout(const LayoutText &text, Pixels *canvas, int *failedCell, QString *error)
{
    CellBitmaps bitmaps;
    std::vector<PlacedPicture> cells;
    cells.reserve(kCellCount);
    for (int k = 1; k <= kCellCount; ++k) {
        const Pixels *picture = bitmaps.load(text.address(k), error);
        if (!picture) {
            if (failedCell)
                *failedCell = k;
            return false;
        }
        const CellInfo cell = cellInfo(k);
        cells.push_back({picture->view(), cell.x, cell.y});
    }
    *canvas = newWorkCanvasPixels();
    drawPictures(canvas->view(), cells);
    return true;
}

QList<LayoutFinding> checkBitmapLayout(const LayoutText &text)
{
    CellBitmaps bitmaps;
    return checkLayoutAndPictures(text, [&](int k) {
        QString error;
        return bitmaps.load(text.address(k), &error) ? QString() : error;
    });
}

} // namespace quadrivo
