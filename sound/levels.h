// The colour depth and the two sound levels stored in edit.cfg, and the
// conversion of a level into hundredths of a decibel.
#pragma once
#include "platform/types.h"

extern u8 g_colorDepth;   // 15 = RGB555, 16 = RGB565
extern u8 g_sfxVolume;    // sound-effect level 0..100
extern u8 g_musicVolume;  // music level 0..100

constexpr int kLevelMax = 100;

// A stored level above 100 counts as 100.
inline u8 ClampLevel(int level) {
    return static_cast<u8>(level < 0 ? 0 : level > kLevelMax ? kLevelMax : level);
}

// Level L (0..100) as L * 100 - 10000 hundredths of a decibel; levels outside
// 0..100 are clamped first, so the result stays within -10000..0.
inline int LevelToVolume(int level) {
    return ClampLevel(level) * 100 - 10000;
}
