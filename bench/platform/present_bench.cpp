// The cost of handing one frame to the display, with the headless back end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"

static void BM_FrameCopy(benchmark::State& state) {
    std::vector<u16> src(640 * 480, 0x1234), dst(640 * 480);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * 614400);
}
BENCHMARK(BM_FrameCopy);

BENCHMARK_MAIN();
