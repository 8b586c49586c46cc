// What the trade-window tests share beyond the panel fixture: Ctrl held or
// not, presses and releases through the left page's handlers, and a shop
// list or exchange filled the way the server's records fill them.
#pragma once
#include "core/quick_slots.h"
#include "tests/ui/panel_fixture.h"
#include "ui/panel_handlers.h"

namespace paneltest {

class TradeFixture : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        SetCtrl(false);
        std::memset(&g_shopList, 0, sizeof g_shopList);
        std::memset(&g_sellList, 0, sizeof g_sellList);
        std::memset(g_exchangeSides, 0, sizeof g_exchangeSides);
        g_exchangeState = 0;
        g_repairArmed = 0;
        g_currentNpc = 0;
    }
    void TearDown() override {
        SetCtrl(false);
        PanelFixture::TearDown();
    }

    static void SetCtrl(bool down) {
        plat::DispatchMessage({0, down ? plat::kMsgKeyDown : plat::kMsgKeyUp, plat::kVkControl, 0});
    }
    // A press at (x, y) on the left page shown; the release at (rx, ry).
    static void Press(i32 x, i32 y, bool right = false) {
        Mouse(x, y, right);
        HandleLeftPanelPress();
    }
    static void Release(i32 x, i32 y, bool right = false) {
        Mouse(x, y, right);
        HandleLeftPanelRelease();
        if (!right) EndPressedLooks();
    }
    static void Click(i32 x, i32 y, bool right = false) {
        Press(x, y, right);
        Release(x, y, right);
    }
    // A bag slot dragged from the bag and released over (x, y).
    static void DropFromBag(u16 slot, i32 x, i32 y) {
        g_dragging = 1;
        g_draggedSlot = slot;
        Release(x, y);
    }

    // The shop page with these entries (stock 255 unless given).
    static void Shop(const std::vector<u16>& codes, const std::vector<u8>& stock = {}) {
        std::memset(&g_shopList, 0, sizeof g_shopList);
        g_shopList.count = static_cast<u16>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            g_shopList.itemCodes[i] = codes[i];
            g_shopList.stock[i] = i < stock.size() ? stock[i] : 255;
        }
        UpdateShopListScroll();
        g_panelLayout = 3;
        g_leftPanel = 2;
    }
};

}  // namespace paneltest
