#include "core/messages.h"

namespace quadrivo {

QString shortenedText(const QString &text, qsizetype limit, qsizetype keep)
{
    if (text.size() <= limit)
        return text;
    qsizetype head = keep;
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = text.size() - keep;
    if (tail < text.size() && text.at(tail).isLowSurrogate())
        ++tail;
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

QString shortenedPath(const QString &path)
{
    return shortenedText(path, kMessagePathLimit, 100);
}

QString cannotOpenFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(shortenedPath(path), reason);
}

QString cannotCreateFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(shortenedPath(path), reason);
}

} // namespace quadrivo
