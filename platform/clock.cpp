#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock_internal.h"

namespace plat {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<u32> g_virtualNow{kClockOffset};
// The thread that turned the virtual clock on drives it: its sleeps move
// the time on. Other threads' sleeps wait for the time to pass (or for as
// long in real time, so nobody waits on a driver that is itself waiting);
// otherwise an idling background thread would race the clock ahead.
std::atomic<std::thread::id> g_driver{};
std::atomic<bool> g_paced{false};

using std::chrono::steady_clock;

steady_clock::time_point RealStart() {
    static const steady_clock::time_point start = steady_clock::now();
    return start;
}

u32 RealNow() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now() - RealStart()).count();
    return static_cast<u32>(static_cast<u64>(ms) + kClockOffset);
}

}  // namespace

u32 TimeGetTime() {
    if (g_virtual.load(std::memory_order_acquire)) return g_virtualNow.load();
    return RealNow();
}

u32 GetTickCount() {
    return TimeGetTime();
}

void Sleep(u32 ms) {
    if (g_virtual.load(std::memory_order_acquire)) {
        if (std::this_thread::get_id() == g_driver.load()) {
            if (g_paced.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                g_virtualNow.fetch_add(ms);
                return;
            }
            g_virtualNow.fetch_add(ms);
            // Let other threads run, as a real sleep would.
            std::this_thread::sleep_for(std::chrono::microseconds(ms ? 100 : 0));
            return;
        }
        const u32 target = g_virtualNow.load() + ms;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (static_cast<i32>(target - g_virtualNow.load()) > 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on) {
    if (on && !g_virtual.load()) g_virtualNow.store(RealNow());
    if (on) g_driver.store(std::this_thread::get_id());
    if (!on) g_paced.store(false);
    g_virtual.store(on, std::memory_order_release);
}

bool VirtualClockActive() {
    return g_virtual.load();
}
void SetVirtualClock(u32 now) {
    g_virtualNow.store(now);
}
void AdvanceVirtualClock(u32 ms) {
    g_virtualNow.fetch_add(ms);
}

namespace internal {

RealTime RealMomentOf(u32 time) {
    using std::chrono::milliseconds;
    if (g_virtual.load(std::memory_order_acquire)) {
        const i32 left = static_cast<i32>(time - g_virtualNow.load());
        return steady_clock::now() + milliseconds(left > 0 ? left : 0);
    }
    // The clock reads the whole milliseconds since the start plus the
    // offset; it reaches `time` at the start of that millisecond.
    const i64 elapsed =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - RealStart()).count();
    const i32 left = static_cast<i32>(time - static_cast<u32>(elapsed + kClockOffset));
    return RealStart() + milliseconds(elapsed + left);
}

bool IsVirtualClockDriver() {
    return std::this_thread::get_id() == g_driver.load();
}

void PaceVirtualClock(bool on) {
    g_paced.store(on);
}

bool VirtualClockPaced() {
    return g_paced.load();
}

void VirtualClockWaited(RealTime since, u32 time) {
    using namespace std::chrono;
    const i64 waited = duration_cast<milliseconds>(steady_clock::now() - since).count();
    const i32 left = static_cast<i32>(time - g_virtualNow.load());
    if (left <= 0) return;
    g_virtualNow.fetch_add(static_cast<u32>(waited < left ? waited : left));
}

}  // namespace internal
}  // namespace plat
