#pragma once

#include <QImage>
#include <QString>

namespace quadrivo {

// A picture loaded from a file. A null image is the empty picture (a zero-byte file).
struct Picture
{
    QImage image;
    bool isEmpty() const { return image.isNull(); }
};

// The extension after the last "." of the file name, as written; empty when there is none.
QString pictureExtension(const QString &path);

// Loads a picture, the kind chosen by the file's extension regardless of case: "bmp" as a bitmap
// (never sniffed from the content), "ico" as an icon, "emf"/"wmf" as metafiles (metafile.h).
// Throws PlatformError with the messages the user sees:
//   "Unknown picture file extension (.%s)", "Cannot open file "%s". %s",
//   "Bitmap image is not valid", "Icon image is not valid", "Metafile image is not valid".
// A path without a folder is read from the current folder.
Picture loadPicture(const QString &path);

} // namespace quadrivo
