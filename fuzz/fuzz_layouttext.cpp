// Any bytes as a layout file: read, write, read again. The text must come back line for line,
// the file must hold exactly the text's file form, and a file with CR LF line ends only must be
// written back byte for byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/layouttext.h"

using quadrivo::LayoutText;

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "layout text round trip: %s\n", what);
    std::abort();
}

// True when every CR is followed by LF and every LF follows a CR.
bool onlyCrLf(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failed("the saved file cannot be read");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        failed("no temporary folder");
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString inputPath = dir.filePath(QStringLiteral("in.Q8K"));
    const QString savedPath = dir.filePath(QStringLiteral("saída.Q8K"));

    QFile in(inputPath);
    if (!in.open(QIODevice::WriteOnly | QIODevice::Truncate) || in.write(input) != input.size())
        failed("the input cannot be written");
    in.close();

    LayoutText loaded;
    QString error;
    if (!loaded.load(inputPath, &error))
        failed("a readable file did not load");
    if (!(loaded == LayoutText::fromBytes(input)))
        failed("load and fromBytes disagree");

    const QByteArray form = loaded.toBytes();
    if (onlyCrLf(input) && form != input)
        failed("a CR LF file is not written back byte for byte");
    if (!(LayoutText::fromBytes(form) == loaded))
        failed("the file form does not read back as the same text");

    if (!loaded.save(savedPath, &error))
        failed("save failed");
    if (readAll(savedPath) != form)
        failed("the saved file is not the text's file form");
    LayoutText again;
    if (!again.load(savedPath, &error) || !(again == loaded))
        failed("load, save, load changed the text");

    // What the windows do with a loaded text: read every cell, place a tile, show it.
    for (int k = 1; k <= quadrivo::kCellCount; ++k) {
        (void)again.address(k);
        (void)again.number(k);
        (void)LayoutText::pathFromBytes(again.address(k));
    }
    again.assignTile(1 + int(size % 12), QStringLiteral("/tiles/ç/"), int(size % 256));
    (void)again.toDisplayText();
    return 0;
}
