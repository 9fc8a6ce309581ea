/*
 * Checks a layout text line by line and reports what it finds as findings tied to line numbers.
 * checkLayoutText() compares each cell's number line with its address line, then compares the
 * number of lines with the expected 24. checkLayoutAndPictures() starts from that result and adds
 * what its callback says of each picture, so no picture is opened here. Both sort before
 * returning, because findings are collected cell by cell and not in line order.
 */
#include "core/layoutcheck.h"

#include "core/layouttext.h"

#include <algorithm>

namespace quadrivo {

bool isTileNumberText(const QByteArray &text)
{
    // At most three digits, so the value below cannot pass 999 and cannot overflow.
    if (text.isEmpty() || text.size() > 3)
        return false;
    if (text.size() > 1 && text.at(0) == '0')
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

namespace {

// The file name of an address: what follows its last '/'.
QByteArray fileNameOf(const QByteArray &address)
{
    // Without a '/' lastIndexOf() gives -1, so the whole address is taken as the name.
    return address.mid(address.lastIndexOf('/') + 1);
}

// A line as it can be shown in a message: the characters the system's names use, cut when long.
QString shown(const QByteArray &line)
{
    constexpr int kLongest = 60;
    // The bytes are cut to 240 before decoding, so a huge line costs little; 4 bytes per character
    // is the most UTF-8 needs.
    QString text = LayoutText::pathFromBytes(line.left(kLongest * 4));
    if (text.size() > kLongest)
        text = text.left(kLongest) + QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QList<LayoutFinding> checkLayoutText(const LayoutText &text)
{
    QList<LayoutFinding> findings;
    const int count = text.lineCount();

    for (int k = 1; k <= kCellCount; ++k) {
        const CellInfo cell = cellInfo(k);
        if (cell.numberLine > count)
            break;
        const QByteArray number = text.line(cell.numberLine);
        if (!isTileNumberText(number)) {
            findings.append({cell.numberLine,
                             QStringLiteral("number of cell %1 is %2, not a tile number 0 to 255")
                                 .arg(k).arg(shown(number))});
            // Without a valid number there is no name to expect, so the address is not judged.
            continue;
        }
        const QByteArray address = text.line(cell.addressLine);
        const QByteArray expected = number + ".bmp";
        // Only the file name counts, not the folder: number 7 accepts any address whose last part
        // is "7.bmp", in exactly that case.
        if (fileNameOf(address) != expected) {
            findings.append({cell.addressLine,
                             QStringLiteral("address of cell %1 names %2, but its number line "
                                            "(line %3) gives %4")
                                 .arg(k)
                                 .arg(shown(fileNameOf(address)))
                                 .arg(cell.numberLine)
                                 .arg(shown(expected))});
        }
    }

    if (count < kLayoutLineCount) {
        findings.append({count + 1, QStringLiteral("the layout has %1 lines, fewer than %2")
                                        .arg(count).arg(kLayoutLineCount)});
    } else if (count > kLayoutLineCount) {
        const int extra = count - kLayoutLineCount;
        findings.append({kLayoutLineCount + 1,
                         QStringLiteral("note: %1 line%2 after line %3 %4 kept but not used")
                             .arg(extra)
                             .arg(extra == 1 ? QString() : QStringLiteral("s"))
                             .arg(kLayoutLineCount)
                             .arg(extra == 1 ? QStringLiteral("is") : QStringLiteral("are")),
                         true});
    }

    sortFindings(findings);
    return findings;
}

void sortFindings(QList<LayoutFinding> &findings)
{
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LayoutFinding &a, const LayoutFinding &b) { return a.line < b.line; });
}

QList<LayoutFinding> checkLayoutAndPictures(const LayoutText &text,
                                            const std::function<QString(int k)> &pictureError)
{
    QList<LayoutFinding> findings = checkLayoutText(text);
    // The address line of cell k is line k, so a text of 5 lines has pictures 1 to 5 asked about,
    // though it has no number lines.
    for (int k = 1; k <= kCellCount && cellInfo(k).addressLine <= text.lineCount(); ++k) {
        const QString error = pictureError(k);
        if (!error.isEmpty())
            findings.append({cellInfo(k).addressLine, error});
    }
    // The sort is stable, so on a shared line the text's own finding stays ahead of the picture's
    // error.
    sortFindings(findings);
    return findings;
}

} // namespace quadrivo
