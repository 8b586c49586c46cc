// The actors' state machine, stepped on every call of the frame driver.
#pragma once
#include "platform/types.h"

void UpdateActors();
// Facing 0..7 (0 up, clockwise) from cell (x1, y1) toward cell (x2, y2), as
// seen on the screen.
int GetDirection8(u16 x1, u16 y1, u16 x2, u16 y2);
// The direction and per-step pixel offsets of a character or monster toward
// its next cell.
void SetCharacterWalkStep(int index);
void SetMonsterStep(int index);
