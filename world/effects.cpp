#include "world/effects.h"

// The effect system fills these.
void SpawnEffect(int, int, int, int, int, int) {}
void UpdateEffects() {}
void DrawEffects() {}
