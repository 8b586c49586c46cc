// The screen regions of the in-world interface: one table of named
// rectangles per panel, shared by the hit tests and the drawers, so that a
// button is placed and tested from one set of numbers.
//
// Each rectangle states its edge rule. Inclusive: x0 <= x <= x1 and
// y0 <= y <= y1. Strict: x0 < x < x1 and y0 < y < y1. The tables below say
// which each region uses; the two rules are never mixed within a region.
#pragma once
#include <climits>

#include "platform/types.h"

namespace ui {

enum class Edge : u8 { Inclusive, Strict };

struct Rect {
    i32 x0, y0, x1, y1;
    Edge edge;

    constexpr bool Contains(i32 x, i32 y) const {
        return edge == Edge::Inclusive ? x0 <= x && x <= x1 && y0 <= y && y <= y1
                                       : x0 < x && x < x1 && y0 < y && y < y1;
    }
};

constexpr Rect Incl(i32 x0, i32 y0, i32 x1, i32 y1) {
    return {x0, y0, x1, y1, Edge::Inclusive};
}
constexpr Rect Strict(i32 x0, i32 y0, i32 x1, i32 y1) {
    return {x0, y0, x1, y1, Edge::Strict};
}

// Screen halves and the status bar's share of the mouse.
struct ScreenRegions {
    // Presses and releases below row 410 belong to the status bar (any x).
    Rect statusBar;
    // The left page covers x 0..319, the right page x 320..639 (drawing).
    Rect leftPage, rightPage;
    // Routing of presses by half: strictly left of 320, strictly right of it.
    i32 pageSplitX;
    // A bag item released above this row over a left page is put on or
    // offered; below it lies the status bar's art.
    i32 dropLimitY;
};
inline constexpr ScreenRegions kScreen = {
    Incl(INT_MIN, 411, INT_MAX, INT_MAX), Incl(0, 0, 319, 479), Incl(320, 0, 639, 479), 320, 392,
};

// The part of the game view each panel layout leaves uncovered, indexed by
// layout: screen x strictly between left and right. With both pages open no
// point is uncovered.
struct ViewEdges {
    i32 left, right;
};
inline constexpr ViewEdges kViewEdges[4] = {{0, 640}, {320, 640}, {0, 320}, {640, 0}};

// The pages' halves for the mouse routing above the status bar (strict
// bounds): left of column 320 the left page, right of it the right page.
// Column 320 is neither: a press there reaches the right page only while
// both pages are open, and with one page open a release there drops a
// dragged bag item onto the view. The view's drop area is what the open
// pages' halves leave: all of it with no page, x >= 320 with the left page
// alone, x <= 320 with the right page alone, none with both.
struct PageHalves {
    Rect left, right;
};
inline constexpr PageHalves kPageHalves = {
    Strict(INT_MIN, INT_MIN, 320, 411),
    Strict(320, INT_MIN, INT_MAX, 411),
};

// The status bar (inclusive bounds throughout).
struct StatusBarRegions {
    Rect menuButton;
    Rect runLamp;
    Rect pkLamp;
    // The chat-mode button itself (opens the selector on a press).
    Rect chatModeButton;
    // The open selector: the button and the three rows above it; the row
    // under y is 3 - (y - 407) / 14.
    Rect chatModeRows;
    // The seven popup buttons, 32 pixels each from x 302: b = (x - 301) / 32.
    Rect popup;
    // Item quick slots: q = (x - 200) / 50. Spell quick slots: q = (x - 430) / 50.
    Rect itemSlots;
    Rect spellSlots;
};
inline constexpr StatusBarRegions kStatusBar = {
    Incl(408, 417, 417, 435), Incl(158, 419, 182, 436), Incl(571, 441, 589, 459),
    Incl(175, 464, 215, 473), Incl(175, 408, 215, 473), Incl(302, 372, 523, 409),
    Incl(201, 413, 398, 451), Incl(431, 413, 621, 451),
};
inline constexpr i32 kPopupButtonX0 = 301, kPopupButtonWidth = 32;
inline constexpr i32 kChatRowBaseY = 407, kChatRowHeight = 14;
inline constexpr i32 kItemSlotX0 = 200, kSpellSlotX0 = 430, kQuickSlotPitch = 50;

// The main menu (strict bounds, as its mouse routing tests them).
struct MainMenuRegions {
    Rect close;
    Rect buttons[3];
    // The three level sliders: a press sets the level (x - 220) / 2.
    Rect frameLevel, soundLevel, musicLevel;
};
inline constexpr MainMenuRegions kMainMenu = {
    Strict(417, 374, 447, 395),
    {Strict(270, 75, 370, 97), Strict(270, 125, 370, 147), Strict(270, 175, 370, 197)},
    Strict(220, 220, 420, 265),
    Strict(220, 270, 420, 285),
    Strict(220, 320, 420, 335),
};
inline constexpr i32 kSliderX0 = 220;
// The level a slider press at x sets: 0 at x 221, 99 at x 419.
constexpr i32 SliderLevel(i32 x) {
    return (x - kSliderX0) / 2;
}

// The character window, left page 0 (inclusive bounds).
struct CharWindowRegions {
    Rect close;
    // The four "+" buttons, rows 14 pixels apart from y 153: row = (y - 153) / 14.
    Rect statButtons;
    // The equipment slots 0..7 (hit boxes; the icons sit one pixel up and left).
    Rect equipment[8];
};
inline constexpr CharWindowRegions kCharWindow = {
    Incl(258, 375, 286, 394),
    Incl(294, 154, 304, 203),
    {Incl(84, 106, 127, 149), Incl(117, 51, 160, 94), Incl(160, 150, 203, 193),
     Incl(16, 165, 59, 208), Incl(153, 101, 196, 144), Incl(16, 115, 59, 158),
     Incl(84, 161, 127, 204), Incl(129, 238, 172, 281)},
};
inline constexpr i32 kStatRowY0 = 153, kStatRowHeight = 14;

// The bag, right page 0 (inclusive bounds).
struct BagRegions {
    Rect close;
    // Cells of 47 pixels: column (x - 363) / 47, row (y - 228) / 47.
    Rect grid;
    // Six tabs of 25 pixels: tab (x - 361) / 25.
    Rect tabs;
};
inline constexpr BagRegions kBag = {
    Incl(362, 375, 381, 394),
    Incl(364, 229, 594, 365),
    Incl(362, 216, 509, 223),
};
inline constexpr i32 kBagGridX0 = 363, kBagGridY0 = 228, kBagCell = 47;
// Three rows of 30 bag slots, five columns shown from the scroll column on.
inline constexpr i32 kBagSlotsPerRow = 30;
// The bag slot under (x, y) of the grid with the shown columns starting at
// `scroll`.
constexpr i32 BagSlotAt(i32 x, i32 y, i32 scroll) {
    return ((y - kBagGridY0) / kBagCell) * kBagSlotsPerRow + scroll + (x - kBagGridX0) / kBagCell;
}
inline constexpr i32 kBagTabX0 = 361, kBagTabWidth = 25;

// The spell book, right page 3 (inclusive bounds).
struct SpellBookRegions {
    Rect close;
    // School tabs of 65 pixels: school (x - 350) / 65.
    Rect schoolTabs;
    // Page tabs of 26 pixels: page (x - 350) / 26.
    Rect pageTabs;
    // Five rows: row (y - 112) / 52.
    Rect rows;
    // The rows' "+" buttons: row (y - 144) / 51 where (y - 144) % 51 < 11.
    Rect plusButtons;
};
inline constexpr SpellBookRegions kSpellBook = {
    Incl(362, 375, 381, 394), Incl(351, 64, 607, 98),   Incl(351, 101, 607, 109),
    Incl(351, 113, 607, 364), Incl(588, 145, 599, 358),
};
inline constexpr i32 kSpellTabX0 = 350, kSchoolTabWidth = 65, kPageTabWidth = 26;
inline constexpr i32 kSpellRowY0 = 112, kSpellRowHeight = 52;
inline constexpr i32 kPlusRowY0 = 144, kPlusRowPitch = 51, kPlusHeight = 11;

// The trade pages, left pages 1..4 (inclusive bounds). Six item rows with
// their tops at y 65 + 51 r: row = (y - 65) / 51.
inline constexpr i32 kTradeRowY0 = 65, kTradeRowPitch = 51, kTradeRows = 6;
// The three buttons at the bottom of the shop, the sell list and the
// exchange, and the scroll arrows of the shop and the sell list.
struct TradeButtonRegions {
    Rect cancel, reset, confirm;
    Rect scrollUp, scrollDown;
};
inline constexpr TradeButtonRegions kTradeButtons = {
    Incl(258, 375, 286, 394), Incl(162, 375, 181, 394), Incl(199, 375, 218, 394),
    Incl(281, 67, 291, 73),   Incl(281, 359, 291, 365),
};
// The shop's rows as presses see them, and as its hover help sees them.
inline constexpr Rect kShopRows = Incl(35, 66, 276, 362);
inline constexpr Rect kShopHoverRows = Incl(36, 66, 279, 369);
// The exchange's own rows (the right column).
inline constexpr Rect kExchangeOwnRows = Incl(165, 66, 303, 362);
// The NPC service page.
struct NpcServiceRegions {
    Rect buy, repair, sell, close;
};
inline constexpr NpcServiceRegions kNpcService = {
    Incl(51, 321, 93, 343),
    Incl(139, 321, 181, 343),
    Incl(227, 321, 269, 343),
    Incl(258, 375, 286, 394),
};

// The hover help (inclusive bounds).
struct HoverRegions {
    // The menu popup's seven labels: button (x - 301) / 32.
    Rect popup;
    // Where the status bar's help takes over: below row 412 anywhere, or
    // below row 365 left of x 154 (both strict).
    i32 barTopY, orbRightX, orbTopY;
    Rect hpOrbTop, hpOrbBottom, mpOrb, menuButton, runButton, pkButton, chatModeButton, expGauge,
        itemSlots;
    // The right page's close button (bag and spell book) and the spell rows.
    Rect rightClose, spellRows;
    // The body slot's box starts one column further left here than for
    // presses.
    Rect bodySlot;
};
inline constexpr HoverRegions kHover = {
    Incl(301, 371, 523, 408),
    412,
    154,
    365,
    Incl(23, 377, 84, 405),
    Incl(23, 407, 61, 441),
    Incl(71, 421, 125, 462),
    Incl(407, 415, 416, 434),
    Incl(159, 418, 182, 427),
    Incl(571, 441, 589, 459),
    Incl(175, 465, 216, 472),
    Incl(139, 413, 156, 451),
    Incl(201, 411, 394, 453),
    Incl(363, 375, 383, 394),
    Incl(351, 113, 607, 364),
    Incl(83, 161, 127, 204),
};

}  // namespace ui

namespace ui {
// Whether a press or release at (x, y) belongs to the status bar: below row
// 410, or for the left button over the open menu popup.
bool OnStatusBar(i32 x, i32 y, bool left, bool popupOpen);
}  // namespace ui
