/*
 * Turns a palette page and slot into a tile number by plain arithmetic: page 3, slot 7 gives 37.
 */
#include "core/palette.h"

namespace quadrivo {

int slotPictureNumber(int page, int slot)
{
    return page * kSlotCount + slot;
}

SlotSelection selectSlot(int page, int slot)
{
    SlotSelection s{qint32(slot), qint32(slotPictureNumber(page, slot))};
    if (slot >= 6 && slot <= 9 && page == kLastPage) {
        s.slot = 0;
        s.tile = 0;
    }
    return s;
}

} // namespace quadrivo
