// The screen regions of the in-world interface: one table of named
// rectangles per panel, shared by the hit tests and the drawers, so that a
// button is placed and tested from one set of numbers. A button's image
// stands at its box's corner (Rect::Corner) or, where the art is larger
// than the box, at the point named beside the box. Places that no hit test
// shares (the texts and figures of a page) stay with their drawer.
//
// Each rectangle states its edge rule (ui/rect.h). The tables below say
// which each region uses; the two rules are never mixed within a region.
#pragma once
#include <climits>

#include "platform/types.h"
#include "ui/rect.h"

namespace ui {

// Screen halves and the status bar's share of the mouse.
struct ScreenRegions {
    // Presses and releases below row 410 belong to the status bar (any x).
    Rect statusBar;
    // The left page covers x 0..319, the right page x 320..639 (drawing:
    // each page's background stands at its top-left).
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
    // Drawing: the images of the buttons above, larger than their boxes.
    Point menuButtonImage, runLampImage, pkLampImage;
    // The selector's images stand at this x, row r at ChatRowImageY(r).
    i32 chatModeImageX;
    // The popup buttons' row: b at x kPopupButtonX0 + 32 b, a pressed one
    // two rows lower.
    i32 popupImageY;
    // Item quick slot q's icon at x kItemSlotX0 + 50 q on this row, its count
    // at `itemCount` moved 50 q to the right.
    i32 itemIconY;
    Point itemCount;
    // The spell quick slots' icons follow the bar's curve.
    Point spellIcons[4];
};
inline constexpr StatusBarRegions kStatusBar = {
    .menuButton = Incl(408, 417, 417, 435),
    .runLamp = Incl(158, 419, 182, 436),
    .pkLamp = Incl(571, 441, 589, 459),
    .chatModeButton = Incl(175, 464, 215, 473),
    .chatModeRows = Incl(175, 408, 215, 473),
    .popup = Incl(302, 372, 523, 409),
    .itemSlots = Incl(201, 413, 398, 451),
    .spellSlots = Incl(431, 413, 621, 451),
    .menuButtonImage = {405, 414},
    .runLampImage = {156, 417},
    .pkLampImage = {560, 430},
    .chatModeImageX = 173,
    .popupImageY = 371,
    .itemIconY = 407,
    .itemCount = {220, 440},
    .spellIcons = {{429, 408}, {479, 408}, {528, 403}, {578, 391}},
};
inline constexpr i32 kPopupButtonX0 = 301, kPopupButtonWidth = 32;
inline constexpr i32 kChatRowBaseY = 407, kChatRowHeight = 14;
inline constexpr i32 kItemSlotX0 = 200, kSpellSlotX0 = 430, kQuickSlotPitch = 50;
// The top row of the selector's row r (0 the lowest, 3 the highest), the
// rows the release test above reads; the button itself is row -1.
constexpr i32 ChatRowImageY(i32 row) {
    return kChatRowBaseY + kChatRowHeight * (3 - row);
}

// The main menu (strict bounds, as its mouse routing tests them). The
// buttons' images stand at their boxes' corners.
struct MainMenuRegions {
    Rect close;
    Rect buttons[3];
    // The three level sliders: a press sets the level (x - 220) / 2.
    Rect frameLevel, soundLevel, musicLevel;
    // Drawing: the background; the texts are centred on titleCentreX, the
    // title on titleY; each slider's title, track and knob rows follow its
    // box's top by these offsets (the knob's x: KnobX).
    Point background;
    i32 titleCentreX, titleY;
    i32 sliderTitleDy, trackDy, knobDy;
};
inline constexpr MainMenuRegions kMainMenu = {
    .close = Strict(417, 374, 447, 395),
    .buttons = {Strict(270, 75, 370, 97), Strict(270, 125, 370, 147), Strict(270, 175, 370, 197)},
    .frameLevel = Strict(220, 220, 420, 265),
    .soundLevel = Strict(220, 270, 420, 285),
    .musicLevel = Strict(220, 320, 420, 335),
    .background = {160, 0},
    .titleCentreX = 320,
    .titleY = 11,
    .sliderTitleDy = -15,
    .trackDy = 5,
    .knobDy = 4,
};
inline constexpr i32 kSliderX0 = 220;
// The level a slider press at x sets: 0 at x 221, 99 at x 419.
constexpr i32 SliderLevel(i32 x) {
    return (x - kSliderX0) / 2;
}
// Where the knob of a level stands: 4 pixels left of the x that sets it.
constexpr i32 KnobX(i32 level) {
    return kSliderX0 - 4 + 2 * level;
}

// The character window, left page 0 (inclusive bounds).
struct CharWindowRegions {
    Rect close;
    // The four "+" buttons, rows 14 pixels apart from y 153: row = (y - 153) / 14.
    // Row i's image stands at (x0, 153 + 14 i), beside attribute i.
    Rect statButtons;
    // The equipment slots 0..7 (hit boxes; the icons at their corners).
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
    // Cells of 47 pixels: column (x - 363) / 47, row (y - 228) / 47; cell
    // (c, r) is drawn from (363 + 47 c, 228 + 47 r).
    Rect grid;
    // Six tabs of 25 pixels: tab (x - 361) / 25.
    Rect tabs;
    // Drawing: tab t's image stands 25 t right of this point.
    Point tabImage;
};
inline constexpr BagRegions kBag = {
    Incl(362, 375, 381, 394),
    Incl(364, 229, 594, 365),
    Incl(362, 216, 509, 223),
    {363, 215},
};
inline constexpr i32 kBagGridX0 = 363, kBagGridY0 = 228, kBagCell = 47;
// Three rows of 30 bag slots, five columns shown from the scroll column on.
inline constexpr i32 kBagSlotsPerRow = 30, kBagColumnsShown = 5, kBagRows = 3;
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
    // Drawing: school s's tab image stands 66 s right of schoolTabImage,
    // page p's 26 p right of pageTabImage; the "+" images at plusImageX.
    Point schoolTabImage, pageTabImage;
    i32 plusImageX;
};
inline constexpr SpellBookRegions kSpellBook = {
    .close = Incl(362, 375, 381, 394),
    .schoolTabs = Incl(351, 64, 607, 98),
    .pageTabs = Incl(351, 101, 607, 109),
    .rows = Incl(351, 113, 607, 364),
    .plusButtons = Incl(588, 145, 599, 358),
    .schoolTabImage = {347, 60},
    .pageTabImage = {350, 100},
    .plusImageX = 587,
};
inline constexpr i32 kSpellTabX0 = 350, kSchoolTabWidth = 65, kPageTabWidth = 26;
inline constexpr i32 kSchoolTabImagePitch = 66;
inline constexpr i32 kSpellRowY0 = 112, kSpellRowHeight = 52;
// The rows as drawn: tops 51 apart from y 116; each row's "+" button 28
// below its top.
inline constexpr i32 kSpellRowTopY0 = 116, kSpellRowPitch = 51;
inline constexpr i32 kPlusRowY0 = kSpellRowTopY0 + 28, kPlusRowPitch = kSpellRowPitch;
inline constexpr i32 kPlusHeight = 11;

