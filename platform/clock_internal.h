// Inside the platform layer: what the message queue's timed wait needs of
// the clock. Not for game code (it brings <chrono>).
#pragma once
#include <chrono>

#include "platform/types.h"

namespace plat::internal {

using RealTime = std::chrono::steady_clock::time_point;

// The real moment at which TimeGetTime reaches `time`: exact on the real
// clock; on the virtual one, as long from now as the clock has yet to go.
RealTime RealMomentOf(u32 time);
// True on the thread whose sleeps move the virtual clock.
bool IsVirtualClockDriver();

// A paced virtual clock: its driver's sleeps and waits take as long in real
// time as they move the clock (the headless back end's run after its input
// script, so a program waiting to be closed costs nothing). Off by default
// and whenever the virtual clock is turned off.
void PaceVirtualClock(bool on);
bool VirtualClockPaced();
// The driver of a paced clock has waited in real time since `since`, for the
// clock to reach `time`: the clock moves on by as long, to `time` at most.
void VirtualClockWaited(RealTime since, u32 time);

}  // namespace plat::internal
