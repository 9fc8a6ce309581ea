// q8k: the layout commands of the editor from the command line, for builds that turn layout files
// into bitmaps and collision layouts without opening a window. It needs no display: the rules,
// bitmaps and composing come from the core, icons and metafiles from the picture code, all shared
// with the editor.
//
// This file is built twice. q8k (the light build) links the core only, so it starts without Qt's
// GUI library: it does everything itself when the pictures are bitmaps. For a layout that names
// an icon or a metafile, a PNG output and thumbnails it hands the unchanged command line to the
// full build (q8k-full, built with QUADRIVO_Q8K_FULL and linking the picture code) before it
// reads a picture, writes or prints anything. Both give the same files, messages and statuses.
//
//   q8k export LAYOUT.Q8K... [-o OUT]
//   q8k collide LAYOUT.Q8K COLLISION_FOLDER [-o OUT.Q8K]
//   q8k new TILE_FOLDER -o OUT.Q8K
//   q8k check LAYOUT.Q8K...
//   q8k thumbnail LAYOUT.Q8K OUT.png [--size N]
//
// Status: 0 done, 1 a layout or file failed (the others are still done), 2 a usage error (nothing
// is read or written). "-" is refused as a file name: standard input and output are not used.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <functional>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/bitmaplayout.h"
#include "core/collision.h"
#include "core/exportname.h"
#include "core/layoutcheck.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/pixels.h"
#include "core/savefile.h"

#ifdef QUADRIVO_Q8K_FULL
#include <QBuffer>
#include <QImage>

#include "platform/bitmapfile.h"
#include "platform/error.h"
#include "platform/layoutpictures.h"
#endif

using namespace quadrivo;

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

#ifdef QUADRIVO_Q8K_FULL   // thumbnails are the full build's
// A layout file is 24 short lines; anything this large is not one and is not read.
constexpr int kLargestThumbnail = 4096;
#endif

const QString kProgram = QStringLiteral("q8k");
const QString kFullBuild = QStringLiteral("q8k-full");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A wrong command line: reported on one line, status 2, before anything is read or written.
struct UsageError
{
    explicit UsageError(QString text, QString commandName = {})
        : message(std::move(text))
        , command(std::move(commandName))
    {
    }

    QString message;
    QString command;   // the command it belongs to, when there is one
};

// A layout or file that failed: reported on one line, status 1; the command goes on with the
// next layout where it has one.
struct Failure
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw Failure{message};
}

// Turns the core's bool-and-message results into a Failure.
void need(bool ok, const QString &error)
{
    if (!ok)
        fail(error);
}

// Thrown by the light build when the command needs the full build; main() then runs it.
struct HandOver
{
};

void handOverWhen(bool needed)
{
#ifdef QUADRIVO_Q8K_FULL
    Q_UNUSED(needed);
#else
    if (needed)
        throw HandOver{};
#endif
}

// True when one of the layouts names an icon or a metafile, which only the full build reads
// (always false there). A layout that cannot be read is left to the command, which reports it
// the same in both builds.
bool layoutsNeedPictureCode(const QStringList &layouts)
{
#ifdef QUADRIVO_Q8K_FULL
    Q_UNUSED(layouts);
#else
    for (const QString &layout : layouts) {
        LayoutText text;
        QString error;
        if (text.load(layout, &error) && namesIconsOrMetafiles(text))
            return true;
    }
#endif
    return false;
}

// A failure with the layout file and line it belongs to, reported as FILE:LINE: message.
QString at(const QString &file, int line, const QString &message)
{
    return file + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + message;
}

void report(const QString &message)
{
    err() << kProgram << ": " << message << Qt::endl;
}

// Every file name of the command line goes through here.
QString fileArgument(const QString &argument, const QString &what)
{
    if (argument == QLatin1String("-"))
        throw UsageError{QStringLiteral("\"-\" as %1: standard input and output are not used; "
                                        "name a file (./- for a file called -)").arg(what)};
    if (argument.isEmpty())
        throw UsageError{QStringLiteral("empty name as %1").arg(what)};
    return argument;
}

