#pragma once

#include <QString>

#include "core/programstate.h"
#include "pictures/picturecache.h"
#include "resources/icons.h"

class TPrincipal;
class TAboutBox;
class TmAvForm;

// What every window is handed at construction: the program-wide values, the program folder
// (holding the work folders) and the folder of the System pictures (both with their trailing '/';
// see quadrivo::ProgramFolders for where they lie), the decoded pictures and the icons every
// window shares, and the three windows that live for the whole run. Only the program start and the tests use
// Principal: the other windows are handed what they need of the frame when they are made.
// ProgramWindows sets the three pointers before any window takes input and clears them only
// once the windows are gone, so a window uses them without a check.
struct Program
{
    quadrivo::ProgramState state;
    QString programFolder;
    QString systemFolder;
    quadrivo::PictureCache pictures;
    quadrivo::IconSet icons;
    TPrincipal *Principal = nullptr;
    TAboutBox *AboutBox = nullptr;
    // "mAvForm" is the work window's own name: a pointer to it like the two above, not a member
    // variable of some window.
    TmAvForm *mAvForm = nullptr;
};
