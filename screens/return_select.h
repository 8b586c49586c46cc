// The return from the world to character selection; sets the play phase to
// 1 (back in the world) or 2 (quit).
#pragma once

void ReturnToCharacterSelect();
