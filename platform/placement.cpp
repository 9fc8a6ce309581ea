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
    // The window itself is centred, not its frame: the window manager's frame may or may not be
    // known when this runs (it is learned after the window is first mapped), and the window
    // must land in the same place either way. move() places the frame's corner.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect client = window->geometry();
        const QPoint frameOffset = client.topLeft() - window->frameGeometry().topLeft();
        client.moveCenter(screen->availableGeometry().center());
        window->move(client.topLeft() - frameOffset);
    }
}

} // namespace quadrivo
