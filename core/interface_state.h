// Interface state that the server records write and the interface reads:
// the panel model, the chat boxes' offset, run mode, the armed repair button
// and light mode. It lives here, below both, so the records never call up.
#pragma once
#include "platform/types.h"

// The panel layout: which of the two side pages are open. The stored values
// are these (1 the left page alone, 2 the right page alone, 3 both); any
// other value opens neither, and every reader leaves it as it is.
enum PanelLayout : u8 {
    kNoPageOpen = 0,
    kLeftPageOpen = 1,
    kRightPageOpen = 2,
    kBothPagesOpen = kLeftPageOpen | kRightPageOpen,
};
// The pages the left side shows (g_leftPanel).
enum LeftPage : i32 {
    kCharacterPage = 0,
    kExchangePage = 1,
    kShopPage = 2,
    kSellListPage = 3,
    kNpcServicePage = 4,
};
// The pages the right side shows (g_rightPanel); 1 and 2 name none.
enum RightPage : i32 {
    kBagPage = 0,
    kSpellBookPage = 3,
};

// Whether a stored value is one of the four layouts.
constexpr bool KnownLayout(u8 layout) {
    return layout <= kBothPagesOpen;
}
// Whether a stored layout opens the left, the right page.
constexpr bool LeftPageOpen(u8 layout) {
    return layout == kLeftPageOpen || layout == kBothPagesOpen;
}
constexpr bool RightPageOpen(u8 layout) {
    return layout == kRightPageOpen || layout == kBothPagesOpen;
}
// A layout with one side opened or closed and the other side as it was; an
// unknown layout stays as it is.
constexpr u8 WithPage(u8 layout, PanelLayout side, bool open) {
    if (!KnownLayout(layout)) return layout;
    return static_cast<u8>(open ? layout | side : layout & ~side);
}
// The shop, the sell list and the NPC service: the pages that a step of the
// own character closes and that keep the map from talking to an NPC again.
constexpr bool IsTradePage(i32 page) {
    return page == kShopPage || page == kSellListPage || page == kNpcServicePage;
}

// A PanelLayout value (see above).
extern u8 g_panelLayout;
// A LeftPage value.
extern i32 g_leftPanel;
// A RightPage value.
extern i32 g_rightPanel;
// x offset of the chat boxes: 320 while the left page alone is open, else 0.
extern u16 g_chatOffsetX;
// 0 walk, 1 run.
extern u8 g_runMode;
// 1 after the first click on the NPC window's repair button.
extern u8 g_repairArmed;
// 1 while the world is drawn dark except around light sources.
extern u8 g_lightMode;