// The trade pages, left pages 1..4 (inclusive bounds). Six item rows with
// their tops at y 65 + 51 r: row = (y - 65) / 51.
inline constexpr i32 kTradeRowY0 = 65, kTradeRowPitch = 51, kTradeRows = 6;
// The three buttons at the bottom of the shop, the sell list and the
// exchange, and the scroll arrows of the shop and the sell list.
struct TradeButtonRegions {
    Rect cancel, reset, confirm;
    Rect scrollUp, scrollDown;
    // Drawing: the pressed images (the cancel button's stands at its
    // corner), the arrows and the scroll thumb's top at offset 0.
    Point resetLook, confirmLook;
    Point scrollUpImage, scrollDownImage, thumbImage;
};
inline constexpr TradeButtonRegions kTradeButtons = {
    .cancel = Incl(258, 375, 286, 394),
    .reset = Incl(162, 375, 181, 394),
    .confirm = Incl(199, 375, 218, 394),
    .scrollUp = Incl(281, 67, 291, 73),
    .scrollDown = Incl(281, 359, 291, 365),
    .resetLook = {160, 374},
    .confirmLook = {197, 374},
    .scrollUpImage = {282, 66},
    .scrollDownImage = {282, 358},
    .thumbImage = {282, 74},
};
// The shop's rows as presses see them, and as its hover help sees them; the
// icons of the shop's and the sell list's rows stand at the rows' corner.
inline constexpr Rect kShopRows = Incl(35, 66, 276, 362);
inline constexpr Rect kShopHoverRows = Incl(36, 66, 279, 369);
// The exchange's own rows (the right column); their icons stand at its
// corner.
inline constexpr Rect kExchangeOwnRows = Incl(165, 66, 303, 362);
// The exchange's two columns as drawn: the offers' icons at iconX, their
// names and gold at textX, and the area darkened once that side has
// confirmed.
struct ExchangeColumn {
    i32 iconX, textX;
    Point shadeFrom, shadeTo;
};
inline constexpr ExchangeColumn kExchangePartner = {13, 65, {12, 65}, {154, 364}};
inline constexpr ExchangeColumn kExchangeOwn = {
    kExchangeOwnRows.Corner().x, 215, {164, 65}, {304, 364}};
// The NPC service page; each button's image stands at its box's corner.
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
