/*
 * Gives the colour depth and both volumes their starting values.
 */
#include "app/editcfg.h"

u8 g_colorDepth = app::kDepth565;
u8 g_sfxVolume = 0;
u8 g_musicVolume = 0;
