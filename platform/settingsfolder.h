#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quadrivo {

// Qt's own file dialog keeps its last folder, history and side bar in a settings file in the
// user's configuration folder ("QtProject.conf", organisation "QtProject"), written on every use
// and read back at the next start. The program keeps nothing between runs: while this object
// lives, every settings file Qt reads or writes (user and system scope) is looked for in a
// private temporary folder of its own (mode 0700, in $XDG_RUNTIME_DIR when the session has one,
// else in the temporary folder), removed with it. Make it before the application object, so
// that it outlives every settings object. SIGTERM, SIGHUP and SIGINT end the program through its
// event loop (quitsignals.h), so the folder goes then too.
class PrivateSettingsFolder
{
public:
    PrivateSettingsFolder();
    ~PrivateSettingsFolder();

    PrivateSettingsFolder(const PrivateSettingsFolder &) = delete;
    PrivateSettingsFolder &operator=(const PrivateSettingsFolder &) = delete;

    // The folder settings are redirected to.
    const QString &path() const { return mPath; }

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mPath;
};

} // namespace quadrivo
