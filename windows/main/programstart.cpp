#include "windows/main/programstart.h"

#include <QCoreApplication>
#include <QLibraryInfo>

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

ProgramLanguage::ProgramLanguage()
{
    const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazilian);
    if (mQt.load(brazilian, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&mQt);
    // Installed last, so asked first: it answers only the texts Qt's translation lacks.
    QCoreApplication::installTranslator(&mProgram);
}

ProgramLanguage::~ProgramLanguage()
{
    QCoreApplication::removeTranslator(&mProgram);
    QCoreApplication::removeTranslator(&mQt);
    QLocale::setDefault(mPreviousDefault);
}
