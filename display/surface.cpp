/*
 * Defines the shared frame pointer and row pitches, unset at start.
 */
#include "display/surface.h"

u16* g_workPixels = nullptr;
i32 g_workPitch = 0;
i32 g_workPitchPixels = 0;
