// The window procedure's mouse routing in the world: presses and releases
// go to the status bar or to the main menu, pages and map by region; the
// right-click flag; the pressed looks and drags a release ends, and a drag
// that only the release of its own button ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/wndproc.h"
#include "core/command_state.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/map_setup.h"

namespace {

std::vector<std::vector<u8>> g_sent;

void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}
using Sent = std::vector<std::vector<u8>>;

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

using app::MouseTarget;

TEST(MouseTarget, TheStatusBarTakesTheRowsBelow410AndTheOpenPopupForTheLeftButton) {
    struct Case {
        i32 x, y;
        bool left, popupOpen;
        MouseTarget target;
    } cases[] = {
        {0, 410, true, false, MouseTarget::Interface},
        {0, 411, true, false, MouseTarget::StatusBar},
        {639, 479, false, false, MouseTarget::StatusBar},
        {639, 410, false, false, MouseTarget::Interface},
        {400, 380, true, false, MouseTarget::Interface},
        // The popup, 302..523 x 372..409, while open and for the left button.
        {400, 380, true, true, MouseTarget::StatusBar},
        {302, 372, true, true, MouseTarget::StatusBar},
        {523, 409, true, true, MouseTarget::StatusBar},
        {301, 380, true, true, MouseTarget::Interface},
        {524, 380, true, true, MouseTarget::Interface},
        {400, 371, true, true, MouseTarget::Interface},
        {400, 380, false, true, MouseTarget::Interface},
        {400, 420, false, true, MouseTarget::StatusBar},
    };
    for (const Case& c : cases) {
        g_menuPopupOpen = c.popupOpen ? 1 : 0;
        EXPECT_EQ(app::MouseTargetOf(c.x, c.y, c.left), c.target)
            << c.x << "," << c.y << (c.left ? " left" : " right") << (c.popupOpen ? " popup" : "");
    }
    g_menuPopupOpen = 0;
}

class MouseRoutingWndProc : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_NE(plat::CreateMainWindow("routing", Proc), 0);
        ClearPlayerBlock();
        ResetRecordTables();
        g_inWorld = 1;
        g_panelLayout = 0;
        g_leftPanel = 0;
        g_rightPanel = 0;
        g_mainMenuOpen = 0;
        g_menuPopupOpen = 0;
        g_menuPopupButtonPressed = 0;
        g_runMode = 0;
        g_rightClick = 0;
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_dropGoldAmount = 0;  // a gold drop of another case would ride along
        g_bagScroll = 0;
        EndPressedLooks();
        // A drop goes to the cell under the pointer, found through the camera.
        g_cameraX = g_cameraY = 0;
        g_dropGoldAmount = 0;  // a drop carries the last amount a number box gave
        g_sent.clear();
        net::SetSendHook(Capture);
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        // A drag or press left over would reach the next test.
        Message(plat::kMsgLButtonUp, 0, 0);
        g_inWorld = 0;
        g_mainMenuOpen = 0;
        g_menuPopupOpen = 0;
        plat::Shutdown();
    }
    // The procedure reads the polled cursor, not the message's point.
    void Message(u32 msg, i32 x, i32 y) {
        g_mousePos = {x, y};
        MainWndProc(1, msg, 0, plat::PackPoint(999, 999));
    }
    u16& Bag(int slot) { return g_inventory[kBagBase + slot]; }
};

TEST_F(MouseRoutingWndProc, PressesReachTheStatusBarOrTheMainMenuByRegion) {
    // The main menu's close button (418..446 x 375..394) lies inside the
    // popup's area (302..523 x 372..409): which of the two sees a press
    // there shows where it was routed. Popup button 4 spans x 430..461.
    struct Case {
        const char* what;
        u32 down;
        i32 x, y;
        bool popupOpen;
        bool menuClose, popupButton4, rightClick;
    } cases[] = {
        {"left, popup closed", plat::kMsgLButtonDown, 430, 380, false, true, false, false},
        {"left, popup open", plat::kMsgLButtonDown, 430, 380, true, false, true, false},
        {"right, popup open", plat::kMsgRButtonDown, 430, 380, true, true, false, true},
        {"right, popup closed", plat::kMsgRButtonDown, 430, 380, false, true, false, true},
    };
    for (const Case& c : cases) {
        EndPressedLooks();
        g_rightClick = 0;
        g_mainMenuOpen = 1;
        g_menuPopupOpen = c.popupOpen ? 1 : 0;
        Message(c.down, c.x, c.y);
        EXPECT_EQ(g_buttonPressed[15], c.menuClose ? 1 : 0) << c.what;
        EXPECT_EQ(g_buttonPressed[4], c.popupButton4 ? 1 : 0) << c.what;
        EXPECT_EQ(g_clickConsumed, c.popupButton4 ? 1 : 0) << c.what;
        EXPECT_EQ(g_rightClick, c.rightClick ? 1 : 0) << c.what;
    }
    // Both buttons reach the status bar below row 410: the run lamp.
    g_mainMenuOpen = 0;
    g_menuPopupOpen = 0;
    Message(plat::kMsgLButtonDown, 170, 425);
    EXPECT_EQ(g_runMode, 1);
    Message(plat::kMsgRButtonDown, 170, 425);
    EXPECT_EQ(g_runMode, 0);
    // Above it, in the view with no page, nothing toggles.
    Message(plat::kMsgLButtonDown, 170, 410);
    EXPECT_EQ(g_runMode, 0);
}

