#include "ui/mouse.h"

#include "platform/window.h"

MousePoint g_mousePos = {0, 0};
u8 g_mouseHeld = 0;
u8 g_mouseLatch = 0;
u8 g_mouseClick = 0;
u8 g_rightClick = 0;
plat::CursorKind g_cursors[4] = {plat::CursorKind::Normal, plat::CursorKind::Normal,
                                 plat::CursorKind::Normal, plat::CursorKind::Normal};

void PollMouse() {
    u8 keys[256];
    plat::GetKeyboardState(keys);
    g_mouseHeld = 0;
    if (keys[plat::kVkLButton] & 0x80) g_mouseHeld = 1;
    if (keys[plat::kVkRButton] & 0x80) g_mouseHeld = 2;
    if (g_mouseLatch == 0) {
        g_mouseClick = g_mouseHeld;
        g_mouseLatch = g_mouseHeld;
    } else if (g_mouseHeld == 0) {
        g_mouseLatch = 0;
    }
    int x, y;
    plat::GetCursorPos(&x, &y);
    g_mousePos = {x, y};
}

// The main menu and the side panels fill these.
void HandleMousePress() {}
void HandleMouseRelease() {}
