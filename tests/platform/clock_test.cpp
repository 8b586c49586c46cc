#include <gtest/gtest.h>

#include "platform/clock.h"

TEST(Clock, RealClockStartsPastTheOffsetAndMoves) {
    plat::UseVirtualClock(false);
    u32 a = plat::TimeGetTime();
    EXPECT_GE(a, plat::kClockOffset);
    plat::Sleep(20);
    u32 b = plat::TimeGetTime();
    EXPECT_GE(b - a, 19u);
}

TEST(Clock, VirtualClockAdvancesOnlyWhenTold) {
    plat::UseVirtualClock(true);
    plat::SetVirtualClock(5000000);
    EXPECT_EQ(plat::TimeGetTime(), 5000000u);
    plat::Sleep(10);
    EXPECT_EQ(plat::TimeGetTime(), 5000010u);
    plat::AdvanceVirtualClock(90);
    EXPECT_EQ(plat::GetTickCount(), 5000100u);
    plat::UseVirtualClock(false);
}

TEST(Clock, ElapsedNeverOverflows) {
    struct Case {
        u32 now, stamp, period;
        bool fires;
    } cases[] = {
        {1000100, 1000000, 100, false},  // exactly the period: not more than it
        {1000101, 1000000, 100, true},
        {0xFFFFFFF0u, 0xFFFFFF00u, 100, true},  // stamp + period would wrap
        {1000000, 0xFFFFFFF0u, 4, false},       // a stamp ahead of now never fires
        {1000000, 0, 4, true},                  // a zero stamp is long past
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::Elapsed(c.now, c.stamp, c.period), c.fires)
            << c.now << " " << c.stamp << " " << c.period;
}
