// The darkening pass and the screen blend over a whole 640x480 frame, beside
// a plain copy of one frame (614,400 bytes) measured in the same run. The
// passes use the instruction set the processor has (AVX2 where present); the
// _Sse2 cases force the baseline loops.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/darken.h"
#include "display/fade.h"
#include "display/simd.h"

namespace {

constexpr size_t kFramePixels = 640 * 480;

std::vector<u16> RandomFrame() {
    std::vector<u16> px(kFramePixels);
    std::mt19937 rng(1);
    for (u16& p : px) p = static_cast<u16>(rng());
    return px;
}

// Levels a lit world frame has: mostly dark, lights of every size stamped
// with levels 1..40 around a number of centres.
std::vector<u8> StampedLevels() {
    std::vector<u8> levels(kLightCells, 0);
    std::mt19937 rng(2);
    for (int light = 0; light < 24; ++light) {
        const int cx = rng() % 80, cy = rng() % 120, r = 10 + 5 * (rng() % 7);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || x >= 80 || y < 0 || y >= 120) continue;
                const int d = std::abs(x - cx) + std::abs(y - cy);
                const int v = r - d;
                if (v > levels[y * 80 + x]) levels[y * 80 + x] = static_cast<u8>(v);
            }
    }
    return levels;
}

// Every cell its own random level 0..40: the worst case for the level table.
std::vector<u8> RandomLevels() {
    std::vector<u8> levels(kLightCells);
    std::mt19937 rng(3);
    for (u8& l : levels) l = static_cast<u8>(rng() % 41);
    return levels;
}

// Forces the baseline loops for the length of one benchmark.
struct Sse2Scope {
    simd::Level was = simd::Active();
    Sse2Scope() { simd::SetLevel(simd::Level::kSse2); }
    ~Sse2Scope() { simd::SetLevel(was); }
};

void BM_FrameMemcpy(benchmark::State& state) {
    const std::vector<u16> src = RandomFrame();
    std::vector<u16> dst(kFramePixels);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kFramePixels * 2);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFramePixels * 2);
}

// The same copy with 16-byte SSE2 loads and stores, the register width the
// passes work in: the floor for any pass over the frame in SSE2.
void BM_FrameCopySse2(benchmark::State& state) {
    const std::vector<u16> src = RandomFrame();
    std::vector<u16> dst(kFramePixels);
    for (auto _ : state) {
        const __m128i* from = reinterpret_cast<const __m128i*>(src.data());
        __m128i* to = reinterpret_cast<__m128i*>(dst.data());
        for (size_t i = 0; i < kFramePixels / 8; ++i)
            _mm_storeu_si128(to + i, _mm_loadu_si128(from + i));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFramePixels * 2);
}

// The pass clears the grid, so each turn puts the frame's levels back first
// (a 9,600-byte copy, small beside the frame).
template <void (*Darken)(u16*, i32)>
void DarkenWith(benchmark::State& state, const std::vector<u8>& levels) {
    std::vector<u16> frame = RandomFrame();
    for (auto _ : state) {
        std::memcpy(g_lightLevels, levels.data(), kLightCells);
        Darken(frame.data(), 640);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFramePixels * 2);
}

void BM_Darken565_Stamped(benchmark::State& s) {
    DarkenWith<DarkenScreen565>(s, StampedLevels());
}
void BM_Darken565_RandomLevels(benchmark::State& s) {
    DarkenWith<DarkenScreen565>(s, RandomLevels());
}
void BM_Darken565_AllDark(benchmark::State& s) {
    DarkenWith<DarkenScreen565>(s, std::vector<u8>(kLightCells, 0));
}
void BM_Darken555_RandomLevels(benchmark::State& s) {
    DarkenWith<DarkenScreen555>(s, RandomLevels());
}

template <i32 (*Blend)(u16*, u16, u16, i32, i32)>
void BlendWith(benchmark::State& state) {
    std::vector<u16> frame = RandomFrame();
    u16 alpha = 0;
    for (auto _ : state) {
        Blend(frame.data(), alpha, 0xFFFF, kLightCells, 640);
        alpha = static_cast<u16>((alpha + 20) & 0xFF);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFramePixels * 2);
}

void BM_Blend565(benchmark::State& s) {
    BlendWith<BlendCells565>(s);
}
void BM_Blend565_Sse2(benchmark::State& s) {
    Sse2Scope sse2;
    BlendWith<BlendCells565>(s);
}
void BM_Darken565_Stamped_Sse2(benchmark::State& s) {
    Sse2Scope sse2;
    DarkenWith<DarkenScreen565>(s, StampedLevels());
}
void BM_Darken565_RandomLevels_Sse2(benchmark::State& s) {
    Sse2Scope sse2;
    DarkenWith<DarkenScreen565>(s, RandomLevels());
}
void BM_Darken565_AllDark_Sse2(benchmark::State& s) {
    Sse2Scope sse2;
    DarkenWith<DarkenScreen565>(s, std::vector<u8>(kLightCells, 0));
}
void BM_Blend555(benchmark::State& s) {
    BlendWith<BlendCells555>(s);
}

}  // namespace

BENCHMARK(BM_FrameMemcpy);
BENCHMARK(BM_FrameCopySse2);
BENCHMARK(BM_Darken565_Stamped);
BENCHMARK(BM_Darken565_RandomLevels);
BENCHMARK(BM_Darken565_AllDark);
BENCHMARK(BM_Darken555_RandomLevels);
BENCHMARK(BM_Blend565);
BENCHMARK(BM_Blend555);
BENCHMARK(BM_Blend565_Sse2);
BENCHMARK(BM_Darken565_Stamped_Sse2);
BENCHMARK(BM_Darken565_RandomLevels_Sse2);
BENCHMARK(BM_Darken565_AllDark_Sse2);

BENCHMARK_MAIN();
