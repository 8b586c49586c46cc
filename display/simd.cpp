/*
 * Picks the vector level on first use and caches it, unless SetLevel has stored one before.
 */
#include "display/simd.h"

#include <atomic>

namespace simd {

namespace {

// -1 until the first call decides.
std::atomic<int> g_level{-1};

}  // namespace

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

Level Active() {
    int level = g_level.load(std::memory_order_relaxed);
    if (level < 0) {
        level = static_cast<int>(CpuHasAvx2() ? Level::kAvx2 : Level::kSse2);
        // Relaxed order is enough because no other data depends on this value; threads racing on
        // the first call detect the same level.
        g_level.store(level, std::memory_order_relaxed);
    }
    return static_cast<Level>(level);
}

Level SetLevel(Level level) {
    if (level == Level::kAvx2 && !CpuHasAvx2()) level = Level::kSse2;
    g_level.store(static_cast<int>(level), std::memory_order_relaxed);
    return level;
}

}  // namespace simd
