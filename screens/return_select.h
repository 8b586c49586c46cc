// The return from the world to character selection: everything known of
// the world and the character is wiped, the last frame fades to black, the
// selection runs again over the open game connection, and the chosen
// character enters the world with its faction's music.
#pragma once
#include "platform/types.h"

// Called by the frame driver when the play phase is 0 (the server's leave
// record for the own character). Its outcome is the play phase: 1 when a
// character has entered the world again, 2 when the return failed or the
// player left (the program then ends).
void ReturnToCharacterSelect();

// The selection again: asks for the character list and runs the selection
// screen from black. 1 when a character has entered the world, 0 on an
// invalid or missing list, an exit or a failed world entry.
i32 ReenterCharacterSelection();

// The world music of a faction (Wansung file name), nullptr for any value
// but 0..3.
const char* FactionMusic(u32 faction);
