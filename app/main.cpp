// The program entry. For now it opens the window and the display, shows a
// test picture and runs the message loop until the window is closed.
#include <cstdio>

#include "app/product.h"
#include "platform/platform.h"

namespace {

bool g_running = true;

plat::LResult WndProc(plat::WindowId w, u32 msg, plat::WParam wp, plat::LParam lp) {
    switch (msg) {
        case plat::kMsgDestroy:
            g_running = false;
            plat::PostQuitMessage(0);
            return 0;
        case plat::kMsgCommand:
            if (wp == plat::kCmdAltF4) plat::PostMessage(w, plat::kMsgClose, 0, 0);
            return 0;
        default:
            return plat::DefWindowProc(w, msg, wp, lp);
    }
}

void DrawTestPicture(u16* px, int pitch) {
    for (int y = 0; y < plat::kScreenHeight; ++y)
        for (int x = 0; x < plat::kScreenWidth; ++x)
            px[y * pitch + x] =
                static_cast<u16>(((x * 31 / 639) << 11) | ((y * 63 / 479) << 5) | ((x ^ y) & 31));
}

}  // namespace

int main() {
    if (!plat::Init()) {
        std::fprintf(stderr, "velmora: the platform could not start\n");
        return 1;
    }
    plat::WindowId w = plat::CreateMainWindow(app::kProductTitle, WndProc);
    if (!w || !plat::DisplayOpen(w)) {
        plat::Shutdown();
        return 0;
    }
    u16* px = nullptr;
    int pitch = 0;
    plat::LockWorkSurface(&px, &pitch);
    int code = 0;
    while (g_running) {
        plat::Message m;
        if (plat::PeekMessage(&m, false)) {
            if (plat::GetMessage(&m) == 0) {
                code = static_cast<int>(m.wParam);
                break;
            }
            if (!plat::TranslateAccelerator(m)) plat::DispatchMessage(m);
            continue;
        }
        if (px) DrawTestPicture(px, pitch / 2);
        plat::Present();
        plat::Sleep(16);
    }
    plat::Shutdown();
    return code;
}
