#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quadrivo {

inline constexpr int kCellCount = 12;
inline constexpr int kCellSize = 128;
inline constexpr int kGridColumns = 4;
inline constexpr int kGridRows = 3;
inline constexpr int kGridWidth = kCellSize * kGridColumns;   // 512
inline constexpr int kGridHeight = kCellSize * kGridRows;     // 384
inline constexpr int kLayoutLineCount = 2 * kCellCount;       // 24

// Where cell k (1..12, reading order) sits and which lines of the layout text describe it.
struct CellInfo
{
    int row;          // 0..2
    int column;       // 0..3
    int x;            // origin in the 512 by 384 grid
    int y;
    int addressLine;  // k: the path of the picture the cell shows
    int numberLine;   // 12 + k: its tile number in decimal
};
CellInfo cellInfo(int k);

// The 24-line text of a layout: for each cell the full path of its picture, then each cell's
// tile number. Lines are kept as the bytes of the file, so what is read comes back byte for byte;
// whether the text ends with a line end is kept too. Line numbers start at 1.
//
// Only the first 24 lines are ever used, so only they are kept one by one. The lines after them
// (a file may have any number, up to its size limit) are kept as one piece, the file's bytes from
// line 25 on, with their count: reading a file costs no more than its size, however many lines
// it has, and those lines are written back as they were (line ends as CR LF, like every line).
class LayoutText
{
public:
    LayoutText() = default;

    // "%1:-address%" .. "%12:-address%", "%1-nm%" .. "%12-nm%", ending with a line end.
    static LayoutText placeholder();
    static LayoutText fromBytes(QByteArray bytes);

    int lineCount() const { return int(mLines.size() + mRestLineCount); }
    bool endsWithLineEnd() const { return mEndsWithLineEnd; }
    // The lines after line 24, how many there are.
    int extraLineCount() const { return int(mRestLineCount); }
    // About the memory the text takes: the bytes of its lines.
    qsizetype byteSize() const
    {
        qsizetype size = mRest.size();
        for (const QByteArray &l : mLines)
            size += l.size();
        return size;
    }
    // Every line, made on demand (the lines after 24 are split for it): for tests and tools.
    QList<QByteArray> lines() const;

    // A line the text does not have reads as empty. A line after line 24 is found by going
    // through the lines before it.
    QByteArray line(int i) const;
    // Replaces line i. A line the text does not have is left alone, except the one right after
    // the last line when the text ends with a line end: that one is added, without a line end.
    void setLine(int i, const QByteArray &text);

    QByteArray address(int k) const { return line(k); }
    QByteArray number(int k) const { return line(kCellCount + k); }

    // Lines 1..12 become folder + "0.bmp", lines 13..24 "0" (line by line, through setLine).
    void makeFresh(const QString &folder);
    // Line k becomes folder + tile + ".bmp", line 12 + k the tile in decimal.
    void assignTile(int k, const QString &folder, int tile);

    void clear();
    void append(const QByteArray &text);               // a line with its line end
    void setAll(const QList<QByteArray> &lines);       // one line each, ending with a line end

    // The file form: every line end CR LF, the final one kept or left off as the text has it.
    QByteArray toBytes() const;
    // Text shown in the code view (line ends as '\n'; the view is never read back). A line longer
    // than kDisplayLineLimit characters shows only its first and last kDisplayLineKeep ones with
    // "…" between: laying out a line of megabytes would hold the view for minutes, and the
    // lines themselves keep all their bytes. Of the lines after line 24 the first
    // kDisplayExtraLines are shown, then one line that says how many more the text keeps, so the
    // view stays small whatever the file holds.
    static constexpr qsizetype kDisplayLineLimit = 4096;
    static constexpr qsizetype kDisplayLineKeep = 1000;
    static constexpr qsizetype kDisplayExtraLines = 100;
    QString toDisplayText() const;
    // The line the code view shows in place of `count` more lines after line `after`.
    static QString moreLinesNote(qsizetype count, qsizetype after);

    // Replaces the text by the file's lines, read through readWholeFile() (filereader.h: regular
    // files only, never blocking, at most kLayoutFileLimit bytes); on failure the text is
    // unchanged and *error says "Cannot open file "<path>". <reason>".
    bool load(const QString &path, QString *error);
    // Writes the file form; on failure *error says "Cannot create file "<path>". <reason>".
    bool save(const QString &path, QString *error) const;

    // Paths are turned into line bytes and back the way the file system names files.
    static QByteArray pathBytes(const QString &path);
    static QString pathFromBytes(const QByteArray &bytes);

    // The same lines (line ends aside: a CR, an LF and a CR LF are the same line end) and the
    // same final line end.
    friend bool operator==(const LayoutText &a, const LayoutText &b);

private:
    QList<QByteArray> mLines;      // lines 1 to 24, or fewer
    QByteArray mRest;              // the lines after 24, each with the line end it was read with
    qsizetype mRestLineCount = 0;  // how many lines mRest holds
    bool mEndsWithLineEnd = false;
};

} // namespace quadrivo
