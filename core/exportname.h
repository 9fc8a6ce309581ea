#pragma once

#include <QString>
#include <QStringList>

namespace quadrivo {

class LayoutText;

// Appends to `list` the pieces of `text` between occurrences of `delimiter` and returns the list.
// "a.b" gives a and b; leading, trailing and doubled delimiters give empty pieces; the empty text
// gives one empty piece.
QStringList &SplitText(QString text, const QString &delimiter, QStringList &list);

// The name an export of a window with this caption is saved under, without number and extension:
// the folder part of the caption as it is, then its file-name part up to its first "." that is
// not the name's first character (".x.Q8K" gives ".x", "castelo.col.Q8K" gives "castelo"). The
// pieces of the file-name part after that leading "." go into `scratch`, and the base is read
// back from its first line.
QString exportBase(const QString &caption, LayoutText &scratch);

// base + decimal n + ".bmp"
QString exportFileName(const QString &base, int n);

// The folders of the pictures a layout's cells name: the tile sets (or, for a derived layout, the
// collision set) it is drawn from. Each ends with '/'; no folder twice.
QStringList pictureFolders(const LayoutText &text);

// Whether writing an export to `path` would replace a picture of a set: its file name is a tile
// picture's (0.bmp to 255.bmp, as tilePicturePath() names them) and its folder is one of
// `setFolders`, compared as the file system resolves them (so a link, "." or ".." in either makes
// no difference). A layout named by digits inside a set's folder ("1.Q8K") would otherwise export
// over the set's 11.bmp; an export's name never changes for that, it is refused.
bool replacesSetPicture(const QString &path, const QStringList &setFolders);

// The reason given when an export is refused for that.
QString setPictureReason();

} // namespace quadrivo
