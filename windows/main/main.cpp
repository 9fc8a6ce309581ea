#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/paths.h"
#include "platform/settingsfolder.h"
#include "resources/icons.h"
#include "windows/main/programstart.h"
#include "windows/main/tprincipal.h"

int main(int argc, char *argv[])
{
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
    program.programFolder = quadrivo::programFolderFrom(QCoreApplication::applicationDirPath());
    ProgramWindows windows(program);
    program.Principal->show();
    return app.exec();
}
