#include "windows/about/taboutbox.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "platform/boxes.h"
#include "platform/imagecontrol.h"
#include "platform/placement.h"
#include "windows/program.h"
#include "windows/windowlook.h"

using namespace quadrivo;

TAboutBox::TAboutBox(Program &program, QWidget *owner, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , mProgram(program)
    , mOwner(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromUtf8("Sobre o Quadrivo v. 1.1 KT"));
    setFixedSize(529, 241);
    setModal(true);

    applyWindowLook(this, QStringLiteral("MS Sans Serif"));
    applyBlackText(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(7, 8, 516, 124);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);

    // The panel's own caption sits in its middle, hidden by the banner once it has loaded.
    Panel1Caption = new QLabel(QStringLiteral("Panel1"), Panel1);
    Panel1Caption->setGeometry(Panel1->contentsRect());
    Panel1Caption->setAlignment(Qt::AlignCenter);

    auto *inner = new QFrame(Panel1);
    inner->setGeometry(1, 1, 514, 122);
    inner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    inner->setLineWidth(1);

    Image1 = new ImageControl(false, Panel1);
    Image1->setPictureCache(&mProgram.pictures);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 512, 120);
    Image1->setAutoFillBackground(false);

    const QString lines[] = {
        QString::fromUtf8("Copyright \u00a9 2026 os autores do Quadrivo."),
        QString::fromUtf8("Editor de telas para jogos de tiles feitos por f\u00e3s."),
        QString::fromUtf8("Este programa \u00e9 distribu\u00eddo sem garantia alguma. Os tiles e os jogos"),
        QString::fromUtf8("pertencem aos seus autores; use-o apenas com material que voc\u00ea pode usar."),
    };
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    const int tops[] = {136, 152, 168, 184};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = new QLabel(lines[i], this);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        (*labels[i])->move(8, tops[i]);
    }

    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(227, 208, 75, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TAboutBox::Button1Click);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    runHandler(mOwner, [&] {
        Image1->loadFromFile(mProgram.systemFolder + QStringLiteral("ABOUTFRM.BMP"));
    });
}

void TAboutBox::Button1Click()
{
    accept();
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // Neither a default nor a cancel button: Esc is ignored, and Enter presses the button only
    // while it has the focus.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Button1->hasFocus()) {
        Button1->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // A window of its own that belongs to the frame: the window manager keeps it above the frame
    // and gives it no minimise or maximise button. The X window is mapped after this event, so
    // the owner is known when it appears.
    if (mOwner && windowHandle())
        windowHandle()->setTransientParent(mOwner->windowHandle());
    // Each label takes the size of its text. Measuring it loads the box's font, which nothing on
    // the first screen uses, so it is done the first time the box shows rather than at the start.
    if (!mLabelsSized) {
        for (QLabel *label : {Label1, Label2, Label3, Label4})
            label->adjustSize();
        mLabelsSized = true;
    }
    QDialog::showEvent(event);
    centreOnScreen(this);
    Button1->setFocus();
}
