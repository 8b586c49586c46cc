// Screen regions of the in-world interface, in screen pixels (the window
// covers the 640x480 screen), one table per panel. The window procedure's
// routing, the press and release handlers and the drawers all test these,
// so they agree on every edge.
//
// Edge rule: a ScreenRect holds its edges; left..right and top..bottom are
// both inclusive. A box given as "417 < x < 447" is stored as 418..446.
#pragma once
#include "platform/types.h"

struct ScreenRect {
    i32 left, top, right, bottom;  // inclusive
    constexpr bool Contains(i32 x, i32 y) const {
        return left <= x && x <= right && top <= y && y <= bottom;
    }
};

namespace regions {

// The screen's two parts for the mouse: every point below row 410 belongs
// to the status bar; the rows above to the main menu, the pages and the map.
inline constexpr ScreenRect kAboveStatusBar{0, 0, 639, 410};
inline constexpr ScreenRect kStatusBar{0, 411, 639, 479};
// The status bar's menu popup reaches above the bar: while it is open, left
// presses and releases inside it belong to the status bar as well.
inline constexpr ScreenRect kMenuPopup{302, 372, 523, 409};

// The halves the side pages cover. Column 320 belongs to neither: a press
// there reaches the left page never and the right page only while both are
// open, and with one page open a release there drops a dragged item.
inline constexpr ScreenRect kLeftHalf{0, 0, 319, 410};
inline constexpr ScreenRect kRightHalf{321, 0, 639, 410};

// The main menu: its close button, its three buttons and its three level
// sliders. A slider gives level (x - kSliderOrigin) / 2: 0 at x 221, 99 at
// x 419; the columns 220 and 420 lie outside.
namespace mainmenu {
inline constexpr ScreenRect kClose{418, 375, 446, 394};
inline constexpr int kButtonCount = 3;
inline constexpr ScreenRect kButtons[kButtonCount] = {
    {271, 76, 369, 96},    // leave to character selection
    {271, 126, 369, 146},  // quit
    {271, 176, 369, 196},  // close
};
inline constexpr ScreenRect kFrameLevel{221, 221, 419, 264};
inline constexpr ScreenRect kSoundLevel{221, 271, 419, 284};
inline constexpr ScreenRect kMusicLevel{221, 321, 419, 334};
inline constexpr i32 kSliderOrigin = 220;
constexpr i32 SliderLevel(i32 x) {
    return (x - kSliderOrigin) / 2;
}
}  // namespace mainmenu

// The bag grid: three rows of 30 bag slots, five 47-pixel columns of them
// shown from the scroll column on; cell (c, r) starts at (363 + 47c,
// 228 + 47r). kGrid is the part that hit tests accept.
namespace bag {
inline constexpr ScreenRect kGrid{364, 229, 594, 365};
inline constexpr i32 kOriginX = 363;
inline constexpr i32 kOriginY = 228;
inline constexpr i32 kCell = 47;
inline constexpr i32 kSlotsPerRow = 30;
// The bag slot under (x, y) of kGrid with the shown columns starting at
// `scroll`.
constexpr i32 SlotAt(i32 x, i32 y, i32 scroll) {
    return ((y - kOriginY) / kCell) * kSlotsPerRow + scroll + (x - kOriginX) / kCell;
}
}  // namespace bag

}  // namespace regions
