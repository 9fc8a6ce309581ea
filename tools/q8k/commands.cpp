#include "tools/q8k/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/collision.h"
#include "core/exportname.h"
#include "core/layoutcheck.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/savefile.h"
#include "pictures/picturekind.h"
#include "pictures/error.h"
#include "tools/q8k/backend.h"
#include "tools/q8k/exportplan.h"
#include "tools/q8k/workers.h"
#include "tools/q8k/q8k.h"
#include "tools/q8k/thumbnail.h"

namespace quadrivo::q8k {

const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("Write to <path>."), QStringLiteral("path"));

const QCommandLineOption kSize(QStringLiteral("size"),
                               QStringLiteral("Fit the picture into <N> by <N> pixels (default 256)."),
                               QStringLiteral("N"), QStringLiteral("256"));

namespace {

// The largest --size of a thumbnail; a larger one is a usage error.
constexpr int kLargestThumbnail = 4096;

// True when one of the layouts names an icon or a metafile and this build cannot read them; the
// full build reads no layout for it. A layout that cannot be read is left to the command, which
// reports it the same in both builds.
bool layoutsNeedPictureCode(const QStringList &layouts)
{
    if (readsEveryPicture())
        return false;
    for (const QString &layout : layouts) {
        LayoutText text;
        QString error;
        if (text.load(layout, &error) && namesIconsOrMetafiles(text))
            return true;
    }
    return false;
}

// A failure with the layout file and line it belongs to, reported as FILE:LINE: message.
QString at(const QString &file, int line, const QString &message)
{
    return file + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + message;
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

// The layout files of the command line: at least one.
QStringList layoutArguments(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        throw UsageError{QStringLiteral("needs at least one layout file")};
    QStringList layouts;
    for (const QString &a : args)
        layouts.append(fileArgument(a, QStringLiteral("a layout")));
    return layouts;
}

// Reads a layout file as the editor's Abrir does: by the name's own bytes, through the reader
// that refuses pipes, devices, folders and files too large to be a layout.
LayoutText readLayout(const QString &path)
{
    LayoutText text;
    QString error;
    check(text.load(path, &error), error);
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
        raise(QStringLiteral("Cannot open folder \"%1\". %2")
                  .arg(argument, qt_error_string(ENOENT)));
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The folder goes into every address line written; a line break in it would split those
    // lines, so such a folder is refused as the editor's Carregar refuses it.
    if (holdsLineBreak(folder))
        raise(lineBreakInFolderMessage(folder));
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
    check(writeFileAtomically(path, bytes, &error), error);
}

void saveLayout(const LayoutText &text, const QString &path)
{
    QString error;
    check(text.save(path, &error), error);
}

// Runs `save`, which writes `target`, then prints the target's name; a failure on the way is
// reported instead. The status of the one file.
int saveAndReport(const QString &target, const std::function<void()> &save)
{
    try {
        save();
        out() << target << Qt::endl;
    } catch (const PlatformError &e) {
        report(e.message());
        return kFailed;
    }
    return kDone;
}

// The layout `text`, read from the file `layout`, composed; a picture that cannot be loaded is
// reported at its address line.
Pixels composeLayoutText(const QString &layout, const LayoutText &text)
{
    const auto loader = newCellLoader();
    Pixels canvas;
    int failedCell = 0;
    QString error;
    if (!composeLayout(text, *loader, &canvas, &failedCell, &error))
        raise(at(layout, cellInfo(failedCell).addressLine, error));
    return canvas;
}

bool isPngName(const QString &path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

} // namespace

int runExport(const QCommandLineParser &parser)
{
    const QStringList layouts = layoutArguments(parser);
    const bool hasOutput = parser.isSet(kOutput);
    const QString output = hasOutput ? fileArgument(parser.value(kOutput), QStringLiteral("the output"))
                                     : QString();
    // Several layouts, or an existing folder: -o is the folder that the bitmaps go into.
    const bool intoFolder = hasOutput && (layouts.size() > 1 || QFileInfo(output).isDir());
    const bool png = hasOutput && !intoFolder && isPngName(output);
    handOverWhen(png);

    ExportPlan plan;
    for (const QString &layout : layouts) {
        QString target;
        if (!hasOutput)
            target = baseBeside(layout) + QStringLiteral(".bmp");
        else if (intoFolder)
            target = output + QLatin1Char('/') + QFileInfo(baseBeside(layout)).fileName()
                     + QStringLiteral(".bmp");
        else
            target = output;
        plan.add(layout, target);
        // In q8k the first layout that needs q8k-full ends the reading.
        handOverWhen(plan.needsPictureCode);
    }
    plan.groupIntoChains();

    // The metafile renderer is looked for beside this program from the workers: Qt keeps the
    // program's path once it has been asked for it, so it is asked here, before they start.
    QCoreApplication::applicationDirPath();

    BatchFileWriter writer;
    // One layout: what a worker does with it, its outcome, taken by the calling thread.
    struct Outcome
    {
        bool written = false;
        QString message;
    };
    // A chain's layouts in their order, each refused when an earlier one of the chain (the same
    // key) was written.
    auto runChain = [&](int chain, OrderedRun<Outcome> &run) {
        QSet<QString> written;
        for (const int i : plan.chains.at(chain)) {
            ExportPlan::Item &item = plan.items[size_t(i)];
            Outcome outcome;
            try {
                if (written.contains(item.key))
                    raise(QStringLiteral("%1: not written to \"%2\", which an earlier layout of this "
                                         "command was written to").arg(item.layout, item.target));
                Pixels canvas = [&] {
                    const LayoutText text = plan.takeText(i);
                    // A name made from the layout's never replaces a picture of the sets it is
                    // drawn from (the editor refuses the same); a file named by -o is written as
                    // asked.
                    if (item.target != output && replacesSetPicture(item.target, pictureFolders(text)))
                        raise(cannotCreateFileMessage(item.key, setPictureReason()));
                    return composeLayoutText(item.layout, text);
                }();
                const QByteArray bytes = png ? pngBytes(std::move(canvas)) : encodeBmp24(canvas.view());
                QString error;
                check(writer.write(item.target, bytes, &error), error);
                written.insert(item.key);
                outcome.written = true;
            } catch (const PlatformError &e) {
                outcome.message = e.message();
            }
            run.put(i, std::move(outcome));
        }
    };
    const int threads = std::min(usableProcessors(), int(plan.chains.size()));
    OrderedRun<Outcome> run(int(plan.chains.size()), int(plan.items.size()), threads, runChain);

    int status = kDone;
    for (int i = 0; i < int(plan.items.size()); ++i) {
        const Outcome outcome = run.take(i);
        if (outcome.written) {
            out() << plan.items[size_t(i)].target << Qt::endl;
        } else {
            report(outcome.message);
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
    return saveAndReport(target, [&] {
        const LayoutText text = readLayout(layout);
        const QString folder = pictureFolder(folderArgument);
        LayoutText derived;
        appendCollisionText(derived, text, folder);
        saveLayout(derived, target);
    });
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
    return saveAndReport(target, [&] {
        // A new layout window holds the placeholder text until its first fill makes it fresh.
        LayoutText text = LayoutText::placeholder();
        text.makeFresh(pictureFolder(folderArgument));
        saveLayout(text, target);
    });
}

int runCheck(const QCommandLineParser &parser)
{
    const QStringList layouts = layoutArguments(parser);
    handOverWhen(layoutsNeedPictureCode(layouts));

    int status = kDone;
    for (const QString &layout : layouts) {
        try {
            const LayoutText text = readLayout(layout);
            const auto loader = newCellLoader();
            for (const LayoutFinding &finding : checkLayout(text, *loader)) {
                out() << at(layout, finding.line, finding.message) << Qt::endl;
                if (!finding.note)
                    status = kFailed;
            }
        } catch (const PlatformError &e) {
            report(e.message());
            status = kFailed;
        }
    }
    return status;
}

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
    return saveAndReport(target, [&] {
        writeFile(target, thumbnailPng(layout, readLayout(layout), size));
    });
}

} // namespace quadrivo::q8k
