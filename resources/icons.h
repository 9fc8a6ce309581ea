#pragma once

#include <QIcon>
#include <QList>

#include <array>
#include <QSize>
#include <QStringList>

#include "resources/menuicon.h"

namespace quadrivo {

// The menu picture `icon`. A null icon for `MenuIcon::None` and any number outside the list.
QIcon menuIcon(MenuIcon icon);

// An icon of PNG files (with their sizes, when known) read as PNG, without probing the system's
// image format plugins, once it is first painted.
QIcon resourcePngIcon(const QStringList &paths, const QList<QSize> &sizes = {});

// The program's icon, at 16x16 and 32x32.
QIcon programIcon();

// The menu pictures and the program's icon, each made at its first request and then handed out
// as copies of that one icon: an icon's files are read once it is first painted, so every menu
// and window that shows a picture of one set shares one decoding of it. The program keeps one
// set for all its windows.
class IconSet
{
public:
    // As menuIcon() and programIcon().
    QIcon menu(MenuIcon icon);
    QIcon program();

private:
    std::array<QIcon, kMenuIconCount> mMenu;
    QIcon mProgram;
};

} // namespace quadrivo
