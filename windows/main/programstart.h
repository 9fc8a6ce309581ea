#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

#include "core/reasons.h"
#include "windows/program.h"

// The program's language for the whole run, Brazilian Portuguese: the default locale (the file
// dialogs' dates and file types), Qt's own translation (its dialogs and buttons, and the few
// system reasons it translates) and the program's (its own reasons, and the system's that Qt
// leaves to the C library, which speaks English in the C locale). Made after the application
// object; when it goes, the translations go and the default locale is what it was.
class ProgramLanguage
{
public:
    ProgramLanguage();
    ~ProgramLanguage();

    ProgramLanguage(const ProgramLanguage &) = delete;
    ProgramLanguage &operator=(const ProgramLanguage &) = delete;

private:
    QLocale mPreviousDefault;
    QTranslator mQt;
    quadrivo::PortugueseTexts mProgram;
};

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
