#pragma once

#include <QScrollBar>

namespace quadrivo {

// A horizontal scroll bar whose changes run handlers that may show a modal error box.
//  - cancelPress(): a box shown while an arrow or the trough is held takes the mouse release,
//    so the bar would go on stepping by itself once the box closes. A failing handler calls this
//    before its box; the press ends as if the button had been released.
//  - Dragging the thumb changes the value once for every position passed, in order, even when
//    the pointer jumps over several positions at once.
//  - The Left and Right keys step towards their own side (Qt's scroll bar swaps them).
class ScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    void cancelPress();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quadrivo
