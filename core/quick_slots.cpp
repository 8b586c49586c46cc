/*
 * Keeps the item quick slots, each a bag slot number with a count, in step with the bag. A count
 * is the number of bag slots holding the same item code, not a sum of charges. When a bag slot
 * changes, RefreshQuickSlots lets RebindQuickSlot search for the given code, so the bag must
 * already be up to date. The last function resets the shop list's scrolling.
 */
#include "core/quick_slots.h"

#include "core/player.h"

namespace {

// A quick slot names bag slots 1..89 (slot 0 is the gold slot); any other
// value counts as an empty quick slot.
bool NamesBagSlot(u16 slot) {
    return slot >= 1 && slot < kBagSlotCount;
}

u16 SlotCode(u16 slot) {
    return NamesBagSlot(slot) ? BagItemCode(slot) : 0;
}

int CountHolding(u16 code) {
    int count = 0;
    for (int s = 1; s < kBagSlotCount; ++s) {
        if (BagItemCode(s) == code) ++count;
    }
    return count;
}

}  // namespace

void RecountQuickSlots() {
    for (int n = 0; n < kItemQuickSlots; ++n) {
        const u16 code = SlotCode(g_quickSlots[n]);
        if (code == 0) {
            g_quickSlots[n] = 0;
            continue;
        }
        const int count = CountHolding(code);
        g_quickSlotCounts[n] = static_cast<u16>(count);
        if (count == 0) g_quickSlots[n] = 0;
    }
}

void RebindQuickSlot(int n, u16 code) {
    if (n < 0 || n >= kItemQuickSlots) return;
    // Cleared first, so the quick slot stays empty when the search finds nothing.
    g_quickSlots[n] = 0;
    g_quickSlotCounts[n] = 0;
    // Code 0 is an empty bag slot, never an item to follow.
    if (code == 0) return;
    // The lowest bag slot wins: a code held in slots 4 and 9 gives slot 4 and count 2.
    for (int s = 1; s < kBagSlotCount; ++s) {
        if (BagItemCode(s) == code) {
            g_quickSlots[n] = static_cast<u16>(s);
            g_quickSlotCounts[n] = static_cast<u16>(CountHolding(code));
            return;
        }
    }
}

void RefreshQuickSlots(u32 slot, u16 code) {
    for (int n = 0; n < kItemQuickSlots; ++n) {
        if (g_quickSlots[n] == slot) RebindQuickSlot(n, code);
        if (SlotCode(g_quickSlots[n]) == 0) {
            g_quickSlots[n] = 0;
            g_quickSlotCounts[n] = 0;
        }
    }
}

void UpdateShopListScroll() {
    ShopList& shop = g_shopList;
    // Ten entries give a range of 4 and a step of 276 / 4 = 69. Up to six give 0 for both, and the
    // test on scrollRange avoids a division by zero.
    shop.scrollRange = shop.count >= 7 ? static_cast<u16>(shop.count - 6) : 0;
    shop.thumbStep = shop.scrollRange ? static_cast<u16>(276 / shop.scrollRange) : 0;
    shop.firstRow = 0;
}
