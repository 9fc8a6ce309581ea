#include "core/paths.h"

#include <QDir>
#include <QFileInfo>

namespace quadrivo {

QString programFolderFrom(const QString &executableDir)
{
    if (executableDir.endsWith(QLatin1Char('/')))
        return executableDir;
    return executableDir + QLatin1Char('/');
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return path.left(slash + 1);
}

QString tilePicturePath(const QString &folder, int tile)
{
    return folder + QString::number(tile) + QLatin1String(".bmp");
}

const QStringList &workFolderNames()
{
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
