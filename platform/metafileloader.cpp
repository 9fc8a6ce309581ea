// renderMetafile() for the editor: the renderer is in a module of its own, loaded on first use.

#include "platform/error.h"
#include "platform/metafile.h"
#include "platform/metafilemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>

namespace quadrivo {

QString metafileModuleName()
{
    return QStringLiteral("libquadrivo-metafile.so");
}

// The kind alone decides the place; nothing here checks that the file exists, so a missing module
// shows up only when load() tries it.
QString metafileModulePath(const QString &executableFolder, const QString &installedRelative, InstallKind kind)
{
    const QDir folder(executableFolder);
    const QString place = kind == InstallKind::Portable ? metafileModuleName()
                                                        : installedRelative + QLatin1Char('/') + metafileModuleName();
    // A relative place is joined to the folder and then tidied as text: /usr/bin with ../lib/x
    // gives /usr/lib/x/libquadrivo-metafile.so.
    return QDir::cleanPath(folder.filePath(place));
}

namespace {

// The module, loaded once for the rest of the run (a failed load is tried again the next time).
struct LoadedModule
{
    QString path;
    QuadrivoRenderMetafile render = nullptr;
    QString error;
};

LoadedModule load(const QString &modulePath)
{
    LoadedModule loaded;
    loaded.path = modulePath;
    // Destroying a QLibrary does not unload the library, so the resolved function stays callable
    // after this local object is gone.
    QLibrary library(modulePath);
    if (library.load())
        loaded.render = reinterpret_cast<QuadrivoRenderMetafile>(library.resolve(QUADRIVO_METAFILE_ENTRY));
    // Covers both failures, a library that does not load and one without the entry point;
    // errorString() gives the reason for either.
    if (!loaded.render)
        loaded.error = QStringLiteral("Cannot load the metafile renderer %1: %2")
                           .arg(QDir::toNativeSeparators(modulePath), library.errorString());
    return loaded;
}

} // namespace

QImage renderMetafileWithModule(const QString &modulePath, const QByteArray &fileBytes, bool enhanced)
{
    static QMutex mutex;
    static LoadedModule module;
    QuadrivoRenderMetafile render = nullptr;
    {
        // The lock covers the check, the load and the copy of the pointer, and is released if
        // raise() throws. Rendering happens after it, so one long picture does not hold up other
        // callers.
        const QMutexLocker lock(&mutex);
        // Only the last path is remembered: asking for another one replaces the entry.
        if (module.path != modulePath || !module.render)
            module = load(modulePath);
        if (!module.render)
            raise(module.error);
        render = module.render;
    }
    QImage image;
    QString error;
    if (!render(fileBytes, enhanced, &image, &error))
        raise(error);
    return image;
}

QImage renderMetafile(const QByteArray &fileBytes, bool enhanced)
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString path = metafileModulePath(executableFolder, QStringLiteral(QUADRIVO_METAFILE_FROM_BIN),
                                            locateProgramFolders(executableFolder).kind);
    return renderMetafileWithModule(path, fileBytes, enhanced);
}

} // namespace quadrivo
