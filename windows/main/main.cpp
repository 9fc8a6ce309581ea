#include <QApplication>

#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "core/paths.h"
#include "platform/imagecontrol.h"
#include "platform/quitsignals.h"
#include "platform/settingsfolder.h"
#include "platform/singleinstance.h"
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
    EditorStart start;
    if (const int status = handleCommandLine(argc, argv, start); status >= 0)
        return status;

    // One editor per user and display: a later start hands its files to the running one and
    // ends, before it connects to the display. Without a private runtime folder, or when the
    // socket's place holds something that is not ours, every start is an editor of its own.
    const QString socketPath = start.newInstance ? QString() : quadrivo::editorSocketPath();
    if (!socketPath.isEmpty()) {
        switch (quadrivo::handToRunningEditor(socketPath, start.files)) {
        case quadrivo::HandOver::Handed:
            return 0;
        case quadrivo::HandOver::Failed:
            std::fputs("quadrivo: the editor already running did not answer; starting another one.\n", stderr);
            break;
        case quadrivo::HandOver::NoEditor:
        case quadrivo::HandOver::Refused:
            break;
        }
    }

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
    // The desktop entry's id: a Wayland desktop matches the windows (their app_id) to the entry
    // and its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quadrivo.Quadrivo"));
    // Listening before the windows are made: a start that comes meanwhile finds this editor, and
    // what it hands over waits in the socket until the event loop runs.
    quadrivo::EditorServer editorServer;
    if (!socketPath.isEmpty())
        editorServer.listen(socketPath);
    // Slots and cells read as buttons with a press action to screen readers.
    quadrivo::ImageControl::installAccessibility();

    // Qt's dialogs and buttons, the reasons of the boxes and the dialogs' dates all in Portuguese.
    const ProgramLanguage language;

    Program program;
    // The boxes and dialogs show the program's icon too, from the set every window takes it from.
    QApplication::setWindowIcon(program.icons.program());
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
    TPrincipal *frame = program.Principal;
    QObject::connect(&editorServer, &quadrivo::EditorServer::filesHanded, frame, [frame](const QStringList &files) {
        frame->bringToFront();
        frame->openHandedFiles(files);
    });
    frame->openHandedFiles(start.files);
    return app.exec();
}
