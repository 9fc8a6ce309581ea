#include "platform/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quadrivo {

Qt::WindowFlags boxWindowFlags()
{
    // Without CustomizeWindowHint the X11 window hints offer every decoration and function.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowCloseButtonHint;
}

QWidget *ownerWindow(QWidget *widget)
{
    return widget ? widget->window() : nullptr;
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace quadrivo
