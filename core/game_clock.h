// The game clock: the time of the last Update and three stamps that advance
// to it every 50, 100 and 200 ms.
#pragma once
#include "platform/types.h"

class CClock {
  public:
    CClock() = default;
    virtual ~CClock() = default;

    void Update();

    // Every field is one aligned word; the main thread and the loading-screen
    // thread both update the clock, so they are atomic words.
    i32 now = 0;
    i32 stamp50 = 0;
    i32 stamp100 = 0;
    i32 stamp200 = 0;
};

extern CClock g_clock;

// Clock values are compared as differences (serial-number arithmetic), so
// nothing overflows and the comparisons hold across the clock's wrap.
inline i32 ClockDiff(i32 later, i32 earlier) {
    return static_cast<i32>(static_cast<u32>(later) - static_cast<u32>(earlier));
}
// "stamp + period < now"
inline bool ClockPassed(i32 now, i32 stamp, i32 period) {
    return ClockDiff(now, stamp) > period;
}
// "until >= now": a deadline that has not gone by yet.
inline bool ClockNotBefore(i32 until, i32 now) {
    return ClockDiff(until, now) >= 0;
}
