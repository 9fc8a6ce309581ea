/*
 * Parses the command line in two passes and starts the chosen command. run() reads the options
 * before the command name and leaves everything after it untouched; runCommand() then reads that
 * rest with a second parser, which the command's table row has filled. The row also gives the
 * function to run, whose status goes back to the caller. Usage errors and the hand-over to
 * q8k-full leave as exceptions, so a returned status means that help, the version or a command
 * ran.
 */
#include "tools/q8k/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <functional>

#include "tools/q8k/backend.h"
#include "tools/q8k/commands.h"
#include "tools/q8k/q8k.h"

namespace quadrivo::q8k {

namespace {

// One command: its name, what it does, how its arguments read, and how it runs.
struct Command
{
    QString name;
    QString summary;
    // Fills the command's own parser, so it has to run before that parser parses; run then gets
    // the parsed result.
    std::function<void(QCommandLineParser &)> declare;
    std::function<int(const QCommandLineParser &)> run;
    bool fullBuildOnly = false;   // q8k hands it over whatever its arguments
};

// Built when called, not as a global: it reads kOutput and kSize, globals of another source file
// that might not be constructed yet during static initialization. The order of the rows is the
// order in the help.
QList<Command> commands()
{
    // Positional arguments declared here and below only feed the help text; the parser accepts any
    // number of them, so each run function counts its own.
    auto layouts = [](QCommandLineParser &p) {
        p.addPositionalArgument(QStringLiteral("LAYOUT.Q8K..."), QStringLiteral("Layout files."));
    };
    return {
        {QStringLiteral("export"),
         QStringLiteral("Compose layouts into 512 by 384 bitmaps, as Exportar Bitmap does."),
         [layouts](QCommandLineParser &p) {
             layouts(p);
             // Reuses only kOutput's names, with a description for this command. The run functions
             // look the option up through kOutput, which goes by name, so the names must stay the
             // same.
             p.addOption(QCommandLineOption(
                 kOutput.names(),
                 QStringLiteral("For one layout, the file to write (a name ending in .png writes "
                                "PNG, any other BMP) or a folder; for several, the folder. "
                                "Without it each bitmap goes beside its layout, named after the "
                                "layout's file name up to its first \".\" after its first "
                                "character, plus \".bmp\"."),
                 QStringLiteral("OUT")));
         },
         runExport},
        {QStringLiteral("collide"),
         QStringLiteral("Derive the collision layout, as Detectar Colisão does."),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("LAYOUT.Q8K"), QStringLiteral("The layout file."));
             p.addPositionalArgument(QStringLiteral("COLLISION_FOLDER"),
                                     QStringLiteral("The collision set's folder (or its .Q8C file)."));
             p.addOption(QCommandLineOption(
                 kOutput.names(),
                 QStringLiteral("The layout file to write; without it NAME.col.Q8K beside the "
                                "layout (NAME: its file name up to its first \".\" after its "
                                "first character)."),
                 QStringLiteral("OUT.Q8K")));
         },
         runCollide},
        {QStringLiteral("new"),
         QStringLiteral("Write the fresh layout of a tile set: tile 0 in every cell."),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("TILE_FOLDER"),
                                     QStringLiteral("The tile set's folder (or its marker file)."));
             p.addOption(QCommandLineOption(kOutput.names(),
                                            QStringLiteral("The layout file to write (required)."),
                                            QStringLiteral("OUT.Q8K")));
         },
         runNew},
        {QStringLiteral("check"),
         QStringLiteral("Report faults of layouts as FILE:LINE: message; status 1 when there is any."),
         layouts, runCheck},
        {QStringLiteral("thumbnail"),
         QStringLiteral("Write the composed layout scaled to fit N by N pixels as PNG."),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("LAYOUT.Q8K"), QStringLiteral("The layout file."));
             p.addPositionalArgument(QStringLiteral("OUT.png"),
                                     QStringLiteral("The PNG file to write, whatever its name."));
             // Added whole, so its default of 256 comes along and parser.value(kSize) has a value
             // without --size.
             p.addOption(kSize);
         },
         runThumbnail, true},
    };
}

// QCommandLineParser's help starts "Usage: <program> [options]"; a command's help names it too.
QString helpFor(const QCommandLineParser &parser, const QString &command)
{
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        // Swaps the program as it was called for kProgram and the command: with "collide", "Usage:
        // ./q8k [options]" keeps its tail from the space before "[options]". A text that starts
        // differently is returned unchanged.
        const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
        text = usage + kProgram + (command.isEmpty() ? QString() : QLatin1Char(' ') + command)
               + text.mid(end);
    }
    return text;
}

int runCommand(const Command &command, QStringList arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    const QCommandLineOption help = parser.addHelpOption();
    command.declare(parser);
    // parse() skips the first entry as the program's name; without this one, the layout in "check
    // a.Q8K" would be lost.
    arguments.prepend(kProgram + QLatin1Char(' ') + command.name);
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText(), command.name};
    // Tested before the command runs, so help needs none of the required arguments. The name
    // help-all is registered by addHelpOption() too.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out() << helpFor(parser, command.name);
        return kDone;
    }
    // The run functions throw UsageError without a command. Catching by reference and rethrowing
    // with a bare throw passes on the same object, now with the name filled in.
    try {
        return command.run(parser);
    } catch (UsageError &e) {
        e.command = command.name;
        throw;
    }
}

} // namespace

int run(const QStringList &arguments)
{
    const QList<Command> all = commands();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quadrivo's layout commands without the editor."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("One of the commands below; q8k COMMAND --help "
                                                "tells more."),
                                 QStringLiteral("COMMAND [arguments]"));
    // Everything from the command on belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // For "q8k export --help" both words end up positional, so --help reaches the command's
    // parser; "q8k --help export" shows the general help.
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(version)) {
        out() << kProgram << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return kDone;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = helpFor(parser, QString()) + QStringLiteral("\nCommands:\n");
        // The width -9 pads names on the right to nine characters, the length of "thumbnail", so
        // the summaries line up.
        for (const Command &c : all)
            text += QStringLiteral("  %1  %2\n").arg(c.name, -9).arg(c.summary);
        text += QStringLiteral("\nStatus: 0 done, 1 a layout or file failed, 2 a usage error.\n");
        out() << text;
        return kDone;
    }
    QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        throw UsageError{QStringLiteral("no command given")};
    const QString name = rest.takeFirst();
    for (const Command &c : all) {
        if (c.name == name) {
            // Comes before the command's arguments are parsed, so in q8k even "thumbnail --help"
            // is handed over. Commands that need q8k-full only for some arguments decide that in
            // their run functions.
            handOverWhen(c.fullBuildOnly);
            return runCommand(c, rest);
        }
    }
    throw UsageError{QStringLiteral("unknown command \"%1\"").arg(name)};
}

} // namespace quadrivo::q8k
