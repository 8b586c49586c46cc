// The values kept in edit.cfg: the colour depth of sprite sets, bitmaps,
// darkening and the screen blend, and the two volume levels (0..100).
#pragma once
#include "platform/types.h"

extern u8 g_colorDepth;   // 15 = RGB555, 16 = RGB565
extern u8 g_sfxVolume;    // sound-effect level
extern u8 g_musicVolume;  // music level

constexpr u8 kDepth555 = 15;
constexpr u8 kDepth565 = 16;
constexpr u8 kMaxLevel = 100;

// Only 15 means RGB555; every other stored byte is taken as RGB565.
inline bool IsRgb555(u8 depth) {
    return depth == kDepth555;
}
// Levels above 100 are taken as 100.
inline u8 ClampLevel(u8 level) {
    return level > kMaxLevel ? kMaxLevel : level;
}
// A level L as hundredths of a decibel: L * 100 - 10000.
inline int LevelToVolume(u8 level) {
    return ClampLevel(level) * 100 - 10000;
}

// Reads edit.cfg in the install folder one byte at a time into g_colorDepth,
// g_sfxVolume and g_musicVolume; a byte the file does not hold leaves its
// value as it was, levels above 100 count as 100. False when there is no file.
bool ReadEditCfg();
// Writes the three bytes; when the file cannot be written nothing happens.
void WriteEditCfg(u8 depth, u8 sfxLevel, u8 musicLevel);
