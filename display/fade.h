// The screen blend toward a cell colour (black in practice) and the fade
// state every screen shares: one screen starts a fade, whoever draws steps it
// once per drawn frame and blends the finished frame before presenting it.
#pragma once
#include <atomic>

#include "display/darken.h"
#include "platform/types.h"

// Fade modes.
constexpr i32 kFadeNone = 0;
constexpr i32 kFadeToBlack = 1;       // the alpha rises
constexpr i32 kFadeFromBlack = 2;     // the alpha falls
constexpr i32 kFadeLoadingEnded = 9;  // the loading screen's fade to black is done

// Shared by the main thread and the loading-screen thread. Writers store the
// alpha before the mode (release); readers load the mode (acquire), then the
// alpha, so a new mode never comes with the previous fade's alpha.
extern std::atomic<i32> g_fadeMode;
extern std::atomic<i32> g_fadeAlpha;  // 0 (none) .. 255 (black)
extern std::atomic<i32> g_fadeStamp;  // game-clock time of the last step

// One colour per light cell, in the pixel format in use. Every blend clears
// it, so every cell blends toward black.
extern u16 g_lightColors[kLightCells];

// Blend the first `count` cells (row-major, 9600 = the whole 640x480 screen)
// of the picture at dst toward their cell colour: each channel d becomes
// d + (((s - d + 64) * a) >> 8) - (a >> 2), with a = alpha - level * 16 and
// cells whose level is above alpha / 16 left alone; a cell whose colour equals
// `key` keeps its pixels, and so does a cell with a = 0. (Bit 15 of an RGB555
// pixel belongs to no channel and comes out 0 from a blended cell.) Then
// clears g_lightLevels and g_lightColors.
// Returns 0, or -1 without blending (the grids are still cleared) when count
// is above 9600 or alpha above 255.
i32 BlendCells565(u16* dst, u16 alpha, u16 key, i32 count, i32 pitch);
i32 BlendCells555(u16* dst, u16 alpha, u16 key, i32 count, i32 pitch);
// The same on the work surface in the format of g_colorDepth; -1 also when
// the surface is not locked.
i32 BlendScreenCells(u16 alpha, u16 key, i32 count);

// Start a fade: the alpha is stored before the mode.
void SetFade(i32 alpha, i32 mode);
inline void StartFadeToBlack() {
    SetFade(0, kFadeToBlack);
}
inline void StartFadeFromBlack() {
    SetFade(255, kFadeFromBlack);
}

// A fade steps once more than this many ms have passed since its last step.
inline constexpr i32 kFadeStepMs = 4;
// True when a fade last stepped at `stamp` may step again at `now` (more than
// kFadeStepMs later, on the wrapping clock).
bool FadeStepDue(i32 stamp, i32 now);

// The world's fade step, after everything of the frame but the dragged icon
// and the present. From black: blend, step -20 when due, at 0 the fade ends.
// To black: blend, step +20 when due; at black the fade holds there (alpha
// 255, mode kept) until a fade from black is started, so the last faded
// frame is not followed by the full picture.
void WorldFadeFrame(i32 now);

// The login and character-selection screens' fade step. To black: step +20
// when due first; past 255 the fade ends (alpha 255, mode 0) and the result
// is true: the screen ends without blending this frame. Otherwise it blends.
// From black: step -20 when due (ending at alpha 0, mode 0), then blend.
bool ScreenFadeFrame(i32 now);

// The loading-screen thread's fade step.
enum class LoadingFade {
    kIdle,    // no fade: the thread sleeps 50 ms this turn
    kFading,  // blended this frame
    kEnded,   // the fade to black has passed 255: alpha 255, mode kFadeLoadingEnded
};
// To black: blend, then step +10 when due. From black: as in the world.
LoadingFade LoadingFadeFrame(i32 now);
