// The quick-slot bookkeeping the server records and the bag share, and the
// shop list's scroll range: state of the player block, kept beside it.
#pragma once
#include "platform/types.h"

inline constexpr int kItemQuickSlots = 4;

// For each item quick slot: an empty bag slot empties it; otherwise its
// count becomes the number of bag slots 1..89 holding the same code.
void RecountQuickSlots();
// Item quick slot n (0..3) moves to the first bag slot 1..89 that holds
// `code`, with the number of such slots as its count; none: both 0.
void RebindQuickSlot(int n, u16 code);
// After bag slot `slot` that held `code` was emptied: the quick slots that
// showed it move on to the next stack of the same item, and any quick slot
// left on an empty bag slot is emptied.
void RefreshQuickSlots(u32 slot, u16 code);
// The shop list's scroll range and thumb step from its count; the first row
// goes back to 0 (the thumb offset is left alone).
void UpdateShopListScroll();
