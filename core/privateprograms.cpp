/*
 * Names the places to look for a helper program, in order of preference; whether a file exists
 * there is not checked here.
 */
#include "core/privateprograms.h"

#include <QDir>

namespace quadrivo {

QString privateProgramsFromBin()
{
    // The macro must expand to a string literal, as QStringLiteral needs one.
    return QStringLiteral(QUADRIVO_PRIVATE_FROM_BIN);
}

QStringList privateProgramCandidates(const QString &executableFolder,
                                     const QString &installedRelative, const QString &name)
{
    const QDir folder(executableFolder);
    return {QDir::cleanPath(folder.filePath(name)),
            QDir::cleanPath(folder.filePath(installedRelative + QLatin1Char('/') + name))};
}

} // namespace quadrivo
