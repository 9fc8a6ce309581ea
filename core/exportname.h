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

} // namespace quadrivo
