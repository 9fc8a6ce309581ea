/*
 * Paints a picture on top of a QLabel and turns mouse, key and assistive-tool input into signals.
 * A load decodes for the mode and size that pictureShow() reports at that moment, then
 * setPicture() stores the result and schedules a repaint. Painting goes from the frame to the
 * picture to the focus marks, so the marks stay on top. The opaque-paint attribute depends on both
 * the picture and the control's size, so it is worked out again whenever either changes here.
 */
#include "platform/imagecontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/layouttext.h"

namespace quadrivo {

namespace {

// An image control as assistive tools see it: a button, named and described by its owner,
// whose press action is a click.
class ImageControlAccessible : public QAccessibleWidget
{
public:
    explicit ImageControlAccessible(ImageControl *control)
        : QAccessibleWidget(control, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<ImageControl *>(widget())->press();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

QAccessibleInterface *imageControlAccessible(const QString &className, QObject *object)
{
    // Qt offers a class name first and then its base classes' names, so an exact match also serves
    // subclasses. Null lets Qt go on looking.
    if (className == QLatin1String(ImageControl::staticMetaObject.className()))
        return new ImageControlAccessible(static_cast<ImageControl *>(object));
    return nullptr;
}

} // namespace

void ImageControl::installAccessibility()
{
    QAccessible::installFactory(imageControlAccessible);
}

ImageControl::ImageControl(bool stretch, QWidget *parent)
    : QLabel(parent)
{
    // The label's own flag holds the stretch choice; pictureShow(), coversEveryPixel() and
    // paintPicture() read it back.
    setScaledContents(stretch);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

PictureShow ImageControl::pictureShow() const
{
    return hasScaledContents() ? PictureShow::stretched(contentsRect().size())
                               : PictureShow::onCanvas();
}

void ImageControl::setPicture(const Picture &picture)
{
    mPicture = picture;
    // Where the picture covers every pixel, nothing under the control needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, coversEveryPixel());
    update();
}

bool ImageControl::coversEveryPixel() const
{
    const QImage &image = mPicture.image;
    const QRect area = contentsRect();
    // A frame or margin makes the contents smaller than rect(), leaving edge pixels the picture
    // never reaches. With a pixel ratio of 2, an image 200 pixels wide covers only 100 units.
    if (image.isNull() || image.hasAlphaChannel() || image.devicePixelRatio() != 1.0 || area != rect())
        return false;
    // Drawn 1:1 from the top-left corner (see paintEvent): it must reach the right and bottom.
    const bool oneToOne = !hasScaledContents() || image.size() == area.size();
    // On a 100 by 80 unstretched control, a 120 by 80 image passes; a 100 by 79 one fails because
    // the last row stays bare.
    return oneToOne && image.width() >= area.width() && image.height() >= area.height();
}

void ImageControl::loadFromFile(const QString &path)
{
    setPicture(loadPicture(LayoutText::pathBytes(path), pictureShow(), mCache));
}

void ImageControl::loadFromFile(const QByteArray &nativePath)
{
    setPicture(loadPicture(nativePath, pictureShow(), mCache));
}

void ImageControl::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);   // the frame, when there is one
    if (!mPicture.isEmpty())
        paintPicture();
    if (hasFocus())
        paintFocusFrame();
}

void ImageControl::paintPicture()
{
    // This painter ends with the method, before paintFocusFrame() opens its own on the same
    // widget.
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    if (hasScaledContents() && mPicture.image.size() != area.size()) {
        // Set directly or loaded before a resize: scaled here, as a stretched label would.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, mPicture.image);
    } else {
        painter.drawImage(area.topLeft(), mPicture.image);
    }
}

void ImageControl::paintFocusFrame()
{
    // Over the picture, and only while focused: an unfocused control looks as it always did.
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The 2-pixel pen straddles its line, so the inset of 1 keeps it inside: 100 units wide, it
    // fills columns 0-1 and 98-99.
    painter.drawRect(area.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
    // Lands just inside that band, on columns 2 and 97.
    painter.drawRect(area.adjusted(2, 2, -3, -3));
}

void ImageControl::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Growing can uncover pixels the picture used to fill; a stale attribute would leave them
    // without a background.
    setAttribute(Qt::WA_OpaquePaintEvent, coversEveryPixel());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Dragging off the control before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void ImageControl::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries the keypad modifier, so that one is let through.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press();
        break;
    case Qt::Key_Left:
        emit arrowPressed(-1, 0);
        break;
    case Qt::Key_Right:
        emit arrowPressed(1, 0);
        break;
    case Qt::Key_Up:
        emit arrowPressed(0, -1);
        break;
    case Qt::Key_Down:
        emit arrowPressed(0, 1);
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ImageControl::press()
{
    emit clicked();
}

} // namespace quadrivo