// Reads a layout file as the editor's Abrir does: by the name's own bytes, through the reader
// that refuses pipes, devices, folders and files too large to be a layout.
LayoutText readLayout(const QString &path)
{
    LayoutText text;
    QString error;
    need(text.load(path, &error), error);
    return text;
}

// A picture folder from the command line: a folder, or a file in it (such as the set's marker
// file, which the editor's dialogs pick). Absolute and ending with '/', as the editor's are.
QString pictureFolder(const QString &argument)
{
    const QFileInfo info(argument);
    QString folder;
    if (info.isDir())
        folder = info.absoluteFilePath();
    else if (info.exists())
        folder = info.absolutePath();
    else
        fail(QStringLiteral("Cannot open folder \"%1\". %2")
                 .arg(argument, qt_error_string(ENOENT)));
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The folder goes into every address line written; a line break in it would split those
    // lines, so such a folder is refused as the editor's Carregar refuses it.
    if (holdsLineBreak(folder))
        fail(lineBreakInFolderMessage(folder));
    return folder;
}

// Where the editor's export would write, without the export number: the layout's folder, then
// its file name up to its first "." after its first character.
QString baseBeside(const QString &layout)
{
    LayoutText scratch;
    return exportBase(layout, scratch);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    need(writeFileAtomically(path, bytes, &error), error);
}

#ifdef QUADRIVO_Q8K_FULL
using Canvas = QImage;

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        fail(QStringLiteral("PNG image could not be encoded"));
    return bytes;
}

// The exported file's bytes: a PNG picture for a .png name, otherwise a bitmap.
QByteArray exportBytes(const QImage &canvas, bool png)
{
    return png ? encodePng(canvas) : encodeBmp(canvas);
}
#else
using Canvas = Pixels;

// A PNG output has been handed over to the full build before this is reached.
QByteArray exportBytes(const Pixels &canvas, bool png)
{
    Q_ASSERT(!png);
    Q_UNUSED(png);
    return encodeBmp24(canvas.view());
}
#endif

bool isPngName(const QString &path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// Composes a layout; a picture that cannot be loaded is reported at its address line.
// The layout `text`, read from the file `layout`, composed; a failing cell is reported at its line.
Canvas composeLayoutText(const QString &layout, const LayoutText &text)
{
    int failedCell = 0;
#ifdef QUADRIVO_Q8K_FULL
    try {
        return composeLayout(text, &failedCell);
    } catch (const PlatformError &e) {
        if (failedCell == 0)
            fail(e.message());
        fail(at(layout, cellInfo(failedCell).addressLine, e.message()));
    }
#else
    Pixels canvas;
    QString error;
    if (!composeBitmapLayout(text, &canvas, &failedCell, &error))
        fail(at(layout, cellInfo(failedCell).addressLine, error));
    return canvas;
#endif
}

QList<LayoutFinding> checkLayoutFile(const LayoutText &text)
{
#ifdef QUADRIVO_Q8K_FULL
    return checkLayout(text);
#else
    return checkBitmapLayout(text);
#endif
}

// One command: its name, what it does, how its arguments read, and how it runs.
struct Command
{
    QString name;
    QString summary;
    std::function<void(QCommandLineParser &)> declare;
    std::function<int(const QCommandLineParser &)> run;
    bool fullBuildOnly = false;   // the light build hands it over whatever its arguments
};

const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("Write to <path>."), QStringLiteral("path"));

