// The frame driver's periodic actions on its logic tick: the map mouse's
// repeat interval and its guards, and the pick grid's rebuild.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/map.h"

namespace {

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

constexpr i32 kOwn = 5;

// Runs the frame driver headless on a virtual clock, so a test decides the exact millisecond of
// each frame. SetUp gives every test the same start with one active own character; the tests then
// set the time with At, press or release with Button and run a frame through Fired or RunFrame.
class FramePeriodicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_NE(plat::CreateMainWindow("frame", Proc), 0u);
        plat::SetVirtualClock(4000000);
        ResetFrameStamps();
        g_clock = CClock();
        g_panelLayout = 0;
        g_mainMenuOpen = 0;
        g_frameLevel = 50;
        g_playPhase = 1;
        g_mouseLatch = g_mouseHeld = g_mouseClick = 0;
        ClearPlayerBlock();
        ResetRecordTables();
        g_myCharIndex = kOwn;
        g_map.ownCharIndex = kOwn;
        CharInfo& me = g_characters[kOwn];
        me.active = 1;
        me.tileX = me.tileY = 40;
    }
    void TearDown() override {
        // The release needs the message queue, so it comes before the platform shuts down.
        Button(false);
        RunFrame();
        plat::Shutdown();
        ResetRecordTables();
    }
    // The left button down or up, as the window procedure's loop would
    // dispatch it.
    void Button(bool down) {
        // The queue is emptied at once, so the press or release has been dispatched before the
        // next frame runs.
        plat::headless::PushMouseButton(300, 200, false, down);
        plat::Message m;
        while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
    }
    i32 Now() const { return static_cast<i32>(plat::TimeGetTime()); }
    void At(i32 t) { plat::SetVirtualClock(static_cast<u32>(t)); }
    // True when this call started a map-mouse action.
    bool Fired() {
        RunFrame();
        // The busy mark stays 1 for the whole interval after an action, so only a stamp equal to
        // the present time shows that this frame started one.
        return g_mapMouseBusy == 1 && g_mapMouseStamp == Now();
    }
};

TEST_F(FramePeriodicTest, AHeldButtonActsAgainAfterTheRepeatInterval) {
    // Class 2 with weapon type 1 is the one pair here with 200 ms; the other rows show that
    // neither the class nor the weapon type alone shortens the interval.
    struct Case {
        u8 classId, weaponType;
        i32 interval;
    } cases[] = {{2, 1, 200}, {2, 0, 300}, {1, 1, 300}, {0, 0, 300}, {3, 1, 300}};
    for (const Case& c : cases) {
        ResetFrameStamps();
        g_characters[kOwn].classId = c.classId;
        g_characters[kOwn].weaponType = c.weaponType;
        Button(true);
        const i32 t = Now() + 1000;
        At(t);
        EXPECT_TRUE(Fired()) << int(c.classId) << " " << int(c.weaponType);
        At(t + 100);
        EXPECT_FALSE(Fired());
        At(t + c.interval);  // exactly the interval: still busy
        EXPECT_FALSE(Fired()) << c.interval;
        EXPECT_EQ(g_mapMouseBusy, 1);
        EXPECT_EQ(g_mapMouseStamp, t);
        // The last frame ran 1 ms before the next one. With the tick stamp back at t the gap
        // becomes the interval plus 1, 201 ms in the first case.
        g_tickStamp = t;  // the next call is a tick too
        At(t + c.interval + 1);
        EXPECT_TRUE(Fired()) << c.interval;
        // Released, the button does nothing; the interval still ends.
        Button(false);
        // The last action was at t + interval + 1, so for 200 ms this is 399 ms later: long enough
        // to end the busy state, while the stamp keeps its old value.
        At(t + 3 * c.interval);
        EXPECT_FALSE(Fired());
        EXPECT_EQ(g_mapMouseBusy, 0);
        EXPECT_EQ(g_mapMouseStamp, t + c.interval + 1);
    }
}

TEST_F(FramePeriodicTest, TheNoticeWindowTheActionStateAndTheMenuKeepTheMapMouseIdle) {
    // Each row sets the button and all three guards anew, so none depends on the row before.
    // States 3 and 45 stand beside the blocking states 4 and 44 to show where blocking stops.
    struct Case {
        const char* what;
        u8 notice, state, menu;
        bool held, fires;
    } cases[] = {
        {"a held button", 0, 0, 0, true, true},
        {"no button", 0, 0, 0, false, false},
        {"the notice window has the mouse", 1, 0, 0, true, false},
        {"a notice window being closed does not", 2, 0, 0, true, true},
        {"action state 4", 0, 4, 0, true, false},
        {"action state 44", 0, 44, 0, true, false},
        {"action state 3", 0, 3, 0, true, true},
        {"action state 45", 0, 45, 0, true, true},
        {"the main menu open", 0, 0, 1, true, false},
    };
    i32 t = Now();
    for (const Case& c : cases) {
        Button(c.held);
        g_noticePresent = c.notice;
        g_characters[kOwn].state = c.state;
        g_mainMenuOpen = c.menu;
        // A full second exceeds the longest interval, 300 ms, so an action of the previous row
        // cannot be what keeps this one idle.
        t += 1000;
        At(t);
        const i32 before = g_mapMouseStamp;
        EXPECT_EQ(Fired(), c.fires) << c.what;
        // Fired is also false when the busy mark is not 1; the unchanged stamp proves that no
        // action began.
        if (!c.fires) EXPECT_EQ(g_mapMouseStamp, before) << c.what;
        // Whatever the mouse does, the next call within the interval adds nothing.
        At(t + 50);
        EXPECT_FALSE(Fired()) << c.what;
    }
}

TEST_F(FramePeriodicTest, ThePickGridIsClearedAndRebuiltEvery200Ms) {
    // Every cell is made nonzero, so a grid of zeros afterwards can only be the frame's work.
    auto fill = [] {
        for (i32 i = 0; i < kPickGridCells; ++i) g_map.pickGrid[i] = 0x20001;
    };
    auto cleared = [] {
        for (i32 i = 0; i < kPickGridCells; ++i)
            if (g_map.pickGrid[i] != 0) return false;
        return true;
    };
    const i32 t = Now() + 1000;
    fill();
    At(t);
    RunFrame();
    EXPECT_TRUE(cleared());
    EXPECT_EQ(g_pickGridStamp, t);
    fill();
    // Exactly 200 ms is not enough; the rebuild needs more, as the frame at 201 shows.
    At(t + 200);
    RunFrame();
    EXPECT_FALSE(cleared());
    g_tickStamp = t;  // the next call is a tick too
    At(t + 201);
    RunFrame();
    EXPECT_TRUE(cleared());
    // The stamp takes the time of the frame itself, not t + 200, so the next interval counts from
    // the actual rebuild.
    EXPECT_EQ(g_pickGridStamp, t + 201);
}

}  // namespace
