#pragma once

class QWidget;

namespace quadrivo {

// Moves a top-level window so that its outer frame is centred on the primary screen.
void centreOnScreen(QWidget *window);

} // namespace quadrivo
