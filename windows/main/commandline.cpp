#include "windows/main/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// The options that QGuiApplication and QApplication take out of the command line themselves. They
// are known here only so that they are not refused; they stay in argv for the application object.
// --help lists the program's own options, --help-all these too.
struct QtOption
{
    const char *name;
    const char *valueName;   // nullptr for a switch
    const char *description;
};

const QtOption qtOptions[] = {
    {"style", "style", "Qt: the widget style (fusion, windows)."},
    {"stylesheet", "file", "Qt: a style sheet for every window."},
    {"widgetcount", nullptr, "Qt: counts the widgets left at the end."},
    {"reverse", nullptr, "Qt: lays the windows out from right to left."},
    {"platform", "name[:options]", "Qt: the window system plugin (xcb, wayland, offscreen)."},
    {"platformpluginpath", "path", "Qt: where the window system plugins are looked for."},
    {"platformtheme", "theme", "Qt: the desktop theme plugin."},
    {"plugin", "plugin", "Qt: an extra plugin to load (input devices)."},
    {"qwindowgeometry", "geometry", "Qt: the main window's place and size (WxH+X+Y)."},
    {"qwindowicon", "icon", "Qt: the main window's icon."},
    {"qwindowtitle", "title", "Qt: the main window's title."},
    {"session", "session", "Qt: the session to restore."},
    {"display", "display", "Qt: the X display to use (host:screen)."},
    {"geometry", "geometry", "Qt: the main window's place and size on X (WxH+X+Y)."},
};

bool isSetInEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// A window system to start on: a display named in the environment, a platform plugin chosen
// there, or either given as Qt's option.
bool displayGiven(bool platformOrDisplayOption)
{
    return isSetInEnvironment("DISPLAY") || isSetInEnvironment("WAYLAND_DISPLAY")
           || isSetInEnvironment("QT_QPA_PLATFORM") || platformOrDisplayOption;
}

// Without a window system Qt would abort the program with a message about reinstalling it.
int refuseWithoutDisplay()
{
    std::fputs("quadrivo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the editor needs a "
               "graphical session; q8k works without one.\n",
               stderr);
    return 1;
}

void addOptions(QCommandLineParser &parser, bool listQtOptions)
{
    for (const QtOption &qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description));
        if (qt.valueName)
            option.setValueName(QString::fromLatin1(qt.valueName));
        if (!listQtOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

int handleCommandLine(int argc, char *argv[], EditorStart &start)
{
    if (argc <= 1)
        return displayGiven(false) ? -1 : refuseWithoutDisplay();
    // A core application only: it needs no display and is gone before the GUI one is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quadrivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRIVO_VERSION));

    const auto makeParser = [](QCommandLineParser &parser, bool listQtOptions) {
        parser.setApplicationDescription(QStringLiteral(
            "Quadrivo 1.1 KT, the editor of screen layouts for tile games.\n"
            "Without options it opens the editor, which needs a graphical session.\n"
            "Tile set and collision set markers given load first, as Tiles > Carregar de loads\n"
            "them, then every other file opens in a layout window, as Arquivo > Abrir opens it.\n"
            "When an editor of the same user runs on the same display, the files open there.\n"
            "Layouts are exported and checked from the command line with q8k."));
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("Layouts (.Q8K) to open, tile set (.Q8S, ...) or collision set (.Q8C) markers to load."),
                                     QStringLiteral("[FILE...]"));
        parser.addOption(QCommandLineOption(
            QStringLiteral("new-instance"),
            QStringLiteral("Start an editor of its own, even when one runs for this user on this display.")));
        // Qt's options are single words after one dash (-style fusion), as Qt reads them.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        addOptions(parser, listQtOptions);
    };
    QCommandLineParser parser;
    makeParser(parser, false);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "quadrivo: %s Try quadrivo --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser all;
        makeParser(all, true);
        std::fputs(qPrintable(all.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("quadrivo %s\n", QUADRIVO_VERSION);
        return 0;
    }
    if (!displayGiven(parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"))))
        return refuseWithoutDisplay();
    // Absolute from the folder the command was given in: the running editor that may take
    // them has a current folder of its own.
    for (const QString &file : parser.positionalArguments())
        start.files.append(QFileInfo(file).absoluteFilePath());
    start.newInstance = parser.isSet(QStringLiteral("new-instance"));
    return -1;
}
