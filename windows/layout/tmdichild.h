#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "core/layouttext.h"
#include "platform/filedialog.h"
#include "windows/mainmenu.h"

class QGroupBox;
class QMdiSubWindow;
class QPlainTextEdit;
struct Program;

namespace quadrivo {
class ImageControl;
}

// A layout window: the 12 cells of one layout above, its layout text below in a read-only code
// view. Clicking a cell places the palette's selected tile. Its menu stands in the frame's menu
// bar while it is the active window; the entries that are the frame's commands are announced as
// signals, which the frame connects when it makes the window. The window knows nothing of the
// frame: what it reads from it, the active tile set folder, comes through `tileSetFolder`, asked
// at the moment of each fill or click (empty while no tile set is loaded: a click then places
// nothing).
class TMDIChild : public QWidget, public MainMenuEntries
{
    Q_OBJECT

public:
    TMDIChild(Program &program, std::function<QString()> tileSetFolder, QWidget *parent = nullptr);

    static Qt::WindowFlags subWindowFlags();
    // Gives the sub-window that holds this window a fixed size around the 512 by 536 client.
    void fitSubWindow(QMdiSubWindow *sub);

    quadrivo::ImageControl *RS[quadrivo::kCellCount] = {};
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QTimer Timer1;
    quadrivo::FileDialog SaveDialog1;   // layout files, for Salvar Como
    // The collision set dialog of Detectar Colisão. The frame's OpenDialog1 is its tile set dialog.
    quadrivo::FileDialog OpenDialog1;

    // The menu, MainMenu1 and its entries, comes from MainMenuEntries (mainmenu.h). Its help
    // entry is "A&juda" beside "&Janela": both take "J" in this bar, and that is meant.

    const quadrivo::LayoutText &text() const { return mText; }
    // Replaces the text by the file's lines; throws when the file cannot be read.
    void loadText(const QString &path);

    // Handlers.
    void FormCreate();
    void Timer1Timer();
    void RSClick(int cell);   // cell 1..12
    // An arrow key on a cell: the focus moves to the neighbouring cell that way, if any.
    void moveCellFocus(int cell, int columns, int rows);
    void SalvarComo1Click();
    void FileCloseItemClick();
    void ExportarBitmap1Click();
    void DetectarColisoaPartirdePrDefinio1Click();
    void FileNewItemClick();
    void FileOpenItemClick();
    void FileExitItemClick();
    void HelpAboutItemClick();
    void Carregarde1Click();
    void WindowCascadeItemClick();
    void WindowMinimizeItemClick();

signals:
    // The frame's commands, asked for from this window's menu.
    void newLayoutRequested();
    void openLayoutRequested();
    void exitRequested();
    void aboutRequested();
    void loadTileSetRequested();
    void cascadeRequested();
    void minimizeAllRequested();
    // Detectar Colisão wrote the collision layout to `path`: a layout window is to open it.
    void derivedLayoutRequested(const QString &path);

private:
    void createMenus();
    // Shows the text in the code view, replacing only the lines that changed when it can.
    void showText();
    void nameCell(int k);
    void nameCells();
    bool replaceChangedLines(const QStringList &lines);
    QList<QImage> cellImages() const;

    Program &mProgram;
    std::function<QString()> mTileSetFolder;
    quadrivo::LayoutText mText;
    QStringList mShownLines;   // what the code view shows, line by line
};
