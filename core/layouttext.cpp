#include "core/layouttext.h"

#include "core/filereader.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/savefile.h"

#include <QFile>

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

LayoutText LayoutText::fromBytes(const QByteArray &bytes)
{
    LayoutText t;
    const qsizetype n = bytes.size();
    qsizetype start = 0;   // first byte of the line being read
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            t.mLines.append(bytes.mid(start, i - start));
            // CR LF is one line end; a lone CR or a lone LF is one too.
            i += (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) {
        t.mLines.append(bytes.mid(start));   // a final line without a line end
        t.mEndsWithLineEnd = false;
    } else {
        t.mEndsWithLineEnd = n > 0;
    }
    return t;
}

QByteArray LayoutText::line(int i) const
{
    if (i < 1 || i > lineCount())
        return QByteArray();
    return mLines.at(i - 1);
}

void LayoutText::setLine(int i, const QByteArray &text)
{
    if (i >= 1 && i <= lineCount()) {
        mLines[i - 1] = text;
    } else if (mEndsWithLineEnd && i == lineCount() + 1) {
        mLines.append(text);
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
    mEndsWithLineEnd = false;
}

void LayoutText::append(const QByteArray &text)
{
    mLines.append(text);
    mEndsWithLineEnd = true;
}

void LayoutText::setAll(const QList<QByteArray> &lines)
{
    mLines = lines;
    mEndsWithLineEnd = !lines.isEmpty();
}

QByteArray LayoutText::toBytes() const
{
    QByteArray out = mLines.join(QByteArrayLiteral("\r\n"));
    if (mEndsWithLineEnd)
        out += "\r\n";
    return out;
}

QString LayoutText::toDisplayText() const
{
    QString out;
    for (qsizetype i = 0; i < mLines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += shortenedText(QString::fromLocal8Bit(mLines.at(i)), kDisplayLineLimit,
                             kDisplayLineKeep);
    }
    if (mEndsWithLineEnd)
        out += QLatin1Char('\n');
    return out;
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
    *this = fromBytes(bytes);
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
