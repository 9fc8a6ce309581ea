// renderMetafile() for the editor: the renderer is in a module of its own, loaded on first use.

#include "platform/error.h"
#include "platform/metafile.h"
#include "platform/metafilemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace quadrivo {

QString metafileModuleName()
{
    return QStringLiteral("libquadrivo-metafile.so");
}

QStringList metafileModuleCandidates(const QString &executableFolder, const QString &installedRelative)
{
    const QDir folder(executableFolder);
    return {QDir::cleanPath(folder.filePath(metafileModuleName())),
            QDir::cleanPath(folder.filePath(installedRelative + QLatin1Char('/') + metafileModuleName()))};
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
    QLibrary library(modulePath);
    if (library.load())
        loaded.render = reinterpret_cast<QuadrivoRenderMetafile>(library.resolve(QUADRIVO_METAFILE_ENTRY));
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
        const QMutexLocker lock(&mutex);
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
    // The first candidate that exists; when none does, the error names the installed place.
    const QStringList candidates = metafileModuleCandidates(QCoreApplication::applicationDirPath(),
                                                            QStringLiteral(QUADRIVO_METAFILE_FROM_BIN));
    QString path = candidates.last();
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    return renderMetafileWithModule(path, fileBytes, enhanced);
}

} // namespace quadrivo
