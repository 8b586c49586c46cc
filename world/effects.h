// Running visual effects.
#pragma once

void UpdateEffects();
// Hands the effects' high-water count to the map before a frame is drawn.
void CopyEffectCountToMap();
