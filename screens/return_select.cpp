#include "screens/return_select.h"

#include "core/game_state.h"

// The fade over the last frame, the lobby and the re-entry fill this.
void ReturnToCharacterSelect() {
    g_playPhase = 1;
}
