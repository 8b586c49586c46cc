// Milliseconds clock. TimeGetTime is monotonic milliseconds plus 1,000,000,
// so it never goes negative and a stamp of 0 is always long past.
#pragma once
#include "platform/types.h"

namespace plat {

constexpr u32 kClockOffset = 1000000;

u32 TimeGetTime();
u32 GetTickCount();  // same clock, for seeding
void Sleep(u32 ms);

// Virtual clock for tests and the headless back end: TimeGetTime returns the
// virtual value, Sleep advances it (and yields the thread briefly; when the
// headless back end paces the clock, it takes as long in real time).
void UseVirtualClock(bool on);
bool VirtualClockActive();
void SetVirtualClock(u32 now);
void AdvanceVirtualClock(u32 ms);

// True when `now` is more than `period` past `stamp`, computed without
// overflow on the unsigned clock ("stamp + period < now").
inline bool Elapsed(u32 now, u32 stamp, u32 period) {
    return now > stamp && now - stamp > period;
}

}  // namespace plat
