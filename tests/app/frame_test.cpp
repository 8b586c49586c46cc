#include <gtest/gtest.h>

#include "app/frame.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "ui/panels.h"

namespace {

class FrameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        ResetFrameStamps();
        g_clock = CClock();
        g_panelLayout = 0;
        g_frameLevel = 50;
        g_playPhase = 1;
    }
    void TearDown() override { plat::UseVirtualClock(false); }
    i32 Now() const { return static_cast<i32>(plat::TimeGetTime()); }
};

TEST_F(FrameDriverTest, ViewEdgesFollowThePanelLayout) {
    struct Case {
        u8 layout;
        i32 left, right;
    } cases[] = {{0, 0, 640}, {1, 320, 640}, {2, 0, 320}, {3, 640, 0}, {7, 640, 0}};
    for (const Case& c : cases) {  // 7 leaves the edges as they were
        g_panelLayout = c.layout;
        EXPECT_EQ(RunFrame(), 1);
        EXPECT_EQ(g_viewLeft, c.left) << int(c.layout);
        EXPECT_EQ(g_viewRight, c.right) << int(c.layout);
    }
}

TEST_F(FrameDriverTest, OneMessagePerCallIsHandedBack) {
    g_receiveState = 2;
    g_receiveStatus = 2;
    RunFrame();
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_EQ(g_receiveStatus, 0);
    g_receiveState = 1;  // a header only: not for the main thread yet
    RunFrame();
    EXPECT_EQ(g_receiveState.load(), 1);
    g_receiveState = 0;
}

TEST_F(FrameDriverTest, TicksAndFramesFireOnlyAfterMoreThanTheirPeriods) {
    RunFrame();  // every stamp is long past at the first call
    const i32 t = Now();
    EXPECT_EQ(g_tickStamp, t);
    EXPECT_EQ(g_renderStamp, t);
    EXPECT_EQ(g_pickGridStamp, t);
    EXPECT_EQ(g_ambientStamp, t);

    plat::AdvanceVirtualClock(5);  // exactly 5 ms: no tick
    RunFrame();
    EXPECT_EQ(g_tickStamp, t);
    plat::AdvanceVirtualClock(1);
    RunFrame();
    EXPECT_EQ(g_tickStamp, t + 6);

    // Frame level 50: frames at least 51 ms apart.
    plat::SetVirtualClock(static_cast<u32>(t + 50));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t);
    plat::SetVirtualClock(static_cast<u32>(t + 51));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 51);
    EXPECT_EQ(g_pickGridStamp, t);  // 200 ms for the pick grid

    g_frameLevel = 99;  // 2 ms apart
    plat::SetVirtualClock(static_cast<u32>(t + 52));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 51);
    plat::SetVirtualClock(static_cast<u32>(t + 53));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 53);
}

TEST_F(FrameDriverTest, PhaseZeroReturnsToCharacterSelection) {
    g_playPhase = 0;
    RunFrame();
    EXPECT_EQ(g_playPhase.load(), 1);  // the return sets the phase again
}

}  // namespace
