// The visible set around the player and the mouse pick grid.
#pragma once
#include "platform/types.h"

// Indexes of the characters and monsters in view, rebuilt before every drawn
// frame; the actors' state machine steps only these.
constexpr int kVisibleCharCapacity = 1000;
constexpr int kVisibleMonsterCapacity = 2500;
extern u16 g_visibleChars[kVisibleCharCapacity];
extern i32 g_visibleCharCount;
extern u16 g_visibleMonsters[kVisibleMonsterCapacity];
extern i32 g_visibleMonsterCount;

void BuildVisibleSet();
// Stamps the visible actors into the (cleared) pick grid.
void RebuildPickGrid();
