#include <QApplication>

#include <csignal>
#include <system_error>
#include <thread>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include "core/paths.h"
#include "platform/quitsignals.h"
#include "platform/settingsfolder.h"
#include "resources/icons.h"
#include "windows/main/commandline.h"
#include "windows/main/programstart.h"
#include "windows/main/tprincipal.h"

namespace {

// Reading the system's font configuration (some eighty XML files, then the font caches) is the
// largest single part of the start, and fontconfig does it on the first font any window asks
// for. Started on a second thread at once, it runs while the application object connects to the
// display; Qt's own FcInit() then finds the configuration loaded. FcInit() is safe to call from
// any thread, so a Qt call that came first would only load it a second time.
class FontSetUp
{
public:
    FontSetUp()
    {
        try {
            mThread = std::thread([] { FcInit(); });
        } catch (const std::system_error &) {
            // No thread to spare: Qt loads the configuration itself when it needs it.
        }
    }
    ~FontSetUp() { wait(); }
    FontSetUp(const FontSetUp &) = delete;
    FontSetUp &operator=(const FontSetUp &) = delete;

    void wait()
    {
        if (mThread.joinable())
            mThread.join();
    }

private:
    std::thread mThread;
};

} // namespace

int main(int argc, char *argv[])
{
    if (const int status = handleCommandLine(argc, argv); status >= 0)
        return status;

    // Past a file size limit a write fails with EFBIG and the error box says so, instead of the
    // signal ending the program with its windows and their unsaved layouts.
    std::signal(SIGXFSZ, SIG_IGN);

    FontSetUp fonts;

    // Caught from before the settings folder is made until after it is gone.
    quadrivo::QuitSignals quitSignals;
    // Made before the application object, so that it goes after it and every settings object.
    const quadrivo::PrivateSettingsFolder settings;
    QApplication app(argc, argv);
    fonts.wait();   // before the first widget asks for a font
    QApplication::setStyle(new ProgramStyle);
    QApplication::setApplicationName(QStringLiteral("quadrivo"));
    QApplication::setWindowIcon(quadrivo::programIcon());

    // Qt's dialogs and buttons, the reasons of the boxes and the dialogs' dates all in Portuguese.
    const ProgramLanguage language;

    Program program;
    const quadrivo::ProgramFolders folders =
        quadrivo::locateProgramFolders(QCoreApplication::applicationDirPath());
    program.programFolder = folders.programFolder;
    program.systemFolder = folders.systemFolder;
    ProgramWindows windows(program);
    // After the frame's start has made Tiles and Collide: a system install shows its demo sets there.
    quadrivo::linkDemoSets(folders);
    // Logout, a closed terminal or Ctrl+C: Sair, then the end of any box or dialog still open
    // (each returns as if cancelled), so the program ends as it does from its menu.
    quitSignals.quitOnSignal(program.Principal, [&program] {
        program.Principal->FileExit1Execute();
        QCoreApplication::quit();
    });
    program.Principal->show();
    return app.exec();
}
