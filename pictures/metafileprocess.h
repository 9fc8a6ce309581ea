#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Metafiles are drawn by a program of their own, quadrivo-metafile, never inside the editor or
// q8k: the converting libraries read other people's bytes, and a crash, a hang or a runaway
// allocation of theirs must cost one refused picture, not the program and its unsaved layouts.
// The renderer gets the bytes over a pipe (it opens no file by name), jails itself before
// reading them (tools/metafile/jail.h) and sends back the pixels (metafileframes.h).
namespace quadrivo {

// The renderer's file name, and where it is looked for (privateProgramCandidates(): beside the
// executable, then in the install's private folder given relative to the executable's folder).
QString metafileRendererName();
QStringList metafileRendererCandidates(const QString &executableFolder, const QString &installedRelative);
// The renderer a program in `executableFolder` runs: the first candidate that exists; when none
// does, the place of its layout (the install's folder when that folder exists, else beside the
// executable), which the error then names.
QString metafileRendererPath(const QString &executableFolder, const QString &installedRelative);
// The same for this program, from its own folder and the install's libexec/quadrivo.
QString metafileRendererPath();

// The wall-clock time the renderer is given for one picture, from its start to its reply; it is
// killed when it runs over. Longer in the sanitizer build, whose start alone is slower.
int metafileRendererTimeoutMs();

// Draws a metafile (renderMetafile(), metafile.h) in the renderer at `renderer`, keeping at
// most `largest` of it from the top-left corner (an invalid size keeps the whole picture, up to
// its 4096 by 4096 cap). A refusal, a crash, a time-out, the renderer's memory limit or a reply
// that is not exactly one well-formed frame all throw PlatformError "Metafile image is not
// valid"; a renderer that cannot be started throws "Cannot run the metafile renderer <path>:
// <reason>". The child is always waited for, and holds no descriptor of ours but its two pipes.
QImage renderMetafileApart(const QString &renderer, const QByteArray &fileBytes, bool enhanced,
                           QSize largest);
// The same with metafileRendererPath().
QImage renderMetafileApart(const QByteArray &fileBytes, bool enhanced, QSize largest);

} // namespace quadrivo
