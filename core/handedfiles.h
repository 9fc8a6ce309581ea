#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quadrivo {

// What a file handed to the editor (on its command line, dropped on its frame, or passed on by a
// second start) is, by the extension of its name, compared without regard to case as the file
// dialogs list names: a layout (.Q8K), the marker of a tile set (the extensions Carregar de
// lists, .QKS and .Q1S to .Q8S) or of a collision set (.Q8C, the one Detectar Colisão lists), or
// something else.
enum class HandedFileKind { Layout, SetMarker, Other };
HandedFileKind handedFileKind(const QString &path);

// The order in which handed files are taken: the set markers first, then the rest, each group in
// the order given.
QStringList markersFirst(const QStringList &paths);

// The message a second start of the editor sends the running one: "Q8KF", the number of paths,
// then each path as its length and its UTF-8 bytes (numbers as 32-bit big-endian). The paths
// are absolute.
QByteArray encodeHandedFiles(const QStringList &paths);

// Reads that message as it arrives, from a sender that may be anyone able to reach the socket:
// its size is bounded before anything is kept, every path must be valid UTF-8, absolute and
// free of NUL bytes, and anything else ends the reading as invalid.
class HandedFilesReader
{
public:
    enum State { Reading, Complete, Invalid };

    static constexpr int kMaxPaths = 1024;
    static constexpr int kMaxPathBytes = 4096;        // PATH_MAX on Linux
    static constexpr int kMaxMessageBytes = 1 << 20;

    // Takes the next bytes; bytes after a complete message make it invalid.
    State feed(const QByteArray &bytes);
    State state() const { return mState; }
    // The paths of a complete message.
    const QStringList &paths() const { return mPaths; }

private:
    State fail();

    State mState = Reading;
    QByteArray mPending;
    qint64 mReceived = 0;
    qint64 mExpected = -1;   // number of paths, once the header is read
    QStringList mPaths;
};

} // namespace quadrivo
