// Two rules the bag, the character window and the hover help share: whether
// the player may use an item, and whether a bag slot is worn.
#pragma once
#include "platform/types.h"

// 1 when the player meets the item's requirements (level, the four
// attributes' working values, magic power), else 0.
int CanUseItem(u16 code);
// 1 when bag slot `slot` is named by one of the eight equipment slots; an
// equipment slot of 0 is empty, so slot 0 (gold) is never worn.
int IsEquipped(u16 slot);
