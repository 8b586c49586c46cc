/*
 * Holds the run's pixel format, RGB565 until display set-up replaces it.
 */
#include "display/depth.h"

u8 g_colorDepth = 16;
