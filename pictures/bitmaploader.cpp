/*
 * Gives each cell a view of its bitmap's pixels, decoding a file only when no earlier load has the
 * same version key. Decoded pictures stay in the loader, so the views rely on it staying alive.
 */
#include "pictures/bitmaploader.h"

#include <QFile>
#include <QSize>

#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "pictures/filebytes.h"
#include "pictures/picturekind.h"

namespace quadrivo {

bool BitmapCellLoader::load(const LayoutText &text, int k, ConstPixelView *pixels, QString *error)
{
    const QByteArray nativePath = text.address(k);
    if (pictureKind(nativePath) != PictureKind::Bitmap) {
        *error = unknownPictureExtensionMessage(QFile::decodeName(pictureExtension(nativePath)));
        return false;
    }
    OpenFile file;
    if (!file.open(nativePath, error))
        return false;
    const QByteArray key = file.versionKey();
    for (const Loaded &l : mLoaded) {
        if (l.key == key) {
            *pixels = l.pixels.view();
            return true;
        }
    }
    Loaded loaded{key, Pixels()};
    // An empty file succeeds with null pixels, and that result is kept too. A failed decode is not
    // kept, so the next load tries again.
    if (file.size() > 0
        && !decodeBitmapPixels(FileBitmapBytes(file), QSize(kGridWidth, kGridHeight),
                               &loaded.pixels, error))
        return false;
    mLoaded.push_back(std::move(loaded));
    *pixels = mLoaded.back().pixels.view();
    return true;
}

} // namespace quadrivo
