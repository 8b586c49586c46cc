/*
 * Reads the platform time once per update and compares each stamp with that reading. With stamp50
 * at 1000, a time of 1050 leaves it and 1051 moves it.
 */
#include "core/game_clock.h"

#include <atomic>

#include "platform/clock.h"

CClock g_clock;

namespace {

void Store(i32& field, i32 value) {
    // Relaxed order keeps each word whole but promises no order between fields.
    std::atomic_ref<i32>(field).store(value, std::memory_order_relaxed);
}
i32 Load(i32& field) {
    return std::atomic_ref<i32>(field).load(std::memory_order_relaxed);
}

}  // namespace

void CClock::Update() {
    i32 t = static_cast<i32>(plat::TimeGetTime());
    Store(now, t);
    if (ClockPassed(t, Load(stamp50), 50)) Store(stamp50, t);
    if (ClockPassed(t, Load(stamp100), 100)) Store(stamp100, t);
    if (ClockPassed(t, Load(stamp200), 200)) Store(stamp200, t);
}
