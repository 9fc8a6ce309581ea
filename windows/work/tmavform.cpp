/*
 * Sets up an off-screen widget that creates its canvas on demand.
 */
#include "windows/work/tmavform.h"

#include "pictures/bitmapfile.h"

TmAvForm::TmAvForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mAvForm"));
    setAttribute(Qt::WA_DontShowOnScreen);
}

QImage &TmAvForm::canvas()
{
    if (mCanvas.isNull())
        mCanvas = quadrivo::newWorkCanvas();
    // The reference is valid only while this window lives.
    return mCanvas;
}
