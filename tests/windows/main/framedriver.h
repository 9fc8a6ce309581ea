#pragma once

#include <QAction>
#include <QColor>
#include <QList>
#include <QString>

#include "platform/imagecontrol.h"
#include "support/modalwatcher.h"
#include "support/programfixture.h"
#include "windows/main/tprincipal.h"

namespace testsupport {

// The error box text for a picture that does not exist.
inline QString cannotOpenMissing(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path);
}

// Tiles > Carregar de through the real dialog: the watcher types `marker` and accepts.
inline void loadTileSet(TPrincipal &frame, ModalWatcher &watcher, const QString &marker)
{
    watcher.planFileName(marker);
    frame.Carregarde1->trigger();
}

// The colour each slot shows (its pictures are solid), an invalid colour for an empty slot.
inline QList<QColor> slotColours(const TPrincipal &frame)
{
    QList<QColor> colours;
    for (const quadrivo::ImageControl *slot : frame.SL) {
        const QImage &image = slot->picture().image;
        colours.append(image.isNull() ? QColor() : image.pixelColor(0, 0));
    }
    return colours;
}

// The colours of `count` consecutive tiles of a set made by makeTileSet.
inline QList<QColor> tileColours(int first, int seed, int count = 10)
{
    QList<QColor> colours;
    for (int n = first; n < first + count; ++n)
        colours.append(tileColour(n, seed));
    return colours;
}

} // namespace testsupport
