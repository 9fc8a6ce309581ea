#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/elidedlabel.h"
#include "platform/filedialog.h"
#include "platform/scrollbar.h"
#include "windows/mainmenu.h"

class QAction;
class QLabel;
class QMimeData;
class QMdiArea;
class QMdiSubWindow;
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
class TPrincipal : public QMainWindow, public MainMenuEntries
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
    // Shortened in the middle when the tool bar has no room for the whole folder; its text()
    // is always the whole folder.
    quadrivo::ElidedLabel *CTPath = nullptr;
    QStatusBar *StatusBar = nullptr;

    quadrivo::FileDialog OpenDialog;    // layout files, for Abrir
    // The tile set dialog of Carregar de. A layout window's OpenDialog1 is its collision set dialog.
    quadrivo::FileDialog OpenDialog1;

    // The main menu, MainMenu1 and its entries, comes from MainMenuEntries (mainmenu.h).

    // The action list. Only FileNew1 and FileOpen1 are live on the frame (Ctrl+N, Ctrl+O); the
    // Ctrl+X/C/V of the edit actions never act, because those actions are added to no widget.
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
    // Whether a tile set was loaded: CTPath no longer shows "<Não-Carregado>".
    bool tileSetLoaded() const;

    // Handlers.
    void FormCreate();
    void Carregarde1Click();
    void SB1Change();
    void SLClick(int slot);
    // An arrow key on a slot: the focus moves to the next slot that way, across a page at the ends.
    void moveSlotFocus(int slot, int columns);
    void FileNew1Execute();
    void FileOpen1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();
    // Carregar de and Abrir: with no file, through their dialogs; with one, as if it had been
    // chosen there (the same load or window, the same boxes, the same folders left current).
    void loadTileSet(const QString &marker = QString());
    void openLayout(const QString &file = QString());
    void cascadeLayoutWindows();
    void minimizeAllLayoutWindows();

    // Creates a layout window named `name`, reading its text from the file of that name when
    // there is one, and connects its menu's requests to the frame's commands. A file that cannot
    // be read throws after the window is shown.
    TMDIChild *CreateMDIChild(const QString &name);
    // Opens the collision layout that a layout window's Detectar Colisão wrote to `path`.
    void openDerivedLayout(const QString &path);

    // Files handed to the editor (its command line, a drop, a later start): the set markers load
    // as Carregar de loads them, then every other file opens as Abrir opens it, each in the order
    // given. They are taken one at a time, each after the layout window of the one before has
    // done its first fill, and never while a box, a dialog or a menu is open.
    void openHandedFiles(const QStringList &paths);
    // Shows the frame over the desktop's other windows, as asked by a later start.
    void bringToFront();
    // The local files of a drag, when every one of them is a layout or a set marker; else none.
    static QStringList droppableFiles(const QMimeData *data);

    TMDIChild *activeLayoutWindow() const;
    QList<TMDIChild *> layoutWindows() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void updateMenus();
    void takeNextHandedFile();
    void nameSlots();
    void nameLabels();

    Program &mProgram;
    bool mPlaced = false;
    bool mFrameFitted = false;
    QStringList mHandedFiles;
    bool mTakingHandedFiles = false;
    QPointer<TMDIChild> mFillAwaited;   // the window the next handed file waits for
};
