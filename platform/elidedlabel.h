#pragma once

#include <QLabel>

namespace quadrivo {

// A one-line label of plain text that a layout may make narrower than its text: it then shows
// the text elided in the middle, and the whole text as its tool tip. Its minimum width is that
// of the ellipsis alone, so a tool bar shortens it instead of moving it behind its extension
// button; at its full width it looks exactly like a plain label. text() is always the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // The text as the label shows it at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;
};

} // namespace quadrivo
