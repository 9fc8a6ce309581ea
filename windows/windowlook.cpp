#include "windows/windowlook.h"

#include <QPalette>
#include <QWidget>

QFont pixelFont(const QString &family, QFont::StyleHint hint, int pixels)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    return font;
}

void applyWindowLook(QWidget *window, const QString &family)
{
    window->setFont(pixelFont(family, QFont::SansSerif, 11));
}

void applyBlackText(QWidget *widget)
{
    // The window and button colour of the default (Fusion) palette.
    const QColor lightGrey(239, 239, 239);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Window, lightGrey);
    pal.setColor(QPalette::Button, lightGrey);
    widget->setPalette(pal);
    // A widget that paints no background of its own (the status bar) shows its parent's.
    widget->setAutoFillBackground(true);
}

QFont codeViewFont()
{
    QFont mono = pixelFont(QStringLiteral("Courier New"), QFont::TypeWriter, 13);
    mono.setFixedPitch(true);
    return mono;
}
