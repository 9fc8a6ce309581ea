// q8k: the layout commands of the editor from the command line, for builds that turn layout files
// into bitmaps and collision layouts without opening a window. It needs no display: the rules,
// the pictures and the one layout pipeline come from core/ and pictures/, shared with the editor.
//
// It is built twice, from the same files but one (backend.h). q8k links the bitmap loader on Qt
// Core only, so it starts without Qt's GUI library: it does everything itself when the pictures
// are bitmaps. For a layout that names an icon or a metafile, a PNG output and thumbnails it
// hands the unchanged command line to q8k-full, which links the loader over the picture cache,
// before it reads a picture, writes or prints anything. Both give the same files, messages and
// statuses.
//
//   q8k export LAYOUT.Q8K... [-o OUT]
//   q8k collide LAYOUT.Q8K COLLISION_FOLDER [-o OUT.Q8K]
//   q8k new TILE_FOLDER -o OUT.Q8K
//   q8k check LAYOUT.Q8K...
//   q8k thumbnail LAYOUT.Q8K OUT.png [--size N]
//
// Status: 0 done, 1 a layout or file failed (the others are still done), 2 a usage error (nothing
// is read or written). "-" is refused as a file name: standard input and output are not used.
//
// The command table, usage errors and help are in commandline.cpp, the commands in commands.cpp.

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <unistd.h>

#include "core/privateprograms.h"
#include "tools/q8k/commandline.h"
#include "tools/q8k/q8k.h"
#include "tools/q8k/thumbnail.h"

namespace quadrivo::q8k {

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

void report(const QString &message)
{
    err() << kProgram << ": " << message << Qt::endl;
}

} // namespace quadrivo::q8k

using namespace quadrivo;
using namespace quadrivo::q8k;

namespace {

// Replaces this process with q8k-full, given the same arguments. It is looked for as every
// private program is (privateProgramCandidates()). Returns only when it cannot be run.
int runFullBuild(char **argv)
{
    const QStringList places = privateProgramCandidates(QCoreApplication::applicationDirPath(),
                                                        privateProgramsFromBin(), kFullBuild);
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

} // namespace

int main(int argc, char *argv[])
{
    // Past a file size limit a write fails with EFBIG, reported like any failed write, instead
    // of the signal ending the process with a half-made temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments as given, for q8k-full, and as the commands read them (decoded as Qt
    // decodes them). The application object is made from the program's name alone, so that Qt
    // takes none of them as its own options.
    std::vector<char *> given(argv, argv + argc);
    given.push_back(nullptr);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    int appArgc = 1;
    const auto command = std::find_if(arguments.cbegin() + 1, arguments.cend(), [](const QString &a) {
        return !a.startsWith(QLatin1Char('-'));
    });
    const auto app = newApplication(appArgc, argv, command == arguments.cend() ? QString() : *command);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUADRIVO_VERSION));
    try {
        return run(arguments);
    } catch (const UsageError &e) {
        const QString name = e.command.isEmpty() ? kProgram : kProgram + QLatin1Char(' ') + e.command;
        err() << name << ": " << e.message << " (see " << name << " --help)" << Qt::endl;
        return kUsage;
    } catch (const HandOver &) {
        return runFullBuild(given.data());
    }
}