TEST_F(MouseRoutingWndProc, ALeftReleaseEndsEveryPressedLookTheRightOnlyTheRightClick) {
    auto press = [] {
        std::memset(g_buttonPressed, 1, sizeof g_buttonPressed);
        std::memset(g_statButtonPressed, 1, sizeof g_statButtonPressed);
        std::memset(g_npcButtonPressed, 1, sizeof g_npcButtonPressed);
        std::memset(g_menuButtonPressed, 1, sizeof g_menuButtonPressed);
        g_menuPopupButtonPressed = 1;
        g_chatModePopup = 1;
        g_clickConsumed = 1;
    };
    auto allPressed = [](u8 v) {
        bool all = g_menuPopupButtonPressed == v && g_chatModePopup == v && g_clickConsumed == v;
        for (u8 b : g_buttonPressed) all = all && b == v;
        for (u8 b : g_statButtonPressed) all = all && b == v;
        for (u8 b : g_npcButtonPressed) all = all && b == v;
        for (u8 b : g_menuButtonPressed) all = all && b == v;
        return all;
    };
    press();
    Message(plat::kMsgRButtonDown, 100, 100);
    EXPECT_EQ(g_rightClick, 1);
    Message(plat::kMsgRButtonUp, 100, 100);
    EXPECT_EQ(g_rightClick, 0);
    EXPECT_TRUE(allPressed(1));
    // Released anywhere, even over the status bar or the popup.
    for (i32 y : {100, 450}) {
        press();
        Message(plat::kMsgLButtonUp, 400, y);
        EXPECT_TRUE(allPressed(0)) << y;
    }
    EXPECT_EQ(g_leftButtonUp, 1);
    Message(plat::kMsgLButtonDown, 100, 100);
    EXPECT_EQ(g_leftButtonUp, 0);

    // Out of the world only the left button's up flag follows.
    g_inWorld = 0;
    press();
    Message(plat::kMsgRButtonDown, 100, 100);
    EXPECT_EQ(g_rightClick, 0);
    Message(plat::kMsgLButtonUp, 100, 100);
    EXPECT_EQ(g_leftButtonUp, 1);
    EXPECT_TRUE(allPressed(1));
}

// A bag item dragged with the left button: the right button's press and
// release on the way change nothing of the drag; only the left release
// drops it.
TEST_F(MouseRoutingWndProc, ARightReleaseDuringALeftDragKeepsTheItem) {
    constexpr u16 kPotion = 0x0001;
    g_panelLayout = 2;  // the bag alone
    g_rightPanel = 0;
    const i32 cellX = 364 + 4 * 47, cellY = 229;  // column 4 of row 0: slot 4
    Bag(4) = kPotion;
    Message(plat::kMsgLButtonDown, cellX, cellY);
    ASSERT_EQ(g_dragging, 1);
    ASSERT_EQ(g_draggedSlot, 4);

    // The right button over the view, then over the quick slots of the
    // status bar, then over the gold cell of the bag (which selects it).
    const struct { i32 x, y; } stops[] = {{100, 200}, {210, 430}, {364, 229}};
    for (const auto& p : stops) {
        Message(plat::kMsgRButtonDown, p.x, p.y);
        Message(plat::kMsgRButtonUp, p.x, p.y);
        EXPECT_EQ(g_dragging, 1) << p.x << "," << p.y;
        EXPECT_EQ(g_draggedSlot, 4) << p.x << "," << p.y;
        EXPECT_EQ(g_rightClick, 0);
    }
    EXPECT_EQ(g_selectedBagSlot, 0);
    EXPECT_TRUE(g_sent.empty());  // no drop, no quick slot
    EXPECT_EQ(g_quickSlots[0], 0);
    EXPECT_EQ(g_inputEnabled, 0);  // the selected gold slot opens no amount box

    // The left release over the view drops the dragged item.
    Message(plat::kMsgLButtonUp, 100, 200);
    EXPECT_EQ(g_sent, (Sent{{2, 0xFE, 34, 4, 0xFE, 0, 0, 0, 0, 0xFE}}));
    EXPECT_EQ(g_dragging, 0);
    EXPECT_EQ(g_inputEnabled, 0);

    // The same drag let go over the first quick slot fills it.
    g_sent.clear();
    Message(plat::kMsgLButtonDown, cellX, cellY);
    Message(plat::kMsgRButtonUp, 210, 430);
    EXPECT_EQ(g_quickSlots[0], 0);
    Message(plat::kMsgLButtonUp, 210, 430);
    EXPECT_EQ(g_quickSlots[0], 4);
    EXPECT_EQ(g_dragging, 0);
}

TEST_F(MouseRoutingWndProc, ARightReleaseDuringASpellDragKeepsTheSpell) {
    g_draggingSpell = 1;
    g_draggedSpell = 57;
    Message(plat::kMsgRButtonUp, 450, 430);  // over the spell quick slots
    EXPECT_EQ(g_draggingSpell, 1);
    EXPECT_EQ(g_draggedSpell, 57);
    EXPECT_EQ(g_spellQuickSlots[0], 0);
    Message(plat::kMsgLButtonUp, 100, 100);
    EXPECT_EQ(g_draggingSpell, 0);
    EXPECT_EQ(g_draggedSpell, 0);
}

}  // namespace
