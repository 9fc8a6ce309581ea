#pragma once

#include <QString>
#include <QStringList>

namespace quadrivo {

// The folder of the running executable with a trailing '/', from its directory path.
QString programFolderFrom(const QString &executableDir);

// Where the program keeps its files. Two layouts of the installed files exist:
// - Portable: the System pictures beside the executable (the build's runnable folder, an
//   unpacked archive). The program folder is the executable's folder, and everything is there.
// - System: the executable in PREFIX/bin and its data in PREFIX/share/quadrivo. The program
//   folder is the user's own data folder for the program ($XDG_DATA_HOME/quadrivo/, by default
//   ~/.local/share/quadrivo/); the System pictures and the demo sets are read from the installed
//   data folder.
// The kind follows from where the files lie, never from permissions, so that it is the same for
// every user.
enum class InstallKind { Portable, System };

struct ProgramFolders
{
    InstallKind kind = InstallKind::Portable;
    QString programFolder;   // holds the work folders; ends with '/'
    QString systemFolder;    // holds 0.bmp and ABOUTFRM.BMP; ends with '/'
    QString sharedFolder;    // System kind: the installed data folder (ends with '/'); else empty
};

// The rule itself, on facts handed in: the executable's folder, whether a "System" folder lies
// beside it, whether one lies in ../share/quadrivo beside it, and the environment's
// XDG_DATA_HOME and HOME. The System pictures beside the executable make it portable; only their
// absence together with an installed data folder makes it a system install (a portable folder
// that lost its System folder stays portable, so its start reports the missing picture there).
// An XDG_DATA_HOME that is empty or not absolute is ignored, as the base directory rules say.
ProgramFolders programFoldersFor(const QString &executableDir, bool systemBeside,
                                 bool systemInstalled, const QString &xdgDataHome,
                                 const QString &home);

// The same rule on the file system and the process environment.
ProgramFolders locateProgramFolders(const QString &executableDir);

// System kind: makes programFolder/Tiles/Demo and programFolder/Collide/Demo folders of the
// user's whose entries are links to the installed demo sets' files, where nothing of that name
// exists yet (a folder, a file or a link of the user's, even a broken one, is left alone) and the
// folder that would hold it exists. The folder is the user's, so what is written into it (an
// export of an unsaved layout lands in the folder of the set last loaded) stays out of the
// installed prefix; the pictures stay shared, and the user's layouts, which name them by their
// path, keep working across upgrades. The whole-folder link that earlier versions made (a link
// of that name to the installed set) is replaced by such a folder; the pictures keep their paths.
// Does nothing for the portable kind. Failures are passed over like those of the work folders.
void linkDemoSets(const ProgramFolders &folders);

// The part of a path up to and including its last '/'; empty for a bare file name.
QString folderOf(const QString &path);

// folder + decimal tile number + ".bmp"; the folder is expected to end with '/' (or be empty).
QString tilePicturePath(const QString &folder, int tile);

// "Export", "Docs", "Temp", "Tiles", "Collide": the folders made beside the executable, in order.
const QStringList &workFolderNames();

// The work folders by their place in workFolderNames().
enum class WorkFolder { Export, Docs, Temp, Tiles, Collide };

// programFolder + the work folder's name, with no trailing '/'.
QString workFolderPath(const QString &programFolder, WorkFolder folder);

// Creates each work folder that is missing, with its missing parents. A folder that cannot be
// made is passed over: the command that later needs it reports the failure.
void createWorkFolders(const QString &programFolder);

} // namespace quadrivo
