#pragma once

#include <QtGlobal>

namespace quadrivo {

inline constexpr int kSlotCount = 10;
inline constexpr int kLastPage = 25;   // pages 0..25, ten slots each

// The picture number that slot `slot` shows on page `page` (page 25 asks for 250..259).
int slotPictureNumber(int page, int slot);

struct SlotSelection
{
    qint32 slot;
    qint32 tile;
};

// What a click on `slot` selects on `page`: page * 10 + slot, except that slots 6 to 9 of the
// last page (which would be 256..259, not tiles) select tile 0 in slot 0.
SlotSelection selectSlot(int page, int slot);

} // namespace quadrivo
