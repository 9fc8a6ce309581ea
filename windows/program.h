#pragma once

#include <QString>

#include "core/programstate.h"
#include "platform/picturecache.h"

class TPrincipal;
class TAboutBox;
class TmAvForm;

// What every window is handed at construction: the program-wide values, the program folder
// (with its trailing '/'), the decoded pictures every window shares, and the three windows that
// live for the whole run.
struct Program
{
    quadrivo::ProgramState state;
    QString programFolder;
    quadrivo::PictureCache pictures;
    TPrincipal *Principal = nullptr;
    TAboutBox *AboutBox = nullptr;
    TmAvForm *mAvForm = nullptr;
};
