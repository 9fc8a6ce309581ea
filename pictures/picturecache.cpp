#include "pictures/picturecache.h"

#include <QDataStream>
#include <QIODevice>

#include "core/filereader.h"

namespace quadrivo {

PictureCache::PictureCache(qint64 byteLimit)
    : mLimit(byteLimit)
{
}

QByteArray PictureCache::keyOf(const OpenFile &file, const PictureShow &show)
{
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << qint32(show.mode) << qint32(show.size.width()) << qint32(show.size.height());
    }
    // The file's key, which ends in its path, after the fixed-size fields.
    key.append(file.versionKey());
    return key;
}

qint64 PictureCache::costOf(const QByteArray &key, const Picture &picture)
{
    // Empty pictures and the keys themselves cost something too, so that no number of entries
    // escapes the limit.
    return picture.image.sizeInBytes() + key.size() + 128;
}

bool PictureCache::find(const QByteArray &key, Picture *picture)
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return false;
    it->lastUse = ++mClock;
    *picture = it->picture;
    return true;
}

void PictureCache::insert(const QByteArray &key, const Picture &picture)
{
    const qint64 cost = costOf(key, picture);
    if (cost > mLimit)
        return;   // never kept: it alone would push everything else out
    auto it = mEntries.find(key);
    if (it != mEntries.end()) {
        mHeld -= it->cost;
        mEntries.erase(it);
    }
    mEntries.insert(key, Entry{picture, cost, ++mClock});
    mHeld += cost;
    trim();
}

void PictureCache::trim()
{
    while (mHeld > mLimit && !mEntries.isEmpty()) {
        auto oldest = mEntries.begin();
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        mHeld -= oldest->cost;
        mEntries.erase(oldest);
    }
}

void PictureCache::clear()
{
    mEntries.clear();
    mHeld = 0;
}

} // namespace quadrivo
