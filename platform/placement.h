#pragma once

#include <QtCore/qnamespace.h>

class QWidget;

namespace quadrivo {

// The window flags of the program's boxes and dialogs: a title bar with the system menu and the
// close button, and no minimise or maximise button (a minimised modal box would leave its owner
// refusing every input with nothing on the screen to answer).
Qt::WindowFlags boxWindowFlags();

// The top-level window that owns the boxes opened from `widget` (null for null).
QWidget *ownerWindow(QWidget *widget);

// Moves a top-level window so that its outer frame is centred on the primary screen.
void centreOnScreen(QWidget *window);

} // namespace quadrivo
