#pragma once

#include <QString>

#include "core/programstate.h"

class TPrincipal;
class TAboutBox;
class TmAvForm;

// What every window is handed at construction: the program-wide values, the program folder
// (with its trailing '/'), and the three windows that live for the whole run.
struct Program
{
    quadrivo::ProgramState state;
    QString programFolder;
    TPrincipal *Principal = nullptr;
    TAboutBox *AboutBox = nullptr;
    TmAvForm *mAvForm = nullptr;
};
