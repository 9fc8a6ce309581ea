#include "platform/imagecontrol.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/layouttext.h"

namespace quadrivo {

ImageControl::ImageControl(bool stretch, QWidget *parent)
    : QLabel(parent)
{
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
    if (image.isNull() || image.hasAlphaChannel() || image.devicePixelRatio() != 1.0 || area != rect())
        return false;
    // Drawn 1:1 from the top-left corner (see paintEvent): it must reach the right and bottom.
    const bool oneToOne = !hasScaledContents() || image.size() == area.size();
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
    if (mPicture.isEmpty())
        return;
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

void ImageControl::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setAttribute(Qt::WA_OpaquePaintEvent, coversEveryPixel());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace quadrivo
