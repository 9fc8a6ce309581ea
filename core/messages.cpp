/*
 * Builds the texts of the error boxes. A path or name quoted in a message first goes through
 * shortenedPath(), which applies shortenedText() with the fixed limits for messages, so its length
 * stays bounded whatever the caller hands in.
 */
#include "core/messages.h"

namespace quadrivo {

QString shortenedText(const QString &text, qsizetype limit, qsizetype keep)
{
    if (text.size() <= limit)
        return text;
    qsizetype head = keep;
    // Reading at keep - 1 needs `keep` to be no larger than the text. This holds while keep <=
    // limit, since shorter texts have already returned.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = text.size() - keep;
    if (tail < text.size() && text.at(tail).isLowSurrogate())
        ++tail;
    // With limit 1024 and keep 100, a text of 2000 characters gives 0..99, the ellipsis and
    // 1900..1999: 201 characters, or fewer when a cut would split a pair.
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

QString shortenedPath(const QString &path)
{
    return shortenedText(path, kMessagePathLimit, 100);
}

QString cannotOpenFileMessage(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, so a "%2" inside the path stays as it is and is not
    // replaced by the reason.
    return QStringLiteral("Cannot open file \"%1\". %2").arg(shortenedPath(path), reason);
}

QString cannotCreateFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(shortenedPath(path), reason);
}

QString unknownPictureExtensionMessage(const QString &extension)
{
    return QStringLiteral("Unknown picture file extension (.%1)").arg(shortenedPath(extension));
}

bool holdsLineBreak(const QString &folder)
{
    return folder.contains(QLatin1Char('\r')) || folder.contains(QLatin1Char('\n'));
}

QString lineBreakInFolderMessage(const QString &folder)
{
    // The breaks are shown as visible marks, so the box shows the name on one line.
    QString shown = shortenedPath(folder);
    // Done after shortening; each mark replaces one character, so the length stays the same.
    shown.replace(QLatin1Char('\r'), QChar(0x240D));
    shown.replace(QLatin1Char('\n'), QChar(0x240A));
    return QString::fromUtf8("A pasta \"%1\" tem uma quebra de linha no nome e não pode ser "
                             "usada: o layout guarda cada caminho numa linha")
        .arg(shown);
}

} // namespace quadrivo
