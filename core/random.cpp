/*
 * Steps one shared atomic state by compare-and-swap, so racing callers take successive values.
 */
#include "core/random.h"

#include <atomic>

namespace {
std::atomic<u32> g_state{1};
}

void SeedRandom(u32 seed) {
    g_state.store(seed);
}

int Rand15() {
    u32 x = g_state.load(std::memory_order_relaxed), next;
    do {
        next = x * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

int RandomBelow(int n) {
    if (n <= 0) return 0;
    // With n = 10 the divisor is 3277, so 32767 gives 9.
    return Rand15() / (32768 / n + 1);
}
