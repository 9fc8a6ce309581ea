#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include "core/bmpdecoder.h"
#include "core/layoutcheck.h"
#include "core/pixels.h"

namespace quadrivo {

class LayoutText;
class OpenFile;

// The extension after the last "." of the file name, as written; empty when there is none.
QString pictureExtension(const QString &path);
QByteArray pictureExtension(const QByteArray &nativePath);

// How a picture file is read, chosen by its extension regardless of case and never sniffed from
// the content: "bmp" a bitmap, "ico" an icon, "emf" and "wmf" metafiles; anything else is not a
// picture ("Unknown picture file extension (.%s)"). Bitmaps are read here in the core; icons and
// metafiles need Qt's picture code (platform/picture.h).
enum class PictureKind { Bitmap, Icon, Metafile, Unknown };
PictureKind pictureKind(const QByteArray &nativePath);

// True when an address line the text has names an icon or a metafile: the layout can then be
// composed and checked only by the picture code.
bool namesIconsOrMetafiles(const LayoutText &text);

// A bitmap's bytes read on demand from an open file, so that a decoder that keeps only a corner
// of a picture reads only what it needs.
class FileBitmapBytes : public BitmapBytes
{
public:
    explicit FileBitmapBytes(const OpenFile &file) : mFile(file) {}
    qint64 size() const override;
    bool read(qint64 offset, char *into, qint64 length) const override;

private:
    const OpenFile &mFile;
};

// The layout commands for a text whose pictures are all bitmaps (namesIconsOrMetafiles() is
// false), with the same results and messages as composeLayout() and checkLayout() of
// platform/layoutpictures.h, without Qt's picture code. A cell whose address line is missing
// or names no picture fails with "Unknown picture file extension (.%s)" as there.
//
// The export's canvas: white, each cell's picture at its natural size from the cell's corner,
// clipped, later cells over earlier ones. On the first picture that cannot be loaded returns
// false with *failedCell set to its cell and *error to its message.
bool composeBitmapLayout(const LayoutText &text, Pixels *canvas, int *failedCell, QString *error);

// checkLayoutText() and, for every address line the text has, the picture's own load message
// when it is missing or not a valid picture; in line order.
QList<LayoutFinding> checkBitmapLayout(const LayoutText &text);

} // namespace quadrivo
