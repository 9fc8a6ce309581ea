#pragma once

// What q8k reads pictures with and writes PNG with. The two builds differ only here, in the
// file CMakeLists.txt links: q8k takes backend_bitmaps.cpp (Qt Core only: bitmaps alone, no PNG),
// q8k-full backend_pictures.cpp (Qt's picture code: every picture kind, and PNG).

#include <QByteArray>

#include <memory>

#include "pictures/layoutpipeline.h"
#include "tools/q8k/q8k.h"

namespace quadrivo::q8k {

// True when this build reads icons and metafiles and writes PNG (q8k-full). When it does not,
// a command that needs them is handed over before it starts (HandOver).
bool readsEveryPicture();

// Throws HandOver when the command needs q8k-full and this is q8k.
inline void handOverWhen(bool needed)
{
    if (needed && !readsEveryPicture())
        throw HandOver{};
}

// The loader the commands compose and check a layout with; one for each layout.
std::unique_ptr<CellLoader> newCellLoader();

// The PNG file of the canvas. Fails with "PNG image could not be encoded".
QByteArray pngBytes(Pixels canvas);

} // namespace quadrivo::q8k
