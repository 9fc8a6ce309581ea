#pragma once

#include <QIcon>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>
#include <array>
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

// The program's style, set on the application object at the start (it owns it from then on).
// A tool bar asks the style for its extension button's icon as it is built. The common style
// answers with QIcon::addFile, which probes the file through every image format plugin of the
// system and starts the icon theme loader; the same pictures are given here as an icon read as
// PNG when it is painted, so the start loads no plugin that the first screen does not need.
// Every layout window's sub-window asks for its title bar's pictures as it is made (its menu's
// Restaurar, Minimizar, Maximizar and Fechar, and its icon until it has its own), and addFile
// decodes their files each time: those are made once for the run here and shared.
class ProgramStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;

private:
    mutable std::array<QIcon, SP_TitleBarContextHelpButton - SP_TitleBarMenuButton + 1> mTitleBarIcons;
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
