#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/paths.h"
#include "platform/settingsfolder.h"
#include "resources/icons.h"
#include "windows/main/commandline.h"
#include "windows/main/programstart.h"
#include "windows/main/tprincipal.h"

int main(int argc, char *argv[])
{
    if (const int status = handleCommandLine(argc, argv); status >= 0)
        return status;

    // Made before the application object, so that it goes after it and every settings object.
    const quadrivo::PrivateSettingsFolder settings;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quadrivo"));
    QApplication::setWindowIcon(quadrivo::programIcon());

    // Qt's own dialogs and buttons speak the program's language.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Program program;
    const quadrivo::ProgramFolders folders =
        quadrivo::locateProgramFolders(QCoreApplication::applicationDirPath());
    program.programFolder = folders.programFolder;
    program.systemFolder = folders.systemFolder;
    ProgramWindows windows(program);
    // After the frame's start has made Tiles and Collide: a system install shows its demo sets there.
    quadrivo::linkDemoSets(folders);
    program.Principal->show();
    return app.exec();
}
