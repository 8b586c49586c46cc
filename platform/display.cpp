// Placeholder until the display service lands: a plain memory surface.
#include "platform/display.h"

#include <vector>

namespace plat {
namespace {
std::vector<u16> g_surface(kScreenWidth* kScreenHeight);
}
bool DisplayOpen(WindowId) {
    return true;
}
bool DisplayIsOpen() {
    return true;
}
PixelFormat DisplayFormat() {
    return PixelFormat::Rgb565;
}
u32 DisplayGreenMask() {
    return 0x07E0;
}
SurfaceResult LockWorkSurface(u16** p, int* pitch) {
    *p = g_surface.data();
    *pitch = kWorkPitchBytes;
    return SurfaceResult::Ok;
}
SurfaceResult Present() {
    return SurfaceResult::Ok;
}
bool RestoreDisplay() {
    return true;
}
}  // namespace plat
