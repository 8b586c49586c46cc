/*
 * Lets a screen wait for an answer while it keeps the window alive by itself. ShowModalMessage
 * loops over restoring the image, pumping one message, polling the mouse, drawing and presenting
 * until a press decides. A quit taken by PumpOneMessage is kept in g_quitTaken, which
 * MainWindowGone reads to end such loops.
 */
#include "ui/modal.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "core/game_clock.h"
#include "display/display_setup.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/mouse.h"
#include "world/view_panel.h"

namespace {

std::atomic<bool> g_quitTaken{false};

}  // namespace

void PumpOneMessage() {
    // Only the thread that owns the queue sees messages (the platform's
    // peek finds none on the loading-screen thread).
    plat::Message m;
    if (!plat::PeekMessage(&m, false)) return;
    // Zero means the quit message. It is now off the queue and will not come again, so the flag
    // has to remember it.
    if (plat::GetMessage(&m) == 0) {
        g_quitTaken = true;
        return;
    }
    // A key used up as an accelerator must not be dispatched as well.
    if (!plat::TranslateAccelerator(m)) plat::DispatchMessage(m);
}

bool MainWindowGone() {
    return g_quitTaken.load() || !plat::WindowExists(g_hwnd);
}

void ResetMessageState() {
    g_quitTaken = false;
}

int ShowModalMessage(const u16* background, const char* text, u8 mode) {
    const int n = static_cast<int>(std::strlen(text));
    // Six pixels a byte, and h is half the width: 20 bytes give w 120, h 60 and a box from 250 to
    // 390, which leaves 10 pixels on each side of the text.
    const int w = 6 * n, h = w >> 1;
    const int left = 310 - h, right = 330 + h, top = 200, bottom = 280;
    // A copy of all 307200 pixels, so that drawing the box cannot spoil the image even if
    // background is the work surface.
    std::vector<u16> saved(640 * 480);
    std::memcpy(saved.data(), background, saved.size() * 2);

    for (;;) {
        // Restored on every pass, as the half-tone fill would otherwise darken the box further
        // each time. Rows are copied singly because the surface's pitch may exceed 640.
        if (g_workPixels)
            for (int y = 0; y < 480; ++y)
                std::memcpy(g_workPixels + y * g_workPitchPixels, saved.data() + y * 640, 1280);
        PumpOneMessage();
        if (MainWindowGone()) return -1;
        PollMouse();

        u16* px = g_workPixels;
        const i32 pitch = g_workPitchPixels;
        if (px) {
            g_renderer.FillRectHalf(px, left, top, right, bottom, 0x0000, pitch);
            g_renderer.BevelRect(px, left, top, right, bottom, 1, 2, pitch);
        }
        if (mode == 0) {
            if (px) g_font.DrawText(px, left + 10, top + 30, text, 0xFFFF, pitch);
            if (g_mouseClick == 1) {
                g_mouseClick = 0;
                return 1;
            }
        } else {
            if (px) {
                g_renderer.BevelRect(px, 260, 248, 310, 270, 1, 1, pitch);
                g_font.DrawText(px, 270, 253, "확 인", 0xFFFF, pitch);
                g_renderer.BevelRect(px, 330, 248, 380, 270, 1, 1, pitch);
                g_font.DrawText(px, 340, 253, "취 소", 0xFFFF, pitch);
                g_font.DrawText(px, left + 10, top + 15, text, 0xFFFF, pitch);
            }
            if (g_mouseClick == 1) {
                // Consumed before the hit tests, so a press beside the buttons is not tested again
                // on the next pass.
                g_mouseClick = 0;
                const int x = g_mousePos.x, y = g_mousePos.y;
                if (260 < x && x < 310 && 248 < y && y < 270) return 1;
                if (330 < x && x < 380 && 248 < y && y < 270) return -1;
            }
        }
        PresentWorkSurface();
        plat::Sleep(10);
    }
}
