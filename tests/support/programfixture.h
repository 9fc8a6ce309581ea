#pragma once

#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/settingsfolder.h"
#include "windows/main/programstart.h"
#include "windows/program.h"

namespace testsupport {

// A program folder of its own in a temporary folder (its name has a space and non-ASCII letters),
// with the System pictures of the built program copied in unless told otherwise, and the
// program's windows started on it. Like the program, it keeps Qt's settings (the file dialogs'
// history) in a private folder while it lives, never in the user's.
class ProgramFixture
{
public:
    enum SystemPictures { WithSystemPictures, WithoutPlaceholder, WithoutAboutPicture };

    explicit ProgramFixture(SystemPictures pictures = WithSystemPictures);
    ~ProgramFixture();

    bool isValid() const { return mDir.isValid(); }
    // The program folder, ending with '/'.
    QString folder() const { return mFolder; }

    // Creates the three windows, as the program start does (the frame is not shown).
    void start();
    Program &program() { return mProgram; }
    TPrincipal &principal() { return *mProgram.Principal; }

private:
    quadrivo::PrivateSettingsFolder mSettings;   // first made, last gone
    QTemporaryDir mDir;
    QString mFolder;
    Program mProgram;
    std::unique_ptr<ProgramWindows> mWindows;
};

// The colour of tile n in sets made by makeTileSet: distinct for every n and every set seed.
QColor tileColour(int n, int seed = 0);

// Writes a tile set into `folder` (made with its parents; ends with '/'): a marker file
// "set.Q8S", and n.bmp for n in [first, last] (24-bit, 128 by 128, solid tileColour(n, seed)).
// Returns the marker's path.
QString makeTileSet(const QString &folder, int first = 0, int last = 255, int seed = 0,
                    const QString &marker = QStringLiteral("set.Q8S"));

} // namespace testsupport
