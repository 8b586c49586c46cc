/*
 * Starting values: RGB565 colour and level 0, which converts to -10000.
 */
#include "sound/levels.h"

u8 g_colorDepth = 16;
u8 g_sfxVolume = 0;
u8 g_musicVolume = 0;
