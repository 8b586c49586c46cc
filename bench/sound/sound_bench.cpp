// Start-up cost of the sound effects: reading a wave file's chunks and
// converting its samples into a buffer of the mix format (44,100 Hz stereo).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "sound/wave_reader.h"

namespace {

std::vector<u8> Pcm(const plat::PcmFormat& f, double seconds) {
    std::vector<u8> out;
    int frames = static_cast<int>(f.sampleRate * seconds);
    for (int i = 0; i < frames * f.channels; ++i) {
        double s = std::sin(i * 0.05) * 0.5;
        if (f.bitsPerSample == 8) {
            out.push_back(static_cast<u8>(128 + s * 127));
        } else {
            auto v = static_cast<i16>(s * 32767);
            out.push_back(static_cast<u8>(v & 0xFF));
            out.push_back(static_cast<u8>((v >> 8) & 0xFF));
        }
    }
    return out;
}

// A half-second effect in the formats the game's files use.
void BM_SoundCreate(benchmark::State& state) {
    plat::PcmFormat f{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2))};
    std::vector<u8> pcm = Pcm(f, 0.5);
    for (auto _ : state) {
        plat::SoundId id = plat::SoundCreate(f, pcm.data(), pcm.size());
        benchmark::DoNotOptimize(id);
        plat::SoundDestroy(id);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pcm.size()));
}
BENCHMARK(BM_SoundCreate)
    ->Args({1, 16, 22050})
    ->Args({1, 8, 22050})
    ->Args({2, 16, 44100})
    ->Args({1, 16, 11025});

void BM_ParseWave(benchmark::State& state) {
    // fmt, a LIST chunk and the data, as editing tools write them.
    auto le = [](std::string& s, u32 v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string f = "RIFF";
    le(f, 4 + 24 + 12 + 8 + 16, 4);
    f += "WAVEfmt ";
    for (u32 v : {16u, 1u | (1u << 16), 22050u, 44100u, 2u | (16u << 16)}) le(f, v, 4);
    f += "LIST";
    le(f, 4, 4);
    f += "INFOdata";
    le(f, 16, 4);
    f += std::string(16, '\x01');
    for (auto _ : state) {
        WaveInfo w;
        if (!ParseWave(reinterpret_cast<const u8*>(f.data()), f.size(), &w)) std::abort();
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_ParseWave);

}  // namespace

BENCHMARK_MAIN();
