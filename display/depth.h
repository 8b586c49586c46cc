// The pixel format of this run and the work surface the passes draw into.
#pragma once
#include "platform/types.h"

// 15 = RGB555, 16 = RGB565. Read from edit.cfg or detected at display set-up.
extern u8 g_colorDepth;

// The one reading of a stored depth: 15 is RGB555, every other value is
// RGB565, so a damaged edit.cfg gives the same format everywhere.
inline bool IsRgb555(u8 depth) {
    return depth == 15;
}
