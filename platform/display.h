// The display: a 640x480 16-bit work surface in system memory, presented
// whole to the screen.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

namespace plat {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kWorkPitchBytes = 1280;

enum class PixelFormat { Rgb565, Rgb555 };
enum class SurfaceResult { Ok, Busy, Lost, Failed };

// Sets the display up for the main window, shows it (full screen, or a
// 640x480 window with VELMORA_WINDOWED=1; the picture is scaled with its
// aspect kept) and posts kMsgSize with kSizeRestored. The format is RGB565,
// or RGB555 with VELMORA_PIXEL_FORMAT=555.
bool DisplayOpen(WindowId window);
bool DisplayIsOpen();
PixelFormat DisplayFormat();
u32 DisplayGreenMask();  // 0x07E0 or 0x03E0

// The work surface's memory; the pointer stays valid for the whole run.
// Lock reports Busy or Lost when the headless back end has been told to.
SurfaceResult LockWorkSurface(u16** pixels, int* pitchBytes);
// Copies the whole work surface to the screen. Any thread may present.
// SDL: the copy is shown by the platform thread (a newer present replaces
// one not shown yet). Failed before DisplayOpen and after the window is gone.
SurfaceResult Present();
// Restores a lost display; true when it is back.
bool RestoreDisplay();

}  // namespace plat
