#pragma once

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;
struct Program;

namespace quadrivo {
class ImageControl;
}

// The about box: a banner picture from the System folder over a raised panel, four lines of
// text and a "Fechar" button. Esc does not close it; the button or the title bar's close does.
// `owner` (the frame) is the window it belongs to and the owner of its error box; it is not
// the box's parent, so the box stays a window of its own.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    TAboutBox(Program &program, QWidget *owner, QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Panel1Caption = nullptr;
    quadrivo::ImageControl *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr;

    void FormCreate();
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Program &mProgram;
    QPointer<QWidget> mOwner;
    bool mLabelsSized = false;
};
