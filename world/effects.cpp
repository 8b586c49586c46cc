#include "world/effects.h"

// The effect system fills these.
void UpdateEffects() {}
void CopyEffectCountToMap() {}
