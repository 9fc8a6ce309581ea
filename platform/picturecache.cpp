/*
 * Keeps loaded pictures in memory up to a byte limit, dropping the least recently used first. Both
 * load() forms hand this cache on to loadPicture(). A key joins the file's identity, size and
 * times with the requested show and the path, so a changed file gets a new key and its old entry
 * simply ages out. mHeld must stay equal to the sum of the entries' costs, and mClock orders their
 * uses.
 */
#include "platform/picturecache.h"

#include <QDataStream>
#include <QIODevice>

#include "core/layouttext.h"

namespace quadrivo {

PictureCache::PictureCache(qint64 byteLimit)
    : mLimit(byteLimit)
{
}

Picture PictureCache::load(const QByteArray &nativePath, const PictureShow &show)
{
    return loadPicture(nativePath, show, this);
}

Picture PictureCache::load(const QString &path, const PictureShow &show)
{
    return loadPicture(LayoutText::pathBytes(path), show, this);
}

QByteArray PictureCache::keyOf(const QByteArray &nativePath, const struct stat &info,
                               const PictureShow &show)
{
    QByteArray key;
    // The fields take 7 x 8 + 3 x 4 = 68 bytes, so 96 beyond the path avoids a second allocation.
    key.reserve(nativePath.size() + 96);
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quint64(info.st_dev) << quint64(info.st_ino) << qint64(info.st_size)
            << qint64(info.st_mtim.tv_sec) << qint64(info.st_mtim.tv_nsec)
            << qint64(info.st_ctim.tv_sec) << qint64(info.st_ctim.tv_nsec)
            << qint32(show.mode) << qint32(show.size.width()) << qint32(show.size.height());
    }
    // The path last: the fixed-size fields before it keep two keys from running into each other.
    key.append(nativePath);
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
    // The old cost comes off before the same key is stored again, or mHeld would count it twice.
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
    // With a limit of 1000 and 1200 held, dropping an oldest entry of 400 leaves 800 and stops.
    // The entry just inserted has the newest stamp and fits the limit alone, so it is not the one
    // dropped.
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
