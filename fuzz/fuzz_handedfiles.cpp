// Any bytes on the running editor's socket, in pieces of any size: the reader ends within its
// bounds, and a message it takes holds only absolute, NUL-free paths, and encodes back to the
// very bytes it was read from (the server reads nothing after a complete message).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/handedfiles.h"

using quadrivo::HandedFilesReader;

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "handed files: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the pieces the rest arrives in, as a socket delivers it.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    HandedFilesReader reader;
    qsizetype taken = 0;
    while (taken < bytes.size() && reader.state() == HandedFilesReader::Reading) {
        reader.feed(bytes.mid(taken, piece));
        taken += piece;
    }
    if (reader.state() != HandedFilesReader::Complete)
        return 0;
    if (reader.paths().size() > HandedFilesReader::kMaxPaths)
        failed("more paths than the bound");
    for (const QString &path : reader.paths())
        if (!path.startsWith(u'/') || path.contains(QChar(0)))
            failed("a path that is not absolute or holds a NUL");
    // The message ends where the reading stopped (what follows is never read); a message that
    // ended inside a piece would have made the reading invalid.
    if (quadrivo::encodeHandedFiles(reader.paths()) != bytes.left(qMin(taken, bytes.size())))
        failed("the message does not encode back to its bytes");
    return 0;
}
