#include "windows/main/programstart.h"

#include "windows/about/taboutbox.h"
#include "windows/main/tprincipal.h"
#include "windows/work/tmavform.h"

ProgramWindows::ProgramWindows(Program &program)
    : mProgram(program)
{
    mPrincipal = std::make_unique<TPrincipal>(program);
    program.Principal = mPrincipal.get();
    mAboutBox = std::make_unique<TAboutBox>(program, mPrincipal.get());
    program.AboutBox = mAboutBox.get();
    mWork = std::make_unique<TmAvForm>();
    program.mAvForm = mWork.get();
}

ProgramWindows::~ProgramWindows()
{
    mWork.reset();
    mAboutBox.reset();
    mPrincipal.reset();
    mProgram.mAvForm = nullptr;
    mProgram.AboutBox = nullptr;
    mProgram.Principal = nullptr;
}
