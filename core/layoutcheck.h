#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace quadrivo {

class LayoutText;

// Something wrong with a layout text, at a line of it (1-based). A note is worth saying but does
// not make the layout faulty.
struct LayoutFinding
{
    int line = 0;
    QString message;
    bool note = false;

    friend bool operator==(const LayoutFinding &a, const LayoutFinding &b)
    {
        return a.line == b.line && a.message == b.message && a.note == b.note;
    }
};

// True for a tile number as the layout text writes it: decimal 0 to 255, no sign, no leading zero.
bool isTileNumberText(const QByteArray &text);

// The findings of the text alone, in line order:
// - fewer than 24 lines (at the first missing line);
// - lines after line 24, which are kept but never used (a note, at line 25);
// - a number line that is not a tile number;
// - an address whose file name is not its cell's number line followed by ".bmp" (only checked
//   where the number line is a tile number).
// The pictures themselves are not read here: checkLayoutAndPictures() is told what of them.
QList<LayoutFinding> checkLayoutText(const LayoutText &text);

// Sorts findings by line, keeping the order of findings on the same line.
void sortFindings(QList<LayoutFinding> &findings);

// checkLayoutText() and, for every cell k whose address line the text has, what
// `pictureError(k)` says of its picture (empty when it loads), at that line; in line order.
QList<LayoutFinding> checkLayoutAndPictures(const LayoutText &text,
                                            const std::function<QString(int k)> &pictureError);

} // namespace quadrivo
