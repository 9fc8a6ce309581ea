#pragma once

#include <QString>
#include <QStringList>

namespace quadrivo {

// The install's private folder for the programs that only the program itself runs (q8k-full,
// quadrivo-metafile), relative to the folder of the executables: "../libexec/quadrivo" for the
// usual layout, the same under any prefix.
QString privateProgramsFromBin();

// Where such a program called `name` is looked for by a program in `executableFolder`: beside
// it (the build's app folder and the portable folder), then in `installedRelative` seen from it.
// Found from the running program's own place, never through PATH or the environment.
QStringList privateProgramCandidates(const QString &executableFolder,
                                     const QString &installedRelative, const QString &name);

} // namespace quadrivo
