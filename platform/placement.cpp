#include "platform/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quadrivo {

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace quadrivo
