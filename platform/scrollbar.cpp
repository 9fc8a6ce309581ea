/*
 * Adjusts how a scroll bar ends a press, follows a drag and answers the arrow keys.
 * mouseMoveEvent() and cancelPress() work together: a handler run by setValue() may cancel the
 * press, and the drag loop sees that through isSliderDown().
 */
#include "platform/scrollbar.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quadrivo {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

void ScrollBar::cancelPress()
{
    // Stops the auto-repeat first, then feeds the bar a made-up left release at the pointer's
    // present position.
    setRepeatAction(SliderNoAction);
    const QPointF local = mapFromGlobal(QCursor::pos());
    QMouseEvent release(QEvent::MouseButtonRelease, local, mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
}

void ScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown() || !hasTracking()) {
        QScrollBar::mouseMoveEvent(event);
        return;
    }
    // Let the bar work out where the thumb goes without changing the value, then walk there.
    setTracking(false);
    QScrollBar::mouseMoveEvent(event);
    setTracking(true);
    // Kept in a local because setValue() moves the slider position as well. From 3 to a target of
    // 6, the handlers see 4, 5 and 6.
    const int target = sliderPosition();
    const int step = target > value() ? 1 : -1;
    // A failing change ends the drag (cancelPress), which ends the walk too.
    while (value() != target && isSliderDown())
        setValue(value() + step);
    // After a cancelled walk the thumb rests at the value reached, not at the pointer's target.
    if (!isSliderDown())
        setSliderPosition(value());
}

void ScrollBar::keyPressEvent(QKeyEvent *event)
{
    if (orientation() == Qt::Horizontal && event->modifiers() == Qt::NoModifier) {
        // In a right-to-left layout the values grow towards the left, so Left has to add there.
        const bool rightToLeft = isRightToLeft();
        if (event->key() == Qt::Key_Left) {
            triggerAction(rightToLeft ? SliderSingleStepAdd : SliderSingleStepSub);
            return;
        }
        if (event->key() == Qt::Key_Right) {
            triggerAction(rightToLeft ? SliderSingleStepSub : SliderSingleStepAdd);
            return;
        }
    }
    QScrollBar::keyPressEvent(event);
}

} // namespace quadrivo
