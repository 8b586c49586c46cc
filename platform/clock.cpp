#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<u32> g_virtualNow{kClockOffset};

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
        g_virtualNow.fetch_add(ms);
        // Let other threads run, as a real sleep would.
        std::this_thread::sleep_for(std::chrono::microseconds(ms ? 100 : 0));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on) {
    if (on && !g_virtual.load()) g_virtualNow.store(RealNow());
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
