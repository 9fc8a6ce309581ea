#include "resources/icons.h"

#include <QSize>
#include <QString>

namespace quadrivo {

QIcon menuIcon(int index)
{
    if (index < 0 || index >= kMenuIconCount)
        return QIcon();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(index), QSize(16, 16));
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/program16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/program32.png"), QSize(32, 32));
    return icon;
}

} // namespace quadrivo
