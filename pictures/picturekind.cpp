/*
 * Sorts picture paths by the bytes after the last dot of the file name, and looks through a
 * layout's address lines for kinds other than bitmaps.
 */
#include "pictures/picturekind.h"

#include <QFile>
#include <QString>

#include "core/layouttext.h"

namespace quadrivo {

QByteArray pictureExtension(const QByteArray &nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    const qsizetype dot = nativePath.lastIndexOf('.');
    // A dot before the last slash belongs to a folder: "a.d/file" has its dot at 1 and its slash
    // at 3, so the extension is empty.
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
    // Stops at the first cell whose address line lies past the end of the text, so address() is
    // not asked for it.
    for (int k = 1; k <= kCellCount && cellInfo(k).addressLine <= text.lineCount(); ++k) {
        const PictureKind kind = pictureKind(text.address(k));
        if (kind == PictureKind::Icon || kind == PictureKind::Metafile)
            return true;
    }
    return false;
}

} // namespace quadrivo
