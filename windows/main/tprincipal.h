#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include "platform/filedialog.h"
#include "platform/scrollbar.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;
class TMDIChild;
struct Program;

namespace quadrivo {
class ImageControl;
}

// The MDI frame: the palette in its upper tool bar, the selected tile and the active tile set in
// the lower one, the main menu, the action list and the layout windows inside its client area.
class TPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrincipal(Program &program, QWidget *parent = nullptr);
    ~TPrincipal() override;

    static QString notLoadedMarker();   // "<Não-Carregado>"

    // Controls, by their design names.
    QMdiArea *ClientArea = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QWidget *Panel1 = nullptr;
    quadrivo::ImageControl *SL[10] = {};
    quadrivo::ScrollBar *SB1 = nullptr;
    QToolBar *ToolBar3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *SLN = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *CTPath = nullptr;
    QStatusBar *StatusBar = nullptr;

    quadrivo::FileDialog OpenDialog;    // layout files, for Abrir
    quadrivo::FileDialog OpenDialog1;   // tile set markers, for Carregar de

    // The main menu: its five top entries and their entries.
    QList<QMenu *> MainMenu1;
    QAction *FileNewItem = nullptr;
    QAction *FileOpenItem = nullptr;
    QAction *SalvarComo1 = nullptr;
    QAction *FileCloseItem = nullptr;
    QAction *FileExitItem = nullptr;
    QAction *WindowCascadeItem = nullptr;
    QAction *WindowMinimizeItem = nullptr;
    QAction *Carregarde1 = nullptr;
    QAction *ExportarBitmap1 = nullptr;
    QAction *DetectarColisoaPartirdePrDefinio1 = nullptr;
    QAction *HelpAboutItem = nullptr;

    // The action list. Only FileNew1 and FileOpen1 carry live shortcuts (Ctrl+N, Ctrl+O).
    QList<QAction *> ActionList1;
    QAction *FileNew1 = nullptr;
    QAction *FileOpen1 = nullptr;
    QAction *FileClose1 = nullptr;
    QAction *FileSave1 = nullptr;
    QAction *FileSaveAs1 = nullptr;
    QAction *FileExit1 = nullptr;
    QAction *EditCut1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QAction *WindowCascade1 = nullptr;
    QAction *WindowTileHorizontal1 = nullptr;
    QAction *WindowTileVertical1 = nullptr;
    QAction *WindowMinimizeAll1 = nullptr;
    QAction *WindowArrangeAll1 = nullptr;
    QAction *HelpAbout1 = nullptr;

    // The active tile set folder, as CTPath shows it.
    QString tileSetFolder() const;

    // Handlers.
    void FormCreate();
    void Carregarde1Click();
    void SB1Change();
    void SLClick(int slot);
    void FileNew1Execute();
    void FileOpen1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();
    void cascadeLayoutWindows();
    void minimizeAllLayoutWindows();

    // Creates a layout window named `name`, reading its text from the file of that name when
    // there is one. A file that cannot be read throws after the window is shown.
    TMDIChild *CreateMDIChild(const QString &name);

    TMDIChild *activeLayoutWindow() const;
    QList<TMDIChild *> layoutWindows() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void updateMenus();

    Program &mProgram;
    bool mPlaced = false;
    bool mFrameFitted = false;
};
