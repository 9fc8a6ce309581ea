/*
 * Lays out a temporary program folder, points the paths in mProgram at it and later opens the
 * windows on it. The constructor only prepares files and paths, so a test can add or change files
 * in the folder before start() creates the windows. The tile helpers write numbered bitmaps into
 * whatever folder they are given.
 */
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include "pictures/bitmapfile.h"
#include "support/appfolder.h"
#include "support/bmpfixtures.h"

namespace testsupport {

ProgramFixture::ProgramFixture(SystemPictures pictures)
    : mDir(QDir::tempPath() + QStringLiteral("/quadrivo prog ção-XXXXXX"))
{
    mFolder = mDir.path() + QStringLiteral("/app dir/");
    QDir().mkpath(mFolder + QStringLiteral("System"));
    const QString built = builtAppFolder() + QStringLiteral("/System/");
    if (pictures != WithoutPlaceholder)
        QFile::copy(built + QStringLiteral("0.bmp"), mFolder + QStringLiteral("System/0.bmp"));
    if (pictures != WithoutAboutPicture)
        QFile::copy(built + QStringLiteral("ABOUTFRM.BMP"), mFolder + QStringLiteral("System/ABOUTFRM.BMP"));
    mProgram.programFolder = mFolder;
    mProgram.systemFolder = mFolder + QStringLiteral("System/");
}

ProgramFixture::~ProgramFixture()
{
    mWindows.reset();
}

void ProgramFixture::start()
{
    mWindows = std::make_unique<ProgramWindows>(mProgram);
}

QColor tileColour(int n, int seed)
{
    // Blue is n itself, so n must stay within 0 to 255. Tile 1 is (7, 63, 1) with seed 0 and (108,
    // 100, 1) with seed 1.
    return QColor::fromRgb((n * 7 + seed * 101) % 256, (n * 13 + 50 + seed * 37) % 256, n);
}

QString makeTileSet(const QString &folder, int first, int last, int seed, const QString &marker)
{
    QDir().mkpath(folder);
    QFile mark(folder + marker);
    if (mark.open(QIODevice::WriteOnly))
        mark.write("tile set\r\n");
    for (int n = first; n <= last; ++n) {
        QFile file(folder + QString::number(n) + QStringLiteral(".bmp"));
        if (file.open(QIODevice::WriteOnly))
            file.write(bmpSolid(128, 128, tileColour(n, seed)));
    }
    return folder + marker;
}

} // namespace testsupport
