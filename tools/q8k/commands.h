#pragma once

// The layout commands. Each reads its arguments from the parsed command line, throws UsageError
// for a wrong one before it reads or writes anything, and returns its status (q8k.h).

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace quadrivo::q8k {

extern const QCommandLineOption kOutput;   // -o, --output
extern const QCommandLineOption kSize;     // --size, of thumbnail

int runExport(const QCommandLineParser &parser);
int runCollide(const QCommandLineParser &parser);
int runNew(const QCommandLineParser &parser);
int runCheck(const QCommandLineParser &parser);
int runThumbnail(const QCommandLineParser &parser);

} // namespace quadrivo::q8k
