// The NPC service window, left page 4: buy, sell and, at the NPCs that
// offer it, repair and recharge.
#pragma once
#include "platform/types.h"

void DrawNpcServiceWindow();
// The page-4 branches of the left page's press and release handlers.
void NpcServicePress();
void NpcServiceRelease();
// Whether the NPC whose window is open offers repair (types 2, 3 and 4).
bool NpcOffersRepair();
// What repairing or recharging the item of a bag slot costs:
// repairCost x the charges it lacks (never fewer than none).
i32 RepairCost(u32 bagIndex);
