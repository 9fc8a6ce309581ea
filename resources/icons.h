#pragma once

#include <QIcon>
#include <QList>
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

} // namespace quadrivo
