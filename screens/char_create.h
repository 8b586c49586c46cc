// The character creation: one of four classes with its figure, name and
// the server's four figures, the name typed, and the creation request.
#pragma once
#include "platform/types.h"

// The classes' names (Wansung).
extern const char* const kClassNames[4];

// 1 created, -1 Back, 0 the connection to the game server (or the window)
// is gone. Main thread only.
i32 CreateCharacterScreen();

// The name to send for a typed (Johab) text: converted to Wansung, cut to
// at most 12 bytes without splitting a character, ending at the first
// zero; its length in bytes. `out` gets 12 bytes, zero-padded.
int CreationName(const char* typed, u8 (&out)[12]);