int runExport(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        throw UsageError{QStringLiteral("needs at least one layout file")};
    QStringList layouts;
    for (const QString &a : args)
        layouts.append(fileArgument(a, QStringLiteral("a layout")));
    const bool hasOutput = parser.isSet(kOutput);
    const QString output = hasOutput ? fileArgument(parser.value(kOutput), QStringLiteral("the output"))
                                     : QString();
    // Several layouts, or an existing folder: -o is the folder that the bitmaps go into.
    const bool intoFolder = hasOutput && (layouts.size() > 1 || QFileInfo(output).isDir());
    const bool png = hasOutput && !intoFolder && isPngName(output);
    handOverWhen(png || layoutsNeedPictureCode(layouts));

    int status = kDone;
    QSet<QString> written;
    for (const QString &layout : layouts) {
        try {
            QString target;
            if (!hasOutput)
                target = baseBeside(layout) + QStringLiteral(".bmp");
            else if (intoFolder)
                target = output + QLatin1Char('/') + QFileInfo(baseBeside(layout)).fileName()
                         + QStringLiteral(".bmp");
            else
                target = output;
            const QString key = QFileInfo(target).absoluteFilePath();
            if (written.contains(key))
                fail(QStringLiteral("%1: not written to \"%2\", which an earlier layout of this "
                                     "command was written to").arg(layout, target));
            // The layout's text goes once it is drawn, before the bitmap is encoded.
            const Canvas canvas = [&] {
                const LayoutText text = readLayout(layout);
                // A name made from the layout's never replaces a picture of the sets it is drawn
                // from (the editor refuses the same); a file named by -o is written as asked.
                if (target != output && replacesSetPicture(target, pictureFolders(text)))
                    fail(cannotCreateFileMessage(key, setPictureReason()));
                return composeLayoutText(layout, text);
            }();
            writeFile(target, exportBytes(canvas, png));
            written.insert(key);
            out() << target << Qt::endl;
        } catch (const Failure &e) {
            report(e.message);
            status = kFailed;
        }
    }
    return status;
}

int runCollide(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        throw UsageError{QStringLiteral("needs a layout file and a collision folder")};
    const QString layout = fileArgument(args.at(0), QStringLiteral("the layout"));
    const QString folderArgument = fileArgument(args.at(1), QStringLiteral("the collision folder"));
    const QString target = parser.isSet(kOutput)
                               ? fileArgument(parser.value(kOutput), QStringLiteral("the output"))
                               : baseBeside(layout) + QStringLiteral(".col.Q8K");
    try {
        const LayoutText text = readLayout(layout);
        const QString folder = pictureFolder(folderArgument);
        LayoutText derived;
        appendCollisionText(derived, text, folder);
        QString error;
        need(derived.save(target, &error), error);
        out() << target << Qt::endl;
    } catch (const Failure &e) {
        report(e.message);
        return kFailed;
    }
    return kDone;
}

int runNew(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        throw UsageError{QStringLiteral("needs one tile folder")};
    if (!parser.isSet(kOutput))
        throw UsageError{QStringLiteral("needs -o OUT.Q8K")};
    const QString folderArgument = fileArgument(args.at(0), QStringLiteral("the tile folder"));
    const QString target = fileArgument(parser.value(kOutput), QStringLiteral("the output"));
    try {
        // A new layout window holds the placeholder text until its first fill makes it fresh.
        LayoutText text = LayoutText::placeholder();
        text.makeFresh(pictureFolder(folderArgument));
        QString error;
        need(text.save(target, &error), error);
        out() << target << Qt::endl;
    } catch (const Failure &e) {
        report(e.message);
        return kFailed;
    }
    return kDone;
}

int runCheck(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        throw UsageError{QStringLiteral("needs at least one layout file")};
    QStringList layouts;
    for (const QString &a : args)
        layouts.append(fileArgument(a, QStringLiteral("a layout")));
    handOverWhen(layoutsNeedPictureCode(layouts));

    int status = kDone;
    for (const QString &layout : layouts) {
        try {
            const LayoutText text = readLayout(layout);
            for (const LayoutFinding &finding : checkLayoutFile(text)) {
                out() << at(layout, finding.line, finding.message) << Qt::endl;
                if (!finding.note)
                    status = kFailed;
            }
        } catch (const Failure &e) {
            report(e.message);
            status = kFailed;
        }
    }
    return status;
}

const QCommandLineOption kSize(QStringLiteral("size"),
                               QStringLiteral("Fit the picture into <N> by <N> pixels (default 256)."),
                               QStringLiteral("N"), QStringLiteral("256"));

