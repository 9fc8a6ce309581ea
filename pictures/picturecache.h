#pragma once

#include <QByteArray>
#include <QHash>

#include "pictures/picture.h"

namespace quadrivo {

class OpenFile;

// Decoded pictures shared between every control and command that shows the same file the same
// way: the palette slots, the cells of all layout windows and the export. One cache belongs to
// the program (the Program struct); a tool makes its own.
//
// Nothing here trusts a name: every load still opens the file and fstat()s the descriptor, and
// an entry is reused only when all of (path bytes, st_dev, st_ino, st_size, st_mtim, st_ctim, how
// it is shown) match. A file that was changed, replaced or removed is therefore read again, and
// fails as it would without the cache. Failed loads are never kept.
//
// Its memory is bounded: once the pictures held pass the limit (32 MB unless told otherwise),
// the least recently used ones are let go. Images handed out stay valid (QImage shares its data).
class PictureCache
{
public:
    static constexpr qint64 kDefaultLimit = qint64(32) * 1024 * 1024;

    explicit PictureCache(qint64 byteLimit = kDefaultLimit);

    // The key of a file as opened (OpenFile::versionKey()) and how it is shown.
    static QByteArray keyOf(const OpenFile &file, const PictureShow &show);
    // The picture stored under the key, or false; a hit counts as a use.
    bool find(const QByteArray &key, Picture *picture);
    void insert(const QByteArray &key, const Picture &picture);

    qint64 byteLimit() const { return mLimit; }
    qint64 bytesHeld() const { return mHeld; }
    int count() const { return int(mEntries.size()); }
    void clear();

private:
    struct Entry
    {
        Picture picture;
        qint64 cost = 0;
        quint64 lastUse = 0;
    };
    static qint64 costOf(const QByteArray &key, const Picture &picture);
    void trim();

    QHash<QByteArray, Entry> mEntries;
    qint64 mLimit;
    qint64 mHeld = 0;
    quint64 mClock = 0;
};

} // namespace quadrivo
