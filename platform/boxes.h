#pragma once

#include <QString>
#include <exception>

#include "pictures/error.h"

class QWidget;

namespace quadrivo {

// The error box's text: the message, with "." added when it is not empty and its last
// character sorts after ".".
QString errorBoxText(const QString &message);

// The boxes belong to `owner`'s top-level window (the window the command ran from): they are
// its child windows, transient for it under a window manager, with no minimise or maximise
// button. A null owner gives a box of its own.

// Modal box captioned with the application title, critical icon, one OK button.
void ErrorBox(QWidget *owner, const QString &message);

// Modal box centred on the screen, captioned with the application title, no icon, the text
// wrapped at half the screen width, one "OK" button pressed by both Enter and Esc.
void InfoBox(QWidget *owner, const QString &text);

// Runs a handler's body. A failure leaves the body at once; the steps before it stay done and
// the error box, owned by `owner`, shows its message. No exception crosses into Qt's event
// dispatch.
template <typename Body>
void runHandler(QWidget *owner, Body &&body)
{
    try {
        body();
    } catch (const PlatformError &e) {
        ErrorBox(owner, e.message());
    } catch (const std::exception &e) {
        ErrorBox(owner, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace quadrivo
