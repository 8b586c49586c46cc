// Hot keys: keys pressed while the typed line is closed open and close the
// pages, toggle the main menu, run and PK mode, cycle the chat mode, open
// the typed line and use or fill the quick slots. The status bar and the
// pages' buttons replay them by key code. Also the main menu's leave and
// quit, the drop of a dragged bag item and the rules the pages share.
// The quick-slot bookkeeping itself is in core/quick_slots.h.
#pragma once
#include "core/item_rules.h"
#include "platform/types.h"

// Virtual-key codes of the hot keys beyond platform/window.h's.
inline constexpr int kVkF5 = 0x74, kVkF8 = 0x77, kVkF11 = 0x7A;

void HandleKeyDown(int vk);
// n 0..3: use the item of item quick slot n (F1..F4); 4..7: select the spell
// of spell quick slot n - 4 (F5..F8). Other values do nothing.
void UseQuickSlot(int n);
// n 0..3 (Ctrl+F1..F4): item quick slot n shows the bag slot under the
// cursor, for items of kind 1, 2, 13 and 15 not shown by another quick slot.
void AssignQuickSlot(int n);
// The main menu's first button: back to character selection, unless the
// combat lock runs and the character is alive.
void MenuLeave();
// The main menu's second button: quit the game, unless the combat lock runs.
void MenuQuit();
// Drops the dragged bag item (g_draggedSlot) on the ground.
void DropDraggedItem();
// CanUseItem and IsEquipped: core/item_rules.h.
// The number of decimal digits of n; 1 for every n below 10, negative ones
// included.
int CountDigits(i32 n);
