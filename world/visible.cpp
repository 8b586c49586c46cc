#include "world/visible.h"

u16 g_visibleChars[kVisibleCharCapacity];
i32 g_visibleCharCount = 0;
u16 g_visibleMonsters[kVisibleMonsterCapacity];
i32 g_visibleMonsterCount = 0;

// The visible-set pass and the pick-grid builder fill these.
void BuildVisibleSet() {}
void RebuildPickGrid() {}
