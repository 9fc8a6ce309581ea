#include "core/layouttext.h"

#include "core/filereader.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/savefile.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace quadrivo {

CellInfo cellInfo(int k)
{
    CellInfo c;
    c.row = (k - 1) / kGridColumns;
    c.column = (k - 1) % kGridColumns;
    c.x = kCellSize * c.column;
    c.y = kCellSize * c.row;
    c.addressLine = k;
    c.numberLine = kCellCount + k;
    return c;
}

LayoutText LayoutText::placeholder()
{
    LayoutText t;
    for (int k = 1; k <= kCellCount; ++k)
        t.append("%" + QByteArray::number(k) + ":-address%");
    for (int k = 1; k <= kCellCount; ++k)
        t.append("%" + QByteArray::number(k) + "-nm%");
    return t;
}

namespace {

// Where the line that starts at `from` ends (at its line end, or at the end of the bytes) and
// where the line after it starts. CR LF is one line end; a lone CR or a lone LF is one too.
struct LineSpan
{
    qsizetype end;
    qsizetype next;
};

LineSpan lineAt(const QByteArray &bytes, qsizetype from)
{
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = from;
    while (i < n && data[i] != '\r' && data[i] != '\n')
        ++i;
    if (i == n)
        return {n, n};
    return {i, (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? i + 2 : i + 1};
}

// The start of line `index` (0-based) of `bytes`, which holds more lines than that.
qsizetype startOfLine(const QByteArray &bytes, qsizetype index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < index; ++i)
        start = lineAt(bytes, start).next;
    return start;
}

// The number of lines of non-empty bytes: every LF and every CR that no LF follows ends one,
// and the last byte ends one whether it is a line end or not. One pass without branches.
qsizetype countLines(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype lineEnds = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        lineEnds += (data[i] == '\n') | ((data[i] == '\r') & (data[i + 1] != '\n'));
    return lineEnds + 1;
}

// True when every line end of the bytes is CR LF.
bool onlyCrLf(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    bool lone = false;
    for (qsizetype i = 0; i < n; ++i) {
        lone |= (data[i] == '\r') & (i + 1 == n || data[i + 1] != '\n');
        lone |= (data[i] == '\n') & (i == 0 || data[i - 1] != '\r');
    }
    return !lone;
}

// The bytes with every line end made CR LF; the same array when they already are.
QByteArray withCrLf(const QByteArray &bytes)
{
    if (onlyCrLf(bytes))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size();) {
        const LineSpan span = lineAt(bytes, i);
        out.append(bytes.constData() + i, span.end - i);
        if (span.end < bytes.size())
            out.append("\r\n");
        i = span.next;
    }
    return out;
}

// A line as the code view shows it. A line of many bytes is cut to its two ends before it is
// decoded, so the view never decodes more than a few kilobytes of it.
QString displayLine(const QByteArray &line)
{
    constexpr qsizetype kLongestChar = 4;   // bytes of one character, at most
    constexpr qsizetype kKeepBytes = LayoutText::kDisplayLineKeep * kLongestChar;
    if (line.size() <= LayoutText::kDisplayLineLimit * kLongestChar)
        return shortenedText(QString::fromLocal8Bit(line), LayoutText::kDisplayLineLimit,
                             LayoutText::kDisplayLineKeep);
    return shortenedText(QString::fromLocal8Bit(line.left(kKeepBytes))
                             + QString::fromLocal8Bit(line.right(kKeepBytes)),
                         LayoutText::kDisplayLineLimit, LayoutText::kDisplayLineKeep);
}

} // namespace

LayoutText LayoutText::fromBytes(QByteArray bytes)
{
    LayoutText t;
    const qsizetype n = bytes.size();
    qsizetype start = 0;   // first byte of the line being read
    bool ended = false;    // the last line read had a line end
    while (start < n && t.mLines.size() < kLayoutLineCount) {
        const LineSpan span = lineAt(bytes, start);
        t.mLines.append(bytes.mid(start, span.end - start));
        ended = span.end < n;
        start = span.next;
    }
    if (start < n) {
        // The lines after line 24 stay in the array they came in (removing its start moves no
        // byte of an array that is not shared).
        bytes.remove(0, start);
        t.mRest = std::move(bytes);
        t.mRestLineCount = countLines(t.mRest);
        const char last = t.mRest.back();
        t.mEndsWithLineEnd = last == '\r' || last == '\n';
    } else {
        t.mEndsWithLineEnd = ended;
    }
    return t;
}

QList<QByteArray> LayoutText::lines() const
{
    QList<QByteArray> all = mLines;
    for (qsizetype i = 0, k = 0; k < mRestLineCount; ++k) {
        const LineSpan span = lineAt(mRest, i);
        all.append(mRest.mid(i, span.end - i));
        i = span.next;
    }
    return all;
}

