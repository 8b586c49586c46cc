// Hover information: help for whatever lies under the mouse (menu-popup
// labels, the status bar's values and names, item tooltips, the open
// panel's help, the names on the map) and the cursor kind a click there
// would mean.
#pragma once
#include "platform/types.h"
#include "platform/window.h"

// Wanted cursor kind: 0 normal, 1 attack, 2 pick up, 3 interact. The frame
// composition sets it to 0 at the start of every frame; the hover drawers
// and the drag icon choose it again.
extern u8 g_cursorKind;
// The kind last passed to the system; the cursor changes only when the
// wanted kind differs from it.
extern u8 g_shownCursorKind;
// Clock time from which an item quick slot's tooltip delay is counted.
extern i32 g_quickSlotHoverStart;

// Wanted = k; the system cursor changes only when the shown kind differs.
// Kinds above 3 are taken as 0.
void SetCursorKind(u8 k);

// Once per drawn frame, after the status bar and the input box.
void DrawHoverInfo();
// The tooltip of an item code with its top-left at (x, y); potions and
// mana potions (kinds 1 and 2) move to stay on the screen.
void DrawItemTooltip(u16 x, u16 y, u16 code);

// Called only by DrawHoverInfo, the pages' helps through the page table
// (ui/pages.h).
void DrawWorldHover();
void DrawMenuButtonTooltip(i32 button);
void DrawEquipmentHover();
void DrawExchangeHover();
void DrawShopHover();
void DrawSellHover();
void DrawInventoryHover();
void DrawSpellHover();

namespace ui {
// The label of a ground item: its name (Wansung), or for gold "[금]", a
// blank and the amount. At most size - 1 bytes and a terminator.
void GroundItemLabel(u16 code, i32 amount, char* out, size_t size);
}  // namespace ui
