// The main window, the display set-up, the work surface and its present,
// and edit.cfg.
#pragma once
#include "platform/display.h"
#include "platform/types.h"
#include "platform/window.h"

extern plat::WindowId g_hwnd;
extern i32 g_screenWidth;
extern i32 g_screenHeight;
extern u16* g_workPixels;
extern i32 g_workPitch;        // bytes per row
extern i32 g_workPitchPixels;  // pixels per row
// The format the display reported (15 or 16). The map keeps it as its own
// pixelDepth; start-up copies it there after InitDisplay.
extern u8 g_detectedDepth;

constexpr int kOk = 0;
constexpr int kFail = -1;  // E_FAIL

// Creates the main window ("벨모라") with the given window procedure (the
// start-up passes MainWndProc). The Alt+F4 accelerator is the platform's
// TranslateAccelerator. 0 or kFail.
int CreateMainWindow(plat::WndProc proc, plat::WindowId* outWindow);
// Sets up the display, detects the format and reads and rewrites edit.cfg. 0 or kFail.
int InitDisplay(plat::WindowId window);
// Fetches the work surface's pointer and pitch. A display that does not come
// back after a bounded number of restores leaves them null and 0 and
// returns false.
bool LockSurfaces();
int RestoreDisplay();
// Writes g_colorDepth, g_sfxVolume and g_musicVolume to edit.cfg.
void SaveSettings();
// The one present sequence: a busy display repeats, a lost one is restored,
// the pointers fetched again and the frame dropped. True when the display
// was lost and restored (the caller sets its cursor again).
bool PresentWorkSurface();

namespace display {
// Applies the two levels to the sound manager and the music player; the
// start-up sets it, so that the display code does not depend on sound.
using LevelSink = void (*)(u8 sfxLevel, u8 musicLevel);
void SetLevelSink(LevelSink sink);
constexpr int kLockRetries = 50;
}  // namespace display
