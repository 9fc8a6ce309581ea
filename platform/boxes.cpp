#include "platform/boxes.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include "core/programstate.h"
#include "platform/placement.h"

namespace quadrivo {

namespace {

// A box whose owner is not on the screen yet (a failure while the program starts) would be
// centred on where the owner will be; it goes to the middle of the screen, as one without an
// owner does.
class OwnedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!parentWidget() || !parentWidget()->isVisible())
            centreOnScreen(this);
    }
};

// QMessageBox settles its own width and wrapping whenever it is shown or its layout changes,
// capping the width well below half of a wide screen. The information box lets it do so, then
// sizes the text to break at half the screen width, and centres itself when shown.
class InfoMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::LayoutRequest || !isVisible())
            return QMessageBox::event(event);
        // Qt's own sizing, run with a text width fixed by us, would make the text break
        // inside words.
        releaseLabel();
        const bool result = QMessageBox::event(event);
        fitText();
        return result;
    }

    void showEvent(QShowEvent *event) override
    {
        releaseLabel();
        QMessageBox::showEvent(event);
        fitText();
        centreOnScreen(this);
    }

private:
    QLabel *label() const { return findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); }

    void releaseLabel()
    {
        if (QLabel *text = label()) {
            text->setMinimumSize(0, 0);
            text->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }

    void fitText()
    {
        QLabel *text = label();
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!text || !screen || !layout())
            return;
        const int limit = screen->availableGeometry().width() / 2;
        const QFontMetrics metrics(text->font());
        const QMargins margins = text->contentsMargins();
        const int natural =
            metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2),
                                 Qt::TextExpandTabs, text->text()).width()
            + margins.left() + margins.right() + 2 * text->margin() + 2;
        const int width = std::min(natural, limit);
        text->setWordWrap(true);
        text->setFixedWidth(width);
        text->setMinimumHeight(text->heightForWidth(width));

        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const int boxWidth = layout()->totalMinimumSize().width();
        const int boxHeight = layout()->hasHeightForWidth()
                                  ? layout()->totalHeightForWidth(boxWidth)
                                  : layout()->totalMinimumSize().height();
        setFixedSize(boxWidth, boxHeight);
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

} // namespace

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ErrorBox(QWidget *owner, const QString &message)
{
    OwnedMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                        QMessageBox::Ok, ownerWindow(owner));
    box.setWindowFlags(boxWindowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void InfoBox(QWidget *owner, const QString &text)
{
    InfoMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::NoButton,
                       ownerWindow(owner));
    box.setWindowFlags(boxWindowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace quadrivo
