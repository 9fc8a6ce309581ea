#include "core/exportname.h"

#include "core/layouttext.h"
#include "core/paths.h"
#include "core/reasons.h"

#include <QFile>
#include <QFileInfo>

namespace quadrivo {

QStringList &SplitText(QString text, const QString &delimiter, QStringList &list)
{
    if (delimiter.isEmpty()) {
        // An empty delimiter would be found at position 1 forever; take the text as one piece.
        list.append(text);
        return list;
    }
    qsizetype pos;   // 1-based, 0 when not found
    do {
        pos = text.indexOf(delimiter) + 1;
        if (pos == 0) {
            list.append(text);
        } else {
            list.append(text.left(pos - 1));
            text = text.mid(pos - 1 + delimiter.size());
        }
    } while (pos != 0);
    return list;
}

QString exportBase(const QString &caption, LayoutText &scratch)
{
    const qsizetype slash = caption.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = caption.left(slash + 1);   // "" when there is no '/'
    const QString fileNamePart = caption.mid(slash + 1);

    // A hidden file's name starts with "."; cut there, it would leave nothing but the export
    // number, the name of a tile picture (".x.Q8K" in a tile set's folder would replace 5.bmp).
    // So such a name keeps its leading "." and is cut at the next one.
    const QString lead = fileNamePart.startsWith(QLatin1Char('.')) ? QStringLiteral(".") : QString();

    QStringList pieces;
    SplitText(fileNamePart.mid(lead.size()), QStringLiteral("."), pieces);

    QList<QByteArray> lines;
    lines.reserve(pieces.size());
    for (const QString &piece : pieces)
        lines.append(piece.toLocal8Bit());
    scratch.setAll(lines);

    return folderPart + lead + QString::fromLocal8Bit(scratch.line(1));
}

QString exportFileName(const QString &base, int n)
{
    return base + QString::number(n) + QLatin1String(".bmp");
}

QStringList pictureFolders(const LayoutText &text)
{
    QStringList folders;
    for (int k = 1; k <= kCellCount; ++k) {
        const QString folder = folderOf(QFile::decodeName(text.address(k)));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

namespace {

// "0.bmp" to "255.bmp": decimal without leading zeros, as tilePicturePath() writes them.
bool isTilePictureName(const QString &name)
{
    if (!name.endsWith(QLatin1String(".bmp")))
        return false;
    const QString digits = name.chopped(4);
    if (digits.isEmpty() || digits.size() > 3 || (digits.size() > 1 && digits.startsWith(u'0')))
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    return digits.toInt() <= 255;
}

} // namespace

bool replacesSetPicture(const QString &path, const QStringList &setFolders)
{
    const QFileInfo target(path);
    if (!isTilePictureName(target.fileName()))
        return false;
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;   // no such folder: nothing in it to replace
    for (const QString &set : setFolders)
        if (!set.isEmpty() && QFileInfo(set).canonicalFilePath() == folder)
            return true;
    return false;
}

QString setPictureReason()
{
    return ownReason("The name is that of a picture of a tile set");
}

} // namespace quadrivo
