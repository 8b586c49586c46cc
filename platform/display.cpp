// The work surface and its presentation; the back end shows the copies.
#include "platform/display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/backend_internal.h"

namespace plat {
namespace {

// Static storage: the pointer handed out stays valid for the whole run.
alignas(64) u16 g_work[kScreenWidth * kScreenHeight];
// Both values are atomic because Present may run on another thread than the one that opens or
// closes the display.
std::atomic<bool> g_open{false};
std::atomic<PixelFormat> g_format{PixelFormat::Rgb565};

// Only the exact text "555" selects RGB555; an unset variable or any other text gives RGB565.
PixelFormat FormatFromEnvironment() {
    const char* f = std::getenv("VELMORA_PIXEL_FORMAT");
    return f && std::strcmp(f, "555") == 0 ? PixelFormat::Rgb555 : PixelFormat::Rgb565;
}

}  // namespace

namespace internal {
void CloseDisplay() {
    g_open = false;
}

void ResetDisplayService() {
    g_open = false;
    g_format = PixelFormat::Rgb565;
}
}  // namespace internal

bool DisplayOpen(WindowId window) {
    internal::BackendOps* ops = internal::Ops();
    if (!ops || window == 0 || window != MainWindow()) return false;
    // A repeated open succeeds without reading the environment again, so the format stays fixed
    // until the display is closed.
    if (g_open) return true;
    PixelFormat format = FormatFromEnvironment();
    if (!ops->OpenDisplay(format)) return false;
    // The format is stored before g_open, so a thread that sees the display open also reads the
    // format the back end accepted.
    g_format = format;
    g_open = true;
    internal::MarkDisplayUp();
    return true;
}

bool DisplayIsOpen() {
    return g_open;
}

PixelFormat DisplayFormat() {
    return g_format;
}

u32 DisplayGreenMask() {
    // Green starts at bit 5 in both formats: five bits make 0x03E0, six bits make 0x07E0.
    return g_format.load() == PixelFormat::Rgb555 ? 0x03E0 : 0x07E0;
}

SurfaceResult LockWorkSurface(u16** pixels, int* pitchBytes) {
    internal::BackendOps* ops = internal::Ops();
    SurfaceResult r = !ops || !g_open ? SurfaceResult::Failed : ops->Lock();
    if (pixels) *pixels = r == SurfaceResult::Ok ? g_work : nullptr;
    if (pitchBytes) *pitchBytes = r == SurfaceResult::Ok ? kWorkPitchBytes : 0;
    return r;
}

SurfaceResult Present() {
    internal::BackendOps* ops = internal::Ops();
    if (!ops || !g_open) return SurfaceResult::Failed;
    return ops->Present(g_work);
}

bool RestoreDisplay() {
    return internal::Ops() != nullptr && g_open;
}

}  // namespace plat
