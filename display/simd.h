// Which vector instructions the pixel loops use. SSE2 is the baseline of
// every x86-64 processor; the AVX2 forms are chosen at run time when the
// processor and the system support them. Every form gives the same pixels.
#pragma once

// Functions defined between VELMORA_AVX2_BEGIN and VELMORA_AVX2_END (templates
// included) are compiled for AVX2; they may be called only when UseAvx2().
#if defined(__clang__)
#define VELMORA_AVX2_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VELMORA_AVX2_END _Pragma("clang attribute pop")
#else
#define VELMORA_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VELMORA_AVX2_END _Pragma("GCC pop_options")
#endif

namespace simd {

enum class Level { kSse2 = 0, kAvx2 = 1 };

// True when the processor has AVX2 and the system saves its registers.
bool CpuHasAvx2();

// The level the pixel loops use now: the best the processor has, unless a
// lower one was chosen with SetLevel.
Level Active();

// Chooses the level (for tests and benchmarks); a level the processor does
// not have falls back to SSE2. Returns the level now in use.
Level SetLevel(Level level);

inline bool UseAvx2() {
    return Active() == Level::kAvx2;
}

}  // namespace simd
