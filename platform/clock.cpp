#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<u32> g_virtualNow{kClockOffset};
// The thread that turned the virtual clock on drives it: its sleeps move
// the time on. Other threads' sleeps wait for the time to pass (or for as
// long in real time, so nobody waits on a driver that is itself waiting);
// otherwise an idling background thread would race the clock ahead.
std::atomic<std::thread::id> g_driver{};

u32 RealNow() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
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

}  // namespace plat
