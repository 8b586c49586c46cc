// Running visual effects.
#pragma once

// Creates an effect of `kind` at cell (x, y); cells and kind are taken as
// 16-bit values. Unknown kinds and a full table do nothing.
void SpawnEffect(int kind, int x, int y, int targetX, int targetY, int value);
// Advances every effect; called on the frame driver's 5 ms tick.
void UpdateEffects();
// Draws every effect the map pass does not draw, right after the map.
void DrawEffects();
