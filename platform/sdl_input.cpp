/*
 * Turns SDL keys and window positions into the game's own numbers, keeping no state between calls.
 * Keys go through a pure lookup. For positions two functions work as a pair: FitViewport places
 * the picture in the window, and WindowToLogical uses that rectangle to map a window position back
 * into the picture. The rectangle must therefore come from the current window size, or mouse
 * positions drift from what is drawn.
 */
#include "platform/sdl_input.h"

#include <SDL.h>

#include "platform/window.h"

namespace plat::sdlinput {

int VirtualKeyFromScancode(int scancode) {
    // The offset works because SDL numbers A to Z consecutively, as the character codes are: the
    // scancode two past A gives 'C'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    // SDL places 0 after 9, on the main row and the keypad alike, so both zeros need their own
    // case in the switch.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return kVkF1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return kVkNumpad0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_KP_0:
            return kVkNumpad0;
        case SDL_SCANCODE_BACKSPACE:
            return kVkBack;
        case SDL_SCANCODE_TAB:
            return kVkTab;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return kVkReturn;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return kVkShift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return kVkControl;
        case SDL_SCANCODE_LALT:
            return kVkMenu;
        // Korean keyboards put the Hangul key where the right Alt is.
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LANG1:
            return kVkHangul;
        case SDL_SCANCODE_LANG2:
            return kVkHanja;
        case SDL_SCANCODE_CAPSLOCK:
            return kVkCapital;
        case SDL_SCANCODE_ESCAPE:
            return kVkEscape;
        case SDL_SCANCODE_SPACE:
            return kVkSpace;
        case SDL_SCANCODE_LEFT:
            return kVkLeft;
        case SDL_SCANCODE_UP:
            return kVkUp;
        case SDL_SCANCODE_RIGHT:
            return kVkRight;
        case SDL_SCANCODE_DOWN:
            return kVkDown;
        case SDL_SCANCODE_SEMICOLON:
            return kVkOem1;
        case SDL_SCANCODE_EQUALS:
            return kVkOemPlus;
        case SDL_SCANCODE_COMMA:
            return kVkOemComma;
        case SDL_SCANCODE_MINUS:
            return kVkOemMinus;
        case SDL_SCANCODE_PERIOD:
            return kVkOemPeriod;
        case SDL_SCANCODE_SLASH:
            return kVkOem2;
        case SDL_SCANCODE_GRAVE:
            return kVkOem3;
        case SDL_SCANCODE_LEFTBRACKET:
            return kVkOem4;
        case SDL_SCANCODE_BACKSLASH:
            return kVkOem5;
        case SDL_SCANCODE_RIGHTBRACKET:
            return kVkOem6;
        case SDL_SCANCODE_APOSTROPHE:
            return kVkOem7;
        default:
            return 0;
    }
}

Viewport FitViewport(int windowWidth, int windowHeight) {
    Viewport v;
    // An empty window yields the default 640x480 rectangle at the origin, so callers never get a
    // zero size.
    if (windowWidth <= 0 || windowHeight <= 0) return v;
    // Width-limited or height-limited, in integers: w/h = 4/3.
    if (static_cast<long long>(windowWidth) * 3 <= static_cast<long long>(windowHeight) * 4) {
        // 1280x1024 lands here, as 3840 <= 4096: the picture is 1280x960 with y = 32.
        v.w = windowWidth;
        v.h = static_cast<int>(static_cast<long long>(windowWidth) * 3 / 4);
    } else {
        // 1920x1080 lands here, as 5760 > 4320: the picture is 1440x1080 with x = 240.
        v.h = windowHeight;
        v.w = static_cast<int>(static_cast<long long>(windowHeight) * 4 / 3);
    }
    // Rounding down can reach zero: a 1x1 window gives h = 3 / 4 = 0.
    if (v.w < 1) v.w = 1;
    if (v.h < 1) v.h = 1;
    v.x = (windowWidth - v.w) / 2;
    v.y = (windowHeight - v.h) / 2;
    return v;
}

void WindowToLogical(const Viewport& v, int wx, int wy, int* lx, int* ly) {
    // With a picture 1440 wide at x = 240, window position 960 gives 720 * 640 / 1440 = 320.
    long long x = (static_cast<long long>(wx) - v.x) * 640 / (v.w > 0 ? v.w : 1);
    long long y = (static_cast<long long>(wy) - v.y) * 480 / (v.h > 0 ? v.h : 1);
    if (wx < v.x) x = 0;
    if (wy < v.y) y = 0;
    *lx = static_cast<int>(x < 0 ? 0 : (x > 639 ? 639 : x));
    *ly = static_cast<int>(y < 0 ? 0 : (y > 479 ? 479 : y));
}

}  // namespace plat::sdlinput
