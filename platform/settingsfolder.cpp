#include "platform/settingsfolder.h"

#include <QDir>
#include <QSettings>

namespace quadrivo {

namespace {

void redirectSettings(const QString &path)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

} // namespace

PrivateSettingsFolder::PrivateSettingsFolder()
    // Without a temporary folder, a path under a file that is no folder: nothing can be read
    // there and nothing written.
    : mDir(QDir::tempPath() + QStringLiteral("/quadrivo-settings-XXXXXX"))
    , mPath(mDir.isValid() ? mDir.path() : QStringLiteral("/dev/null/settings"))
{
    redirectSettings(mPath);
}

PrivateSettingsFolder::~PrivateSettingsFolder()
{
    // Settings written after this go nowhere rather than into the user's folder.
    redirectSettings(QStringLiteral("/dev/null/settings"));
}

} // namespace quadrivo
