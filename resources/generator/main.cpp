// Draws the pictures the editor ships with: the System pictures, the demo tile set with its
// collision set, and the menu and program icons.
//   quadrivo_assets_generator <program folder> <icons folder>

#include "menuicons.h"
#include "systempictures.h"
#include "tileset.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

bool makeFolder(const QString &path)
{
    if (QDir().mkpath(path))
        return true;
    std::fprintf(stderr, "cannot create folder %s\n", qPrintable(path));
    return false;
}

// BMPs are written from RGB888 so that they come out 24 bits a pixel, whatever the source.
bool writeBmp(const QImage &image, const QString &path)
{
    if (image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool writePng(const QImage &image, const QString &path)
{
    if (image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs a platform plugin; offscreen works on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quadrivo_assets_generator <program folder> <icons folder>\n");
        return 2;
    }
    const QString programFolder = args.at(1) + QLatin1Char('/');
    const QString iconFolder = args.at(2) + QLatin1Char('/');
    const QString systemFolder = programFolder + QStringLiteral("System/");
    const QString tileFolder = programFolder + QStringLiteral("Tiles/Demo/");
    const QString collideFolder = programFolder + QStringLiteral("Collide/Demo/");

    bool ok = makeFolder(systemFolder) && makeFolder(tileFolder) && makeFolder(collideFolder)
              && makeFolder(iconFolder);
    if (!ok)
        return 1;

    ok &= writeBmp(quadrivo::art::emptySlot(), systemFolder + QStringLiteral("0.bmp"));
    ok &= writeBmp(quadrivo::art::aboutBanner(), systemFolder + QStringLiteral("ABOUTFRM.BMP"));

    ok &= writeFile(tileFolder + QStringLiteral("Demo.Q8S"), QByteArrayLiteral("Quadrivo demo tile set\r\n"));
    ok &= writeFile(collideFolder + QStringLiteral("Demo.Q8C"),
                      QByteArrayLiteral("Quadrivo demo collision set\r\n"));
    for (int n = 0; n < quadrivo::art::kDemoTileCount; ++n) {
        const quadrivo::art::TileArt art = quadrivo::art::demoTile(n);
        const QString name = QString::number(n) + QStringLiteral(".bmp");
        ok &= writeBmp(art.picture, tileFolder + name);
        ok &= writeBmp(art.collision, collideFolder + name);
    }

    const std::vector<QImage> icons = quadrivo::art::menuIcons();
    for (size_t i = 0; i < icons.size(); ++i)
        ok &= writePng(icons[i], iconFolder + QString::number(i) + QStringLiteral(".png"));
    ok &= writePng(quadrivo::art::programIcon(16), iconFolder + QStringLiteral("program16.png"));
    ok &= writePng(quadrivo::art::programIcon(32), iconFolder + QStringLiteral("program32.png"));
    // The same picture for the desktop, and the layout files' picture named after their MIME type
    // (its "/" as "-"), laid out as the hicolor icon theme has them.
    const QString layoutIcon = QStringLiteral("application-x-quadrivo-layout");
    for (const int size : quadrivo::art::programIconThemeSizes()) {
        const QString folder = iconFolder + QStringLiteral("hicolor/%1x%1/").arg(size);
        ok &= makeFolder(folder + QStringLiteral("apps"))
              && writePng(quadrivo::art::programIcon(size), folder + QStringLiteral("apps/quadrivo.png"));
        ok &= makeFolder(folder + QStringLiteral("mimetypes"))
              && writePng(quadrivo::art::layoutFileIcon(size), folder + QStringLiteral("mimetypes/%1.png").arg(layoutIcon));
    }
    const QString scalable = iconFolder + QStringLiteral("hicolor/scalable/");
    ok &= makeFolder(scalable + QStringLiteral("apps"))
          && writeFile(scalable + QStringLiteral("apps/quadrivo.svg"), quadrivo::art::programIconSvg());
    ok &= makeFolder(scalable + QStringLiteral("mimetypes"))
          && writeFile(scalable + QStringLiteral("mimetypes/%1.svg").arg(layoutIcon), quadrivo::art::layoutFileIconSvg());

    return ok ? 0 : 1;
}
