#pragma once

// What the window benchmarks share: a program folder in a temporary folder with the System
// pictures and tile sets of 24-bit bitmaps, and the program's three windows built on it.

#include <QDir>
#include <QFile>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "core/paths.h"
#include "pictures/bitmapfile.h"
#include "windows/main/programstart.h"
#include "windows/main/tprincipal.h"
#include "windows/program.h"

namespace benchfixture {

// A picture whose bytes differ from tile to tile, so no two files are alike.
inline QImage tilePicture(int size, int number)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = qRgb((x + number * 7) & 0xff, (y + number * 13) & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

inline void writeBitmap(const QString &path, const QImage &image)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(quadrivo::encodeBmp(image)) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// The folder of a tile set whose tiles 0..count-1 are `size` pixels square, with its marker.
inline QString makeTileSet(const QString &root, const QString &name, int size, int count)
{
    const QString folder = root + QLatin1Char('/') + name + QLatin1Char('/');
    QDir().mkpath(folder);
    for (int n = 0; n < count; ++n)
        writeBitmap(quadrivo::tilePicturePath(folder, n), tilePicture(size, n));
    QFile marker(folder + QStringLiteral("Bench.Q8S"));
    marker.open(QIODevice::WriteOnly);
    return folder;
}

// The program folder with its System pictures, and the program's windows on it.
class ProgramFixture
{
public:
    ProgramFixture()
    {
        folder = dir.path() + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("System"));
        writeBitmap(folder + QStringLiteral("System/0.bmp"), tilePicture(64, 0));
        writeBitmap(folder + QStringLiteral("System/ABOUTFRM.BMP"), tilePicture(128, 1).scaled(512, 120));
        program.programFolder = folder;
        program.systemFolder = folder + QStringLiteral("System/");
        windows = std::make_unique<ProgramWindows>(program);
    }

    // As after a tile set load: the slots' dialog names the set, CTPath shows its folder.
    void useTileSet(const QString &tileFolder)
    {
        TPrincipal &frame = *program.Principal;
        frame.OpenDialog1.setFileName(tileFolder + QStringLiteral("Bench.Q8S"));
        frame.CTPath->setText(tileFolder);
        frame.FileNew1->setEnabled(true);
        frame.FileOpen1->setEnabled(true);
    }

    QTemporaryDir dir;
    QString folder;
    Program program;
    std::unique_ptr<ProgramWindows> windows;
};

} // namespace benchfixture
