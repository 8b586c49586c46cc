// The map mouse as the frame driver runs it: a held button repeats its
// request once per repeat interval, on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/frame.h"
#include "core/command_state.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/map.h"

namespace {

std::vector<u32> g_moveTimes;

void Capture(const u8* data, int n) {
    if (n == 10 && data[0] == 2 && (data[2] == 1 || data[2] == 21))
        g_moveTimes.push_back(plat::TimeGetTime());
}

constexpr u16 kMe = 7;

class MapMouseRepeatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        window_ = plat::CreateMainWindow(
            "t", [](plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
                return plat::DefWindowProc(w, m, wp, lp);
            });
        ASSERT_NE(window_, 0);
        net::SetSendHook(Capture);
        Prepare();
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        plat::Shutdown();
        plat::UseVirtualClock(false);
    }
    // Every case starts from here: nothing held, the own character standing.
    void Prepare() {
        ResetFrameStamps();
        g_clock = CClock();
        g_playPhase = 1;
        g_panelLayout = 0;
        g_mainMenuOpen = 0;
        g_dragging = 0;
        g_clickConsumed = 0;
        g_mouseLatch = 0;
        g_mouseClick = 0;
        ResetRecordTables();
        ClearPlayerBlock();
        ASSERT_TRUE(g_map.Resize(100));
        g_map.ClearLayers();
        g_myCharIndex = kMe;
        g_map.ownCharIndex = kMe;  // the camera follows it
        CharInfo& me = g_characters[kMe];
        me.active = 1;
        me.present = 1;
        me.state = 0;
        me.tileX = 50;
        me.tileY = 50;
        g_moveTimes.clear();
    }
    // A left press or release at (100, 100), taken from the queue as the
    // main loop takes it.
    static void Button(bool down) {
        plat::headless::PushMouseButton(100, 100, false, down);
        plat::Message m;
        while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
    }
    // Calls the frame driver every millisecond for `ms` milliseconds.
    static void RunFor(u32 ms) {
        for (u32 i = 0; i < ms; ++i) {
            // As if the own character were hit between the calls, so that
            // every walk to the same cell goes out.
            g_lastMoveTarget = {0, 0};
            RunFrame();
            plat::AdvanceVirtualClock(1);
        }
    }
    plat::WindowId window_ = 0;
};

TEST_F(MapMouseRepeatTest, AHeldButtonWalksEvery300MsOr200ForClassTwoWithWeaponTypeOne) {
    struct Case {
        u8 classId, weaponType;
        u32 interval;
    } cases[] = {{0, 0, 300}, {2, 0, 300}, {1, 1, 300}, {2, 1, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "class " << int(c.classId) << " weapon " << int(c.weaponType));
        Prepare();
        g_characters[kMe].classId = c.classId;
        g_characters[kMe].weaponType = c.weaponType;
        RunFor(10);  // the stamps settle; nothing is pressed yet
        EXPECT_TRUE(g_moveTimes.empty());
        Button(true);
        RunFor(1000);
        Button(false);
        RunFor(1000);
        // The first request at the press, then one per interval: a request
        // comes more than `interval` ms after the previous one, at the first
        // logic tick that finds the interval passed.
        ASSERT_GE(g_moveTimes.size(), 3u);
        EXPECT_EQ(g_moveTimes.size(), 1 + 999 / (c.interval + 1));
        for (size_t i = 1; i < g_moveTimes.size(); ++i) {
            const u32 gap = g_moveTimes[i] - g_moveTimes[i - 1];
            EXPECT_GT(gap, c.interval) << i;
            EXPECT_LE(gap, c.interval + 6) << i;  // within a logic tick
        }
    }
}

TEST_F(MapMouseRepeatTest, NothingWhileTheMainMenuIsOpenOrTheOwnCharacterIsDying) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        Prepare();
        if (variant == 0) g_mainMenuOpen = 1;
        if (variant == 1) g_characters[kMe].state = 4;
        if (variant == 2) g_characters[kMe].state = 44;
        Button(true);
        RunFor(700);
        Button(false);
        EXPECT_TRUE(g_moveTimes.empty());
        RunFor(10);
        g_mainMenuOpen = 0;
    }
}

}  // namespace
