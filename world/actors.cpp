#include "world/actors.h"

// The action and animation state machine of characters, monsters and NPCs fills this.
void UpdateActors() {}
