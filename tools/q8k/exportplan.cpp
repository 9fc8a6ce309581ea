#include "tools/q8k/exportplan.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "core/layoutcheck.h"
#include "core/savefile.h"
#include "pictures/error.h"
#include "pictures/picturekind.h"

namespace quadrivo::q8k {

namespace {

// Address lines (and folders) remembered for their identity at most; an address line longer
// than kLongestPath is never a file's name.
constexpr int kRememberedAddresses = 4096;
constexpr qsizetype kLongestPath = 4096;

} // namespace

// What a name is to the file system, hashed: the device and inode of an existing file (links
// followed), else the resolved folder and the name a write would make (a link that leads nowhere
// followed, as the writer follows it: fileToReplace()). Two names of one file give the same number; two numbers
// the same for different files only make the plan more careful. The resolved folders are
// remembered: the targets of a run are mostly in one folder.
size_t ExportPlan::fileIdentity(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return qHash(QByteArray::number(quint64(status.st_dev)) + ':'
                     + QByteArray::number(quint64(status.st_ino)));
    const QFileInfo info(fileToReplace(QFileInfo(path)));
    const QString absoluteFolder = info.absolutePath();
    QString folder = mResolvedFolders.value(absoluteFolder);
    if (folder.isEmpty()) {
        folder = QFileInfo(absoluteFolder).canonicalFilePath();
        if (folder.isEmpty())
            folder = absoluteFolder;
        if (mResolvedFolders.size() < kRememberedAddresses)
            mResolvedFolders.insert(absoluteFolder, folder);
    }
    return qHash(QFile::encodeName(folder + QLatin1Char('/') + info.fileName()));
}

size_t ExportPlan::pictureIdentity(const QByteArray &address)
{
    const auto known = mPictureIdentities.constFind(address);
    if (known != mPictureIdentities.constEnd())
        return *known;
    const size_t identity = fileIdentity(LayoutText::pathFromBytes(address));
    if (mPictureIdentities.size() < kRememberedAddresses)
        mPictureIdentities.insert(address, identity);
    return identity;
}

void ExportPlan::add(const QString &layout, const QString &target)
{
    Item item{layout, target, QFileInfo(target).absoluteFilePath(), std::nullopt, QString()};

    const size_t targetFile = fileIdentity(target);
    const auto same = mTargetFiles.find(targetFile);
    if (same == mTargetFiles.end())
        mTargetFiles.emplace(targetFile, item.key);
    else if (same->second != item.key)
        mOneByOne = true;

    // Read, or if it cannot be, perhaps yet made by another layout's write.
    mReadFiles.insert(fileIdentity(layout));
    LayoutText text;
    if (text.load(layout, &item.readError)) {
        needsPictureCode = needsPictureCode || namesIconsOrMetafiles(text);
        for (int k = 1; k <= kCellCount; ++k) {
            const QByteArray address = text.address(k);
            if (!address.isEmpty() && address.size() <= kLongestPath)
                mReadFiles.insert(pictureIdentity(address));
        }
        const qsizetype size = text.byteSize();
        if (mKeptBytes + size <= kKeptTextBytes) {
            mKeptBytes += size;
            item.text = std::move(text);
        }
    }
    items.push_back(std::move(item));
}

void ExportPlan::groupIntoChains()
{
    chains.clear();
    for (const auto &target : mTargetFiles) {
        if (mReadFiles.count(target.first) != 0)
            mOneByOne = true;
    }
    if (mOneByOne) {
        chains.emplace_back();
        for (int i = 0; i < int(items.size()); ++i) {
            chains.back().push_back(i);
            items[size_t(i)].text.reset();
        }
        return;
    }
    QHash<QString, int> chainOfKey;
    for (int i = 0; i < int(items.size()); ++i) {
        const auto found = chainOfKey.constFind(items[size_t(i)].key);
        if (found != chainOfKey.constEnd()) {
            chains[size_t(*found)].push_back(i);
        } else {
            chainOfKey.insert(items[size_t(i)].key, int(chains.size()));
            chains.push_back({i});
        }
    }
}

LayoutText ExportPlan::takeText(int i)
{
    Item &item = items[size_t(i)];
    if (item.text) {
        LayoutText text = std::move(*item.text);
        item.text.reset();
        return text;
    }
    if (!mOneByOne && !item.readError.isEmpty())
        raise(item.readError);
    LayoutText text;
    QString error;
    check(text.load(item.layout, &error), error);
    return text;
}

} // namespace quadrivo::q8k