#ifdef QUADRIVO_Q8K_FULL
int runThumbnail(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        throw UsageError{QStringLiteral("needs a layout file and an output file")};
    const QString layout = fileArgument(args.at(0), QStringLiteral("the layout"));
    const QString target = fileArgument(args.at(1), QStringLiteral("the output"));
    bool ok = false;
    const int size = parser.value(kSize).toInt(&ok);
    if (!ok || size < 1 || size > kLargestThumbnail)
        throw UsageError{QStringLiteral("--size must be a whole number 1 to %1, not \"%2\"")
                             .arg(kLargestThumbnail).arg(parser.value(kSize))};
    try {
        const Canvas canvas = composeLayoutText(layout, readLayout(layout));   // the text gone
        const QImage image = canvas.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        writeFile(target, encodePng(image));
        out() << target << Qt::endl;
    } catch (const Failure &e) {
        report(e.message);
        return kFailed;
    }
    return kDone;
}
#else
// Never called: the light build hands thumbnail over before it runs the command.
int runThumbnail(const QCommandLineParser &)
{
    return kFailed;
}
#endif

QList<Command> commands()
{
    auto layouts = [](QCommandLineParser &p) {
        p.addPositionalArgument(QStringLiteral("LAYOUT.Q8K..."), QStringLiteral("Layout files."));
    };
    return {
        {QStringLiteral("export"),
         QStringLiteral("Compose layouts into 512 by 384 bitmaps, as Exportar Bitmap does."),
         [layouts](QCommandLineParser &p) {
             layouts(p);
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
    arguments.prepend(kProgram + QLatin1Char(' ') + command.name);
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText(), command.name};
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out() << helpFor(parser, command.name);
        return kDone;
    }
    try {
        return command.run(parser);
    } catch (UsageError &e) {
        e.command = command.name;
        throw;
    }
}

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
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(version)) {
        out() << kProgram << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return kDone;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = helpFor(parser, QString()) + QStringLiteral("\nCommands:\n");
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
            handOverWhen(c.fullBuildOnly);
            return runCommand(c, rest);
        }
    }
    throw UsageError{QStringLiteral("unknown command \"%1\"").arg(name)};
}

#ifndef QUADRIVO_Q8K_FULL
// Replaces this process with the full build, given the same arguments. It lies beside this
// program in the build's app folder and in the portable folder, and in the libexec folder of an
// install (QUADRIVO_Q8K_FULL_FROM_BIN, relative to the bin folder). It is found from this
// program's own file (/proc/self/exe), never through PATH or the environment. Returns only when
// it cannot be run.
int runFullBuild(char **argv)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList places{
        here + QLatin1Char('/') + kFullBuild,
        QDir::cleanPath(here + QLatin1Char('/') + QStringLiteral(QUADRIVO_Q8K_FULL_FROM_BIN)
                        + QLatin1Char('/') + kFullBuild)};
    for (const QString &path : places) {
        ::execv(QFile::encodeName(path).constData(), argv);
        if (errno != ENOENT && errno != ENOTDIR) {
            report(QStringLiteral("cannot run %1 (\"%2\"): %3")
                       .arg(kFullBuild, path, qt_error_string(errno)));
            return kFailed;
        }
    }
    report(QStringLiteral("%1, which reads icons and metafiles and writes PNG, is not installed: "
                          "neither \"%2\" nor \"%3\" exists")
               .arg(kFullBuild, places.at(0), places.at(1)));
    return kFailed;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Past a file size limit a write fails with EFBIG, reported like any failed write, instead
    // of the signal ending the process with a half-made temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments as given, for the full build, before Qt sees them.
    std::vector<char *> given(argv, argv + argc);
    given.push_back(nullptr);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRIVO_VERSION));
    try {
        return run(QCoreApplication::arguments());
    } catch (const UsageError &e) {
        const QString name = e.command.isEmpty() ? kProgram : kProgram + QLatin1Char(' ') + e.command;
        err() << name << ": " << e.message << " (see " << name << " --help)" << Qt::endl;
        return kUsage;
    } catch (const HandOver &) {
#ifdef QUADRIVO_Q8K_FULL
        return kFailed;   // never thrown here
#else
        return runFullBuild(given.data());
#endif
    }
}
