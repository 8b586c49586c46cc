#include <gtest/gtest.h>

#include "core/game_clock.h"
#include "platform/clock.h"

namespace {

struct VirtualClock {
    VirtualClock(u32 t) {
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(t);
    }
    ~VirtualClock() { plat::UseVirtualClock(false); }
};

TEST(GameClock, StampsAdvanceOnlyAfterMoreThanTheirPeriod) {
    VirtualClock vc(2000000);
    CClock c;
    EXPECT_EQ(c.stamp50, 0);
    c.Update();  // the first update sets every stamp
    const i32 t = 2000000;
    EXPECT_EQ(c.now, t);
    EXPECT_EQ(c.stamp50, t);
    EXPECT_EQ(c.stamp100, t);
    EXPECT_EQ(c.stamp200, t);

    plat::SetVirtualClock(t + 60);
    c.Update();
    EXPECT_EQ(c.stamp50, t + 60);
    EXPECT_EQ(c.stamp100, t);

    plat::SetVirtualClock(t + 100);  // exactly the period: stays
    c.Update();
    EXPECT_EQ(c.stamp100, t);
    plat::SetVirtualClock(t + 101);
    c.Update();
    EXPECT_EQ(c.stamp100, t + 101);
    EXPECT_EQ(c.stamp200, t);
}

TEST(GameClock, ComparisonsHoldAcrossTheSignedBoundary) {
    const i32 before = 0x7FFFFFF0;                    // just below 2^31
    const i32 after = static_cast<i32>(0x80000010u);  // just past it
    EXPECT_TRUE(ClockPassed(after, before, 4));       // 0x20 ms later
    EXPECT_FALSE(ClockPassed(after, before, 0x20));
    EXPECT_TRUE(ClockNotBefore(after, before));  // a deadline past the boundary
    EXPECT_FALSE(ClockNotBefore(before, after));
    EXPECT_TRUE(ClockPassed(1000000, 0, 100000));  // a zero stamp is long past
}

}  // namespace
