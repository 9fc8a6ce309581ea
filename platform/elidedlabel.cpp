/*
 * Shows a label's text cut in the middle when it is too wide. Painting and the tool tip both
 * compare shownText() with text(), so the tip appears just when the text is cut.
 */
#include "platform/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace quadrivo {

namespace {

const QChar kEllipsis(0x2026);

} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Elision works on plain characters and would cut through the tags of rich text.
    setTextFormat(Qt::PlainText);
}

QRect ElidedLabel::textArea() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textArea().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // Width taken by the frame and contents margins: with 1 pixel each side and a margin() of 2,
    // the hint is the ellipsis plus 6.
    const int frame = width() - contentsRect().width();
    hint.setWidth(fontMetrics().horizontalAdvance(kEllipsis) + 2 * margin() + frame);
    return hint;
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString shown = shownText();
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        } else {
            // A tip from a narrower moment may still be showing.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    // Swaps left and right alignment in right-to-left layouts, unless the alignment is absolute.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, textArea(), flags, option.palette, isEnabled(), shown, foregroundRole());
}

} // namespace quadrivo
