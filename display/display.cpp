#include "display/display_setup.h"

#include "core/editcfg.h"
#include "core/install_settings.h"
#include "core/product.h"

plat::WindowId g_hwnd = 0;
i32 g_screenWidth = 0;
i32 g_screenHeight = 0;
u16* g_workPixels = nullptr;
i32 g_workPitch = 0;
i32 g_workPitchPixels = 0;
u8 g_detectedDepth = kDepth565;

namespace display {
namespace {
LevelSink g_levelSink = nullptr;
}
void SetLevelSink(LevelSink sink) {
    g_levelSink = sink;
}
}  // namespace display

int CreateMainWindow(plat::WndProc proc, plat::WindowId* outWindow) {
    plat::WindowId w = plat::CreateMainWindow(kProductTitle, proc);
    if (!w) return kFail;
    g_hwnd = w;
    if (outWindow) *outWindow = w;
    g_screenHeight = plat::kScreenHeight;
    g_screenWidth = plat::kScreenWidth;
    return kOk;
}

int InitDisplay(plat::WindowId window) {
    if (!plat::DisplayOpen(window)) return kFail;

    // The format follows the display's green mask: 0x03E0 is RGB555.
    const u8 detected = plat::DisplayGreenMask() == 0x03E0 ? kDepth555 : kDepth565;
    g_colorDepth = detected;
    g_detectedDepth = detected;

    // The stored format governs this run's sprites and bitmaps.
    if (ReadEditCfg()) {
        if (display::g_levelSink) display::g_levelSink(g_sfxVolume, g_musicVolume);
        WriteEditCfg(detected, g_sfxVolume, g_musicVolume);
    } else {
        // The sound objects are at full volume already.
        g_sfxVolume = kMaxLevel;
        g_musicVolume = kMaxLevel;
        WriteEditCfg(detected, kMaxLevel, kMaxLevel);
    }
    // The work surface is the platform display's; Hangul needs no input
    // method window, the program composes it itself.
    return kOk;
}

int RestoreDisplay() {
    plat::RestoreDisplay();
    return 0;
}

bool LockSurfaces() {
    for (int attempt = 0; attempt < display::kLockRetries; ++attempt) {
        u16* pixels = nullptr;
        int pitch = 0;
        switch (plat::LockWorkSurface(&pixels, &pitch)) {
            case plat::SurfaceResult::Ok:
                g_workPixels = pixels;
                g_workPitch = pitch;
                g_workPitchPixels = pitch / 2;
                return true;
            case plat::SurfaceResult::Lost:
                plat::RestoreDisplay();
                break;
            case plat::SurfaceResult::Busy:
                break;
            case plat::SurfaceResult::Failed:
                attempt = display::kLockRetries;
                break;
        }
    }
    g_workPixels = nullptr;
    g_workPitch = 0;
    g_workPitchPixels = 0;
    return false;
}

void SaveSettings() {
    // The detected format is stored, as the display set-up stores it, so that
    // the next run's sprites and bitmaps match the display.
    WriteEditCfg(g_detectedDepth, ClampLevel(g_sfxVolume), ClampLevel(g_musicVolume));
}

bool PresentWorkSurface() {
    for (;;) {
        switch (plat::Present()) {
            case plat::SurfaceResult::Busy:
                continue;
            case plat::SurfaceResult::Lost:
                // The frame is dropped; the next one is the next chance.
                RestoreDisplay();
                LockSurfaces();
                return true;
            default:
                return false;
        }
    }
}
