#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quadrivo {

// Writes `data` as the whole content of `path` in one piece. The usual way is a temporary file
// beside the target that replaces it only once it is complete and synced, so a failed write never
// destroys what was there. Two cases are written in place instead (the existing file truncated,
// written and synced; a crash in the middle can leave it incomplete): a file with more than one
// hard link, which a new file would split from its other names, and a file the user may write in
// a folder where no new file can be made or where it cannot be replaced (a sticky folder, someone
// else's file). The target must be a regular file (or a link to one,
// which is followed and stays) or not exist: a folder, a named pipe, a socket or a device is
// refused and left as it is, and so is an existing file that is not writable.
//
// The folder is opened once at the start and everything after goes relative to it: making the
// temporary file, the rename, the removal of a failed attempt and the folder's sync. Temporary
// files of the same target left by an earlier save that was killed are removed first (only
// regular files of this user with the exact hidden name, and none that a running save holds).
//
// On failure returns false and sets *error to "Cannot create file "<absolute path>". <reason>".
// `beforeReplace`, when set, runs after the temporary file is complete and synced, right before
// it replaces the target (tests use it to change the folder under a running save).
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error,
                         const std::function<void()> &beforeReplace = {});

// The file a save of `info` replaces: a symbolic link is followed (up to 128 links, as Qt's
// QSaveFile does) to the file it names, even one that does not exist yet, and the link itself
// stays.
QString fileToReplace(const QFileInfo &info);

// Writes many files, each as writeFileAtomically() does (the same checks, temporary file, sync,
// rename and messages), from any number of threads at once. What differs is the folder: each is
// opened by its name at its first write and that folder is used for every later write of the
// batch (at most kOpenFolders stay open; one no write is using is let go past that and opened
// anew when needed), its left-over temporary files are looked for once, when it is opened, and
// the sync of the folder after a rename is shared: a write returns only once a sync of its folder
// that began after its rename has ended, and one sync covers every rename done before it began.
// So when write() returns true the new file and its name last through a crash, as with
// writeFileAtomically(), while writes in one folder that run at the same time share a sync.
class BatchFileWriter
{
public:
    static constexpr size_t kOpenFolders = 64;

    BatchFileWriter();
    ~BatchFileWriter();
    BatchFileWriter(const BatchFileWriter &) = delete;
    BatchFileWriter &operator=(const BatchFileWriter &) = delete;

    bool write(const QString &path, const QByteArray &data, QString *error);

private:
    struct Folder;
    // The open folder of that name, opened now when it is not; null with *failure set to the
    // errno when it cannot be opened.
    std::shared_ptr<Folder> folder(const QByteArray &name, int *failure);

    std::mutex mMutex;
    std::map<QByteArray, std::shared_ptr<Folder>> mFolders;
};

// The hidden name that a save of the file named `targetName` (a file name, no folder) gives its
// temporary files, without their random ending of kTemporaryEndingLength characters. Never longer
// than a file name may be, whatever the length of `targetName`.
inline constexpr int kTemporaryEndingLength = 8;
QByteArray temporaryNamePrefix(const QByteArray &targetName);

} // namespace quadrivo
