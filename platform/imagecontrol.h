#pragma once

#include <QImage>
#include <QLabel>

#include "platform/picture.h"

namespace quadrivo {

// An image control: shows a picture either stretched to the control or at its natural size from
// the top-left corner, clipped to the control. Emits clicked() on a left-button release.
class ImageControl : public QLabel
{
    Q_OBJECT

public:
    explicit ImageControl(bool stretch, QWidget *parent = nullptr);

    void setPicture(const Picture &picture);
    const Picture &picture() const { return mPicture; }

    // Loads the file into the control; on failure throws and keeps the previous picture.
    void loadFromFile(const QString &path);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Picture mPicture;
};

} // namespace quadrivo
