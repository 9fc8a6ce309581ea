#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QStringList>

namespace quadrivo {

constexpr int kMenuIconCount = 20;

// The menu picture `index` (0 cut, 1 copy, 2 paste, 3 cascade, 4 minimise all, 5 exit, 6 new,
// 7 open, 8 save, 9 close, 10 about, 11 save as, 12 load tile set, 13 export bitmap,
// 14 detect collision, 15 tile horizontally, 16 tile vertically, 17 cascade (staircase),
// 18 arrange, 19 help), 16x16. A null icon for any other index.
QIcon menuIcon(int index);

// An icon of PNG files (with their sizes, when known) read as PNG, without probing the system's
// image format plugins, once it is first painted.
QIcon resourcePngIcon(const QStringList &paths, const QList<QSize> &sizes = {});

// The program's icon, at 16x16 and 32x32.
QIcon programIcon();

} // namespace quadrivo
