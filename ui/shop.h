// The shop window, left page 2: the NPC's stock, the quantities chosen to
// buy and the buy list sent on confirm.
#pragma once
#include "platform/types.h"
#include "ui/panels.h"

void DrawShopWindow();
// The page-2 branches of the left page's press and release handlers.
void ShopWindowPress();
void ShopWindowRelease();
// Empties the shop block (its list, quantities and scroll state).
void ClearShopList();

namespace ui {
// A press on shop entry e: the left button raises its quantity (by 10 with
// Ctrl, never past 30 nor the stock), the right one lowers it.
void ChangeShopQuantity(i32 entry, bool right, bool ctrl);
// The scroll arrows shared by the shop and the sell list: one row up or down
// within the range, the thumb moving by its step.
template <typename List>
void ScrollList(List& list, bool down) {
    if (!down && list.firstRow > 0) {
        list.firstRow = static_cast<u8>(list.firstRow - 1);
        list.thumbOffset = static_cast<u16>(list.thumbOffset - list.thumbStep);
    } else if (down && list.firstRow < list.scrollRange) {
        list.firstRow = static_cast<u8>(list.firstRow + 1);
        list.thumbOffset = static_cast<u16>(list.thumbOffset + list.thumbStep);
    }
}
// The scroll bar at x 282: arrows and the thumb at its offset.
void DrawScrollBar(u16 thumbOffset);
// The pressed looks of the cancel, reset and confirm buttons of the page
// whose slots start at `first`.
void DrawTradeButtonLooks(ButtonLook first);
// Sets the pressed look of the trade button under (x, y) and plays its click.
void PressTradeButtons(ButtonLook first, i32 x, i32 y);
// Whether a release at (x, y) lets go of `button` after its own press.
bool TradeButtonReleased(ButtonLook first, TradeButton button, i32 x, i32 y);
}  // namespace ui
