#pragma once

#include <QString>
#include <QStringList>

namespace quadrivo {

// The folder of the running executable with a trailing '/', from its directory path.
QString programFolderFrom(const QString &executableDir);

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
