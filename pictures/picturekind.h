#pragma once

#include <QByteArray>

namespace quadrivo {

class LayoutText;

// The extension after the last "." of the file name, as written; empty when there is none.
QByteArray pictureExtension(const QByteArray &nativePath);

// How a picture file is read, chosen by its extension regardless of case and never sniffed from
// the content: "bmp" a bitmap, "ico" an icon, "emf" and "wmf" metafiles; anything else is not a
// picture ("Unknown picture file extension (.%s)"). Bitmaps are read on Qt Core alone
// (bitmaploader.h); icons and metafiles need Qt's picture code (picture.h).
enum class PictureKind { Bitmap, Icon, Metafile, Unknown };
PictureKind pictureKind(const QByteArray &nativePath);

// True when an address line the text has names an icon or a metafile: the layout can then be
// composed and checked only with Qt's picture code.
bool namesIconsOrMetafiles(const LayoutText &text);

} // namespace quadrivo
