#include "world/actors.h"

// The action and animation state machine of characters, monsters and NPCs fills these.
void UpdateActors() {}
int GetDirection8(u16, u16, u16, u16) {
    return 0;
}
void SetCharacterWalkStep(int) {}
void SetMonsterStep(int) {}
