// The darkening pass of light mode: every 8x4 cell of the screen is scaled
// toward black by the light level the map stamped into it.
#pragma once
#include "platform/types.h"

constexpr i32 kLightColumns = 80;
constexpr i32 kLightRows = 120;
constexpr i32 kLightCells = kLightColumns * kLightRows;
constexpr i32 kCellWidth = 8;
constexpr i32 kCellHeight = 4;

// Light levels, row-major, one per 8x4 cell; 0 is dark.
extern u8 g_lightLevels[kLightCells];

// How dark an unlit cell is, and how much one light level takes off it (also
// the alpha one level removes from a screen blend).
constexpr i32 g_darkness = 180;
constexpr i32 g_lightStep = 16;

// The scale factor k (in 32nds) of a cell with the given level, reduced to a
// byte. Only k from 1 to 31 scales the cell; every other k leaves it alone.
constexpr u8 DarkenFactor(u8 level) {
    return static_cast<u8>(32 - ((g_darkness - level * g_lightStep) >> 3));
}

// Scale the 8x4 pixels at `cell` (rows `pitch` pixels apart) by k/32, channel
// by channel, as the sum of the halvings picked by k's bits. k outside 1..31
// leaves the cell unchanged.
void ScaleCellRgb565(u16* cell, i32 k, i32 pitch);
void ScaleCellRgb555(u16* cell, i32 k, i32 pitch);

// Darken the 640x480 picture at dst (rows `pitch` pixels apart) by the light
// grid, then clear the grid.
void DarkenScreen565(u16* dst, i32 pitch);
void DarkenScreen555(u16* dst, i32 pitch);
// The same on the work surface. Without a locked surface only the grid is
// cleared.
void DarkenScreen565();
void DarkenScreen555();

// The darkening step of a drawn world frame: only in light mode (1), in the
// format of g_colorDepth. Outside light mode the grid is neither read nor
// cleared.
void RunDarkeningPass(u8 lightMode);
