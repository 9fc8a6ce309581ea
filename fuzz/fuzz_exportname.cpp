// Any text as a window caption and as a text to split: the pieces of SplitText join back to the
// text, and an export's base and file name keep the caption's folder and cut only its file name.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/exportname.h"
#include "core/layouttext.h"

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "export naming: %s\n", what);
    std::abort();
}

void checkSplit(const QString &text, const QString &delimiter)
{
    QStringList pieces{QStringLiteral("before")};
    quadrivo::SplitText(text, delimiter, pieces);
    if (pieces.isEmpty() || pieces.first() != QStringLiteral("before"))
        failed("SplitText did not append");
    pieces.removeFirst();
    if (delimiter.isEmpty()) {
        if (pieces != QStringList{text})
            failed("an empty delimiter must give the text as one piece");
        return;
    }
    if (pieces.join(delimiter) != text)
        failed("the pieces do not join back to the text");
    for (const QString &piece : pieces)
        if (piece.contains(delimiter))
            failed("a piece holds the delimiter");
}

void checkExport(const QString &caption)
{
    quadrivo::LayoutText scratch;
    const QString base = quadrivo::exportBase(caption, scratch);
    const qsizetype slash = caption.lastIndexOf(u'/');
    const QString folder = caption.left(slash + 1);
    if (!base.startsWith(folder))
        failed("the base lost the caption's folder");
    const QString name = base.mid(folder.size());
    // A hidden name keeps its leading '.'; past it, no '.' is left.
    if (name.mid(name.startsWith(u'.') ? 1 : 0).contains(u'.') || name.contains(u'/'))
        failed("the base's file name still has a '.' after its first character, or a '/'");
    if (name.isEmpty() != (slash + 1 == caption.size()))
        failed("the base's file name is empty while the caption's is not, or the other way round");
    const QString fileName = quadrivo::exportFileName(base, 7);
    if (fileName != base + QStringLiteral("7.bmp"))
        failed("exportFileName is not base + number + .bmp");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte picks a delimiter out of the text itself, so delimiters of any length occur.
    const int delimiterLength = size > 0 ? data[0] % 4 : 0;
    const QString text = QString::fromUtf8(bytes.mid(size > 0 ? 1 : 0));
    const QString latin1 = QString::fromLatin1(bytes);

    checkSplit(text, text.left(delimiterLength));
    checkSplit(text, QStringLiteral("."));
    checkSplit(latin1, QStringLiteral("\r\n"));
    checkExport(text);
    checkExport(latin1);
    return 0;
}
