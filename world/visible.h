// The visible set around the player: the actor and ground-item grids of the
// cells near the own character, the lists of characters and monsters in
// view, and in light mode the actors' light sources. (The pick grid built
// from the same grids is CMap::BuildPickGrid.)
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

// Half sides of the windows around the own character's tile: actors within
// 15 cells, ground items within 30.
constexpr i32 kActorReach = 15;
constexpr i32 kGroundItemReach = 30;

// Cells [x0, x1] x [y0, y1] of the map; empty when x0 > x1 or y0 > y1.
struct CellWindow {
    i32 x0, y0, x1, y1;
    bool Contains(i64 x, i64 y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
// The window of `reach` cells around tile (x, y), clipped to a map of the
// given side lengths (so empty when the tile lies `reach` or more cells
// beyond the map).
CellWindow WindowAround(i32 x, i32 y, i32 reach, i32 width, i32 height);

// Rewrites the actor window's grid cells, the visible lists and the ground
// items around the own character; characters and monsters outside the
// window are switched off. Before every drawn frame.
void BuildVisibleSet();
