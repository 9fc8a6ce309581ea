#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The fonts and colours of the program's windows, set in pixels so that they look the same at
// any screen resolution.

QFont pixelFont(const QString &family, QFont::StyleHint hint, int pixels);

// A window's own font (`family`, 11 pixels, sans serif) and black window text.
void applyWindowLook(QWidget *window, const QString &family);

// The fixed-pitch font of the layout text's code view.
QFont codeViewFont();
