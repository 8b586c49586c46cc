/*
 * Storage for the light-mode flag, which starts off.
 */
#include "core/light_mode.h"

u8 g_lightMode = 0;
