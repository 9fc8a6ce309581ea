#pragma once

#include <memory>

#include "windows/program.h"

// The windows that live for the whole run, created in their order: the frame (whose create
// handler lays out the palette and the work folders), the about box, the hidden work window.
// They are destroyed in the reverse order when this goes.
class ProgramWindows
{
public:
    explicit ProgramWindows(Program &program);
    ~ProgramWindows();

    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

private:
    Program &mProgram;
    std::unique_ptr<TPrincipal> mPrincipal;
    std::unique_ptr<TAboutBox> mAboutBox;
    std::unique_ptr<TmAvForm> mWork;
};
