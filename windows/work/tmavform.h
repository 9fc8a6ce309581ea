#pragma once

#include <QImage>
#include <QWidget>

#include "core/layouttext.h"

// The hidden work window: its 512 by 384 canvas and its scratch text are borrowed by the bitmap
// export and the collision derivation for the length of one command. Never shown.
class TmAvForm : public QWidget
{
    Q_OBJECT

public:
    explicit TmAvForm(QWidget *parent = nullptr);

    // The work canvas, 512 by 384: made white at the first use and never cleared afterwards, so
    // each export paints over what the previous one left.
    QImage &canvas();

    // A layout text kept as the window's scratch text; despite its name, not a control.
    quadrivo::LayoutText RichEdit1;

private:
    QImage mCanvas;
};
