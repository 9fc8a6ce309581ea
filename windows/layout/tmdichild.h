#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

#include "core/layouttext.h"
#include "platform/filedialog.h"

class QAction;
class QGroupBox;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
struct Program;

namespace quadrivo {
class ImageControl;
}

// A layout window: the 12 cells of one layout above, its layout text below in a read-only code
// view. Clicking a cell places the palette's selected tile. Its menu stands in the frame's menu
// bar while it is the active window.
class TMDIChild : public QWidget
{
    Q_OBJECT

public:
    explicit TMDIChild(Program &program, QWidget *parent = nullptr);

    static Qt::WindowFlags subWindowFlags();
    // Gives the sub-window that holds this window a fixed size around the 512 by 536 client.
    void fitSubWindow(QMdiSubWindow *sub);

    quadrivo::ImageControl *RS[quadrivo::kCellCount] = {};
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QTimer Timer1;
    quadrivo::FileDialog SaveDialog1;   // layout files, for Salvar Como
    quadrivo::FileDialog OpenDialog1;   // collision definition markers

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

    const quadrivo::LayoutText &text() const { return mText; }
    // Replaces the text by the file's lines; throws when the file cannot be read.
    void loadText(const QString &path);

    // Handlers.
    void FormCreate();
    void Timer1Timer();
    void RSClick(int cell);   // cell 1..12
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

private:
    void createMenus();
    void showText();
    QList<QImage> cellImages() const;

    Program &mProgram;
    quadrivo::LayoutText mText;
};
