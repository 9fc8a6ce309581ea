#include "platform/settingsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace quadrivo {

namespace {

void redirectSettings(const QString &path)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

// Where the folder may go, best first: the session's runtime folder (the user's own, in memory,
// emptied at logout) when there is one, then the system's temporary folder.
QStringList settingsParents()
{
    QStringList parents;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        parents << runtime;
    parents << QDir::tempPath();
    return parents;
}

} // namespace

PrivateSettingsFolder::PrivateSettingsFolder()
{
    // QTemporaryDir makes the folder readable by its owner only (mode 0700).
    for (const QString &parent : settingsParents()) {
        mDir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/quadrivo-settings-XXXXXX"));
        if (mDir->isValid())
            break;
    }
    // Without any such folder, a path under a file that is no folder: nothing can be read there
    // and nothing written.
    mPath = mDir->isValid() ? mDir->path() : QStringLiteral("/dev/null/settings");
    redirectSettings(mPath);
}

PrivateSettingsFolder::~PrivateSettingsFolder()
{
    // Settings written after this go nowhere rather than into the user's folder.
    redirectSettings(QStringLiteral("/dev/null/settings"));
}

} // namespace quadrivo
