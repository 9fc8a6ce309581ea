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
    QPalette pal = window->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(pal);
}

QFont codeViewFont()
{
    QFont mono = pixelFont(QStringLiteral("Courier New"), QFont::TypeWriter, 13);
    mono.setFixedPitch(true);
    return mono;
}
