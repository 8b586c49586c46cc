// The work surface: the 640x480 frame every screen draws into.
#pragma once
#include "platform/types.h"

constexpr i32 kScreenWidth = 640;
constexpr i32 kScreenHeight = 480;

extern u16* g_workPixels;      // first pixel; null while the surface is not locked
extern i32 g_workPitch;        // bytes per row
extern i32 g_workPitchPixels;  // pixels per row
