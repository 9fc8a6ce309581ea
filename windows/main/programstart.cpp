/*
 * Supplies the style's icons, the windows that last the whole run and the language. The style
 * answers some icon requests from resource pictures or its own cache and passes the rest to
 * QProxyStyle. The windows object owns its windows and publishes them as plain pointers in the
 * shared Program, which must therefore outlive it. The language object changes application-wide
 * state and puts it back when destroyed.
 */
#include "windows/main/programstart.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QWidget>

#include "resources/icons.h"
#include "windows/about/taboutbox.h"
#include "windows/main/tprincipal.h"
#include "windows/work/tmavform.h"

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        // Without a widget the application's direction decides. Right to left, the number 16 gives
        // toolbar-ext-h-rtl-16.png.
        const bool rtl = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection())
                         == Qt::RightToLeft;
        const QString name = folder + (rtl ? QStringLiteral("toolbar-ext-h-rtl-%1.png") : QStringLiteral("toolbar-ext-h-%1.png"));
        return quadrivo::resourcePngIcon({name.arg(8), name.arg(16), name.arg(32)});
    }
    if (icon == SP_ToolBarVerticalExtensionButton) {
        const QString name = folder + QStringLiteral("toolbar-ext-v-%1.png");
        return quadrivo::resourcePngIcon({name.arg(5), name.arg(10), name.arg(20)});
    }
    // The title bar's pictures depend on neither the widget nor its direction.
    if (!option && icon >= SP_TitleBarMenuButton && icon <= SP_TitleBarContextHelpButton) {
        // SP_TitleBarMenuButton takes slot 0 and SP_TitleBarContextHelpButton the last. A slot
        // stays null until its first request fills it.
        QIcon &made = mTitleBarIcons[size_t(icon - SP_TitleBarMenuButton)];
        if (made.isNull())
            made = QProxyStyle::standardIcon(icon, option, widget);
        return made;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

ProgramWindows::ProgramWindows(Program &program)
    : mProgram(program)
{
    // The frame's constructor runs before program.Principal is assigned, so code it calls cannot
    // reach the frame that way.
    mPrincipal = std::make_unique<TPrincipal>(program);
    program.Principal = mPrincipal.get();
    mAboutBox = std::make_unique<TAboutBox>(program, mPrincipal.get());
    program.AboutBox = mAboutBox.get();
    mWork = std::make_unique<TmAvForm>();
    program.mAvForm = mWork.get();
}

ProgramWindows::~ProgramWindows()
{
    // Explicit resets, so that the pointers in Program are cleared only after the windows'
    // destructors have run.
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
    // If the load failed, mQt was never installed and this call just returns false.
    QCoreApplication::removeTranslator(&mQt);
    // mPreviousDefault was initialised before the constructor's body ran, so it holds the locale
    // from before setDefault.
    QLocale::setDefault(mPreviousDefault);
}
