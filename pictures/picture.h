#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "pictures/picturekind.h"

namespace quadrivo {

class PictureCache;

// A picture loaded from a file. A null image is the empty picture (a zero-byte file).
struct Picture
{
    QImage image;
    bool isEmpty() const { return image.isNull(); }
};

// How a loaded picture is going to be shown, which decides what of it is kept:
//  - Whole: all of it (the default; used where the picture itself is the point, such as tests
//    and tools that inspect a file).
//  - Natural: at its natural size from the top-left corner; only the top-left `size` pixels are
//    kept. Cells, the export and the about box use the 512 by 384 canvas: nothing they show can
//    lie outside it.
//  - Stretched: scaled to `size` (ignoring the aspect ratio, smoothly, as a stretched image control
//    scales it); only the scaled result is kept and it is painted 1:1. A bitmap more than twice
//    that size both ways is shrunk while it is decoded (decodeBitmapPixelsShrunk(), bmpdecoder.h),
//    any other picture is decoded and then scaled with Qt's smooth scaling.
struct PictureShow
{
    enum Mode { Whole, Natural, Stretched };
    Mode mode = Whole;
    QSize size;

    static PictureShow natural(QSize keep) { return PictureShow{Natural, keep}; }
    static PictureShow stretched(QSize to) { return PictureShow{Stretched, to}; }
    // The 512 by 384 canvas: what any picture shown at its natural size can show at most.
    static PictureShow onCanvas();

    friend bool operator==(const PictureShow &a, const PictureShow &b)
    {
        return a.mode == b.mode && a.size == b.size;
    }
};

// Loads a picture, the kind chosen by the file's extension regardless of case (pictureKind(),
// picturekind.h): "bmp" as a bitmap (never sniffed from the content), "ico" as an icon,
// "emf"/"wmf" as metafiles (metafile.h).
// Throws PlatformError with the messages the user sees:
//   "Unknown picture file extension (.%s)", "Cannot open file "%s". %s",
//   "Bitmap image is not valid", "Icon image is not valid", "Metafile image is not valid".
// A path without a folder is read from the current folder.
//
// The native form opens exactly the given bytes (a layout line, which need not be UTF-8); the
// path is decoded only to be shown in messages. A name holding a NUL byte is refused with
// "Cannot open file". The file is opened as filereader.h describes (regular files only, never
// blocking); icons and metafiles are read whole (at most kWholePictureLimit bytes), bitmaps on
// demand from the open file. With a cache, a file that is exactly the one decoded before for the
// same show (cache key: picturecache.h) gives back the same image without decoding again.
Picture loadPicture(const QByteArray &nativePath, const PictureShow &show = PictureShow(),
                    PictureCache *cache = nullptr);
Picture loadPicture(const QString &path, const PictureShow &show = PictureShow(),
                    PictureCache *cache = nullptr);

} // namespace quadrivo
