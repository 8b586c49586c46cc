// The sell list, left page 3: bag items dragged onto it, grouped by item
// code, with the price the NPC offers; the marked bag slots are sent on
// confirm.
#pragma once
#include "platform/types.h"

void DrawSellListWindow();
// The page-3 branches of the left page's press and release handlers.
void SellListWindowPress();
void SellListWindowRelease();

// Empties the sell list, its marks and scroll state.
void ClearSellList();
// Range, thumb step and first row from the entry count.
void UpdateSellListScroll();
// Adds the dragged bag slot (g_draggedSlot): to the entry of its item code,
// or to a free entry; with ten entries in use it shows a message instead.
void AddToSellList();
// The price offered for the item of an entry whose last bag slot is
// `bagIndex`: half the price, for kind 13 by the charges left.
i32 SellPrice(u16 code, u32 bagIndex);