QByteArray LayoutText::line(int i) const
{
    if (i < 1 || i > lineCount())
        return QByteArray();
    if (i <= mLines.size())
        return mLines.at(i - 1);
    const qsizetype start = startOfLine(mRest, i - 1 - mLines.size());
    return mRest.mid(start, lineAt(mRest, start).end - start);
}

void LayoutText::setLine(int i, const QByteArray &text)
{
    if (i >= 1 && i <= mLines.size()) {
        mLines[i - 1] = text;
    } else if (i > mLines.size() && i <= lineCount()) {
        const qsizetype start = startOfLine(mRest, i - 1 - mLines.size());
        mRest.replace(start, lineAt(mRest, start).end - start, text);
    } else if (mEndsWithLineEnd && i == lineCount() + 1) {
        if (mRestLineCount == 0 && mLines.size() < kLayoutLineCount) {
            mLines.append(text);
        } else {
            mRest.append(text);
            ++mRestLineCount;
        }
        mEndsWithLineEnd = false;   // the added line has no line end of its own
    }
    // any other line the text does not have is left alone
}

void LayoutText::makeFresh(const QString &folder)
{
    const QByteArray zeroPicture = pathBytes(tilePicturePath(folder, 0));
    for (int k = 1; k <= kCellCount; ++k)
        setLine(k, zeroPicture);
    for (int k = 1; k <= kCellCount; ++k)
        setLine(kCellCount + k, QByteArrayLiteral("0"));
}

void LayoutText::assignTile(int k, const QString &folder, int tile)
{
    setLine(k, pathBytes(tilePicturePath(folder, tile)));
    setLine(kCellCount + k, QByteArray::number(tile));
}

void LayoutText::clear()
{
    mLines.clear();
    mRest.clear();
    mRestLineCount = 0;
    mEndsWithLineEnd = false;
}

void LayoutText::append(const QByteArray &text)
{
    if (mRestLineCount == 0 && mLines.size() < kLayoutLineCount) {
        mLines.append(text);
    } else {
        if (mRestLineCount > 0 && !mEndsWithLineEnd)
            mRest.append("\r\n");
        mRest.append(text);
        mRest.append("\r\n");
        ++mRestLineCount;
    }
    mEndsWithLineEnd = true;
}

void LayoutText::setAll(const QList<QByteArray> &lines)
{
    clear();
    for (const QByteArray &line : lines)
        append(line);
}

QByteArray LayoutText::toBytes() const
{
    QByteArray out = mLines.join(QByteArrayLiteral("\r\n"));
    if (mRestLineCount > 0) {
        out += "\r\n";   // line 24's line end
        out += withCrLf(mRest);
    } else if (mEndsWithLineEnd) {
        out += "\r\n";
    }
    return out;
}

QString LayoutText::moreLinesNote(qsizetype count, qsizetype after)
{
    return QString::fromUtf8("… mais %1 %2 depois da linha %3, %4 no arquivo mas não %5")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"))
        .arg(after)
        .arg(count == 1 ? QStringLiteral("guardada") : QStringLiteral("guardadas"))
        .arg(count == 1 ? QStringLiteral("mostrada") : QStringLiteral("mostradas"));
}

QString LayoutText::toDisplayText() const
{
    QString out;
    for (qsizetype i = 0; i < mLines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += displayLine(mLines.at(i));
    }
    const qsizetype shownRest = std::min(mRestLineCount, kDisplayExtraLines);
    for (qsizetype i = 0, k = 0; k < shownRest; ++k) {
        const LineSpan span = lineAt(mRest, i);
        out += QLatin1Char('\n');
        out += displayLine(mRest.mid(i, span.end - i));
        i = span.next;
    }
    if (shownRest < mRestLineCount) {
        out += QLatin1Char('\n');
        out += moreLinesNote(mRestLineCount - shownRest, mLines.size() + shownRest);
    } else if (mEndsWithLineEnd) {
        out += QLatin1Char('\n');
    }
    return out;
}

bool operator==(const LayoutText &a, const LayoutText &b)
{
    return a.mLines == b.mLines && a.mEndsWithLineEnd == b.mEndsWithLineEnd
           && a.mRestLineCount == b.mRestLineCount && withCrLf(a.mRest) == withCrLf(b.mRest);
}

bool LayoutText::load(const QString &path, QString *error)
{
    QByteArray bytes;
    QString failure;
    if (!readWholeFile(pathBytes(path), kLayoutFileLimit, &bytes, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    *this = fromBytes(std::move(bytes));
    return true;
}

bool LayoutText::save(const QString &path, QString *error) const
{
    return writeFileAtomically(path, toBytes(), error);
}

QByteArray LayoutText::pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

QString LayoutText::pathFromBytes(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

} // namespace quadrivo
