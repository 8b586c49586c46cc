// Light mode: the world is drawn dark except around light sources. Set by
// the server's light-mode record and toggled by a slash command; the visible
// set and the frame composition read it.
#pragma once
#include "platform/types.h"

// 1 while light mode is on, else 0.
extern u8 g_lightMode;
