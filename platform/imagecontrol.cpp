#include "platform/imagecontrol.h"

#include <QMouseEvent>
#include <QPixmap>

namespace quadrivo {

ImageControl::ImageControl(bool stretch, QWidget *parent)
    : QLabel(parent)
{
    setScaledContents(stretch);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ImageControl::setPicture(const Picture &picture)
{
    mPicture = picture;
    if (mPicture.isEmpty())
        clear();
    else
        setPixmap(QPixmap::fromImage(mPicture.image));
}

void ImageControl::loadFromFile(const QString &path)
{
    setPicture(loadPicture(path));
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace quadrivo
