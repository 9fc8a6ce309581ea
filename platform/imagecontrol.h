#pragma once

#include <QImage>
#include <QLabel>

#include "pictures/picture.h"

namespace quadrivo {

class PictureCache;

// An image control: shows a picture either stretched to the control or at its natural size from
// the top-left corner, clipped to the control. Emits clicked() on a left-button release, on
// Space or Enter while it has the focus, and on the press action of assistive tools: all three
// go through press(). The arrow keys are announced as arrowPressed(); where the focus goes is up
// to the window. Its owner names it (setAccessibleName) by what a press selects or places.
//
// It paints its picture's QImage itself, so a picture shared through a PictureCache is held once
// however many controls show it (no per-control pixmap copy). A stretched control keeps the
// picture already scaled to its size (see PictureShow) and paints it 1:1.
class ImageControl : public QLabel
{
    Q_OBJECT

public:
    explicit ImageControl(bool stretch, QWidget *parent = nullptr);

    // Where loads find and leave decoded pictures; none by default (every load decodes).
    void setPictureCache(PictureCache *cache) { mCache = cache; }
    PictureCache *pictureCache() const { return mCache; }

    void setPicture(const Picture &picture);
    const Picture &picture() const { return mPicture; }

    // How this control shows pictures: stretched to its size, or at natural size on the
    // 512 by 384 canvas.
    PictureShow pictureShow() const;

    // Loads the file into the control; on failure throws and keeps the previous picture.
    void loadFromFile(const QString &path);
    // The same for the exact bytes of a path (a layout line).
    void loadFromFile(const QByteArray &nativePath);

    // What a click does: emits clicked().
    void press();

    // Makes assistive tools see image controls as buttons with a press action. Once per
    // application, before the first control is asked for (calling it again does nothing).
    static void installAccessibility();

signals:
    void clicked();
    // An arrow key while focused: columns -1 (Left) or 1 (Right), rows -1 (Up) or 1 (Down).
    void arrowPressed(int columns, int rows);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintPicture();
    void paintFocusFrame();
    // Whether the picture, as paintEvent draws it, leaves no pixel of the control unpainted.
    bool coversEveryPixel() const;

    Picture mPicture;
    PictureCache *mCache = nullptr;
};

} // namespace quadrivo
