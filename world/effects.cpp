#include "world/effects.h"

// The effect system fills this.
void UpdateEffects() {}
