#include "windows/main/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int handleCommandLine(int argc, char *argv[])
{
    if (argc <= 1)
        return -1;
    // A core application only: it needs no display and is gone before the GUI one is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quadrivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRIVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quadrivo 1.1 KT, the editor of screen layouts for tile games.\n"
        "Without options it opens the editor, which needs a graphical session.\n"
        "Layouts are exported and checked from the command line with q8k."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "quadrivo: %s Try quadrivo --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quadrivo %s\n", QUADRIVO_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "quadrivo: Unexpected argument '%s': the editor opens no file. Try quadrivo --help.\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }
    return -1;
}
