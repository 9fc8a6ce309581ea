#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "core/paths.h"

// The metafile renderer as a module of its own (libquadrivo-metafile.so), which the editor loads
// the first time it draws a metafile, so that its start does not load the metafile libraries
// (libemf2svg, libwmf, Qt SVG) that the first screen never needs.
//
// The module's one entry point: renderMetafile() (metafile.h) of the bytes, the picture in *out
// and true, or false and its error message in *error. Nothing is thrown across the module's edge.
#define QUADRIVO_METAFILE_ENTRY "quadrivoRenderMetafile"
using QuadrivoRenderMetafile = bool (*)(const QByteArray &fileBytes, bool enhanced, QImage *out,
                                        QString *error);

namespace quadrivo {

// The module's file name, and where the program looks for it in the layout it runs from
// (core/paths.h): beside the executable in a portable folder (the build's app folder, an unpacked
// archive), in the install's private library folder, given as a path relative to the
// executable's folder, in a system install. No search path is used, and a missing module is
// reported at that one place.
QString metafileModuleName();
QString metafileModulePath(const QString &executableFolder, const QString &installedRelative, InstallKind kind);

// renderMetafile() through the module at `modulePath`, loaded once: throws PlatformError with the
// renderer's message, or with "Cannot load the metafile renderer <path>: <reason>" when the module
// cannot be loaded.
QImage renderMetafileWithModule(const QString &modulePath, const QByteArray &fileBytes, bool enhanced);

} // namespace quadrivo
