#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The fonts and colours of the program's windows, set in pixels so that they look the same at
// any screen resolution.

QFont pixelFont(const QString &family, QFont::StyleHint hint, int pixels);

// A window's own font (`family`, 11 pixels, sans serif).
void applyWindowLook(QWidget *window, const QString &family);

// Black text on `widget` and what it holds, together with the light grey it was chosen for:
// the window text (labels, the status bar's hints) on the window colour, and the button text
// (what a tool bar and a button show) on the button colour. A desktop theme with dark
// backgrounds thus cannot put the black text on them; the default theme has these very colours,
// so there it changes nothing.
void applyBlackText(QWidget *widget);

// The fixed-pitch font of the layout text's code view.
QFont codeViewFont();
