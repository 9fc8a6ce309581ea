/*
 * Decides where the program's files lie and prepares the user's folders there.
 * locateProgramFolders() gathers the facts from the disk and the environment and hands them to
 * programFoldersFor(), which touches neither. The resulting folders end with '/', so names are
 * simply appended to them. createWorkFolders() has to run before linkDemoSets(), which fills only
 * work folders that already exist.
 */
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quadrivo {

QString programFolderFrom(const QString &executableDir)
{
    if (executableDir.endsWith(QLatin1Char('/')))
        return executableDir;
    return executableDir + QLatin1Char('/');
}

ProgramFolders programFoldersFor(const QString &executableDir, bool systemBeside,
                                 bool systemInstalled, const QString &xdgDataHome,
                                 const QString &home)
{
    ProgramFolders folders;
    const QString exeFolder = programFolderFrom(executableDir);
    // Portable wins when both folders exist and also when neither does; sharedFolder then stays
    // empty.
    if (systemBeside || !systemInstalled) {
        folders.kind = InstallKind::Portable;
        folders.programFolder = exeFolder;
        folders.systemFolder = exeFolder + QLatin1String("System/");
        return folders;
    }
    folders.kind = InstallKind::System;
    // For "/usr/bin/" this cleans "/usr/bin/../share/quadrivo" to "/usr/share/quadrivo".
    // cleanPath() leaves no '/' at the end, so programFolderFrom() puts it back.
    folders.sharedFolder = programFolderFrom(QDir::cleanPath(exeFolder + QLatin1String("../share/quadrivo")));
    folders.systemFolder = folders.sharedFolder + QLatin1String("System/");
    const QString dataHome = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                                 ? xdgDataHome
                                 : programFolderFrom(home) + QLatin1String(".local/share");
    folders.programFolder = programFolderFrom(dataHome) + QLatin1String("quadrivo/");
    return folders;
}

ProgramFolders locateProgramFolders(const QString &executableDir)
{
    const QString exeFolder = programFolderFrom(executableDir);
    const bool beside = QFileInfo(exeFolder + QLatin1String("System")).isDir();
    const bool installed = QFileInfo(exeFolder + QLatin1String("../share/quadrivo/System")).isDir();
    return programFoldersFor(executableDir, beside, installed,
                             qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

namespace {

// Whether `link` is the whole-folder link that earlier versions made: a link named like the set
// that points at the installed set itself. Any other link is the user's.
bool isOldDemoLink(const QFileInfo &link, const QString &target)
{
    // Both sides are cleaned so that a different spelling of the same path, such as a doubled '/',
    // still matches.
    return link.isSymLink() && QDir::cleanPath(link.symLinkTarget()) == QDir::cleanPath(target);
}

} // namespace

void linkDemoSets(const ProgramFolders &folders)
{
    if (folders.kind != InstallKind::System)
        return;
    for (const char *set : {"Tiles/Demo", "Collide/Demo"}) {
        const QString name = QLatin1String(set);
        const QString folder = folders.programFolder + name;
        const QString target = folders.sharedFolder + name;
        const QFileInfo info(folder);
        // info.dir() is the parent, "Tiles" or "Collide" in the program folder, not the set's own
        // folder.
        if (!info.dir().exists() || !QFileInfo(target).isDir())
            continue;
        // This test must come before the one for existing entries: the old link also counts as
        // existing and would otherwise be left in place.
        if (isOldDemoLink(info, target))
            QFile::remove(folder);   // only the link goes; the installed set stays as it is
        else if (info.exists() || info.isSymLink())
            continue;   // exists() follows links, so a broken link of the user's needs isSymLink()
        // mkdir() makes a single level and fails if the name is taken, so links are added only to
        // a folder made just now. On later runs the folder exists and is passed over as the user's
        // own.
        if (!QDir().mkdir(folder))
            continue;   // outcome ignored, as for the work folders
        const QDir shared(target);
        // Only files are linked, hidden ones included; subfolders of the set are not. link() takes
        // the existing file first and the new link's name second.
        for (const QString &entry : shared.entryList(QDir::Files | QDir::Hidden))
            QFile::link(shared.filePath(entry), folder + QLatin1Char('/') + entry);
    }
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // The '/' is kept, so "a/b.bmp" gives "a/" and the result can go straight into
    // tilePicturePath().
    return path.left(slash + 1);
}

QString tilePicturePath(const QString &folder, int tile)
{
    return folder + QString::number(tile) + QLatin1String(".bmp");
}

const QStringList &workFolderNames()
{
    // The order must match the WorkFolder enum, whose values workFolderPath() uses as indexes into
    // this list.
    static const QStringList names = {
        QStringLiteral("Export"), QStringLiteral("Docs"), QStringLiteral("Temp"),
        QStringLiteral("Tiles"), QStringLiteral("Collide"),
    };
    return names;
}

QString workFolderPath(const QString &programFolder, WorkFolder folder)
{
    return programFolder + workFolderNames().at(int(folder));
}

void createWorkFolders(const QString &programFolder)
{
    for (const QString &name : workFolderNames()) {
        const QString folder = programFolder + name;
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);   // outcome ignored: the command that needs it reports
    }
}

} // namespace quadrivo
