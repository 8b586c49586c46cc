// Running visual effects: hit splashes, the marks they leave on the ground,
// arrows, rising damage numbers, cast glows, flying and bursting spells,
// one-shot animations and the fall of a dropped item. They live in the
// record table g_effects (high-water count g_effectCount); the map pass draws
// the ground-level ones (caster glows and spell glows), DrawEffects the rest.
#pragma once
#include "platform/types.h"

// Effect kinds (an effect's `kind`).
enum class EffectKind : u16 {
    kHitSplash = 0,
    kGroundMark = 1,
    kArrow = 9,
    kDamageNumber = 10,
    kOneShot = 200,
    kItemDrop = 222,
    kCasterGlow = 254,
    kCastGlow = 255,
    kSpell = 256,
};

// Sprite sets the effects draw from (group * 256 + number).
constexpr i32 kHitSplashSet = 1025;
constexpr i32 kGroundMarkSet = 1026;
constexpr i32 kSpellSetBase = 1027;  // + school 0..3
constexpr i32 kCastGlowSet = 1031;
constexpr i32 kCasterGlowSet = 1032;
constexpr i32 kSpellGlowSet = 1033;
constexpr i32 kArrowSet = 2052;
constexpr i32 kGroundItemSet = 2306;
constexpr i32 kOneShotSet = 2312;

// Creates an effect of `kind` at cell (x, y); the cell is taken as 16-bit
// values. A target cell outside 0..65535 is held at the nearer end instead
// of wrapping. A value that names no kind, spells of 200 and more and a full
// table do nothing (a falling item then lies at once).
void SpawnEffect(EffectKind kind, int x, int y, int targetX, int targetY, int value);
// Advances every effect; called on the frame driver's 5 ms tick.
void UpdateEffects();
// An item still falling on cell (x, y) is not in the ground-item grid yet:
// its drop effect ends, and the ground item with it. False when no item
// falls there.
bool EndItemFall(u16 x, u16 y);
// Draws every effect the map pass does not draw, right after the map, into
// the work surface.
void DrawEffects();

// The lowest free slot, or -1; a slot at or above g_effectCount raises it.
int FindFreeEffectSlot();
// The flight of a slot from its cell to its target cell: start pixel, steps
// of 32 pixels across or 16 up or down along the major axis, step count and
// the direction 0..15 (0 up, 4 right, 8 down, 12 left).
void ComputeEffectFlight(int slot);
