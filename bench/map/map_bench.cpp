// CMap::Draw of busy scenes on a 640 x 480 surface, in milliseconds per
// frame: ground only; an object on every cell; an actor on every cell of the
// window; light mode with an animated light on every cell.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/scene_sets.h"
#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "display/sprite.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"

namespace {

constexpr i32 kSide = 200;
using benchscene::kFigureSet;
using benchscene::kFireSet;
using benchscene::kTreeSet;

// Puts the shared g_map into a ground-only state; a benchmark then adds its layers through Around
// and times the drawing.
struct Scene {
    std::vector<u16> screen = std::vector<u16>(640 * 480);

    Scene() {
        // Sprite sets and light masks are built once per process, but the map setup below runs for
        // each Scene, since earlier benchmarks change g_map.
        static bool built = false;
        if (!built) {
            benchscene::BuildSceneSets();
            BuildLightMasks();
            built = true;
        }
        g_map.Resize(kSide);
        g_map.ClearLayers();
        g_map.FillPointerTables();
        g_map.SetViewport(0, 1, 0, 0, 640, 480);
        g_map.tileImage.Create(kTilePixels, 9);
        // Starts past tile 0, which the ground never uses. The product wraps in 32 bits and the
        // shift keeps its top five, so pixels range from 0x2200 to 0x221F.
        for (i32 i = kTilePixels; i < 9 * kTilePixels; ++i)
            g_map.tileImage.pixels[i] = static_cast<u16>(0x2200 + (i * 2654435761u >> 27));
        // The side is a multiple of 8, so the tile depends on x alone: column 100 gets 1 + 100 % 8
        // = 5 in every row.
        for (i32 c = 0; c < kSide * kSide; ++c) g_map.groundTiles[c] = static_cast<u16>(1 + c % 8);
        g_map.layout = 0;
        g_map.lightsOn = 0;
        g_map.ownCharIndex = 1;
        g_characters[1].tileX = g_characters[1].tileY = kSide / 2;
        UpdateCamera(0);
    }
    // Every cell within `reach` of the own character gets `fill(cell, x, y)`.
    template <typename Fn>
    void Around(i32 reach, Fn fill) {
        // Bounds are inclusive: reach 30 covers 70 to 130 both ways, 61 x 61 cells. A reach above
        // 99 would leave the map.
        for (i32 y = kSide / 2 - reach; y <= kSide / 2 + reach; ++y)
            for (i32 x = kSide / 2 - reach; x <= kSide / 2 + reach; ++x) fill(y * kSide + x, x, y);
    }
    void Run(benchmark::State& state) {
        for (auto _ : state) {
            g_map.Draw(screen.data(), 640);
            g_map.animStamp += 1;
            benchmark::DoNotOptimize(screen.data());
        }
    }
};

void BM_GroundOnly(benchmark::State& state) {
    Scene s;
    s.Run(state);
}

void BM_ObjectOnEveryCell(benchmark::State& state) {
    Scene s;
    s.Around(30, [](i32 c, i32, i32) { g_map.objectLayer[c] = 0x01000000u | kTreeSet << 8; });
    s.Run(state);
}

void BM_ActorOnEveryCell(benchmark::State& state) {
    Scene s;
    i32 next = 2;
    s.Around(20, [&](i32 c, i32 x, i32 y) {
        CharInfo& ch = g_characters[next];
        ch.spriteSet = kFigureSet;
        ch.animation = 0;
        ch.direction = (x + y) % 8;
        ch.frame = x % 8;
        ch.tileX = static_cast<u16>(x);
        ch.tileY = static_cast<u16>(y);
        g_map.actorGrid[c] = static_cast<u32>(next);
        // Wraps to 2, so entry 1, the own character, is kept. If the 1,681 cells outnumber the
        // entries, cells share one, which holds the last cell's position.
        next = next + 1 < g_characterCapacity ? next + 1 : 2;
    });
    s.Run(state);
}

void BM_LightModeWithManyLights(benchmark::State& state) {
    Scene s;
    s.Around(30, [](i32 c, i32 x, i32 y) {
        g_map.objectLayer[c] =
            (x + y) % 2 ? 0x03000000u | kFireSet << 8 : 0x01000000u | kTreeSet << 8;
    });
    // Must follow the Scene, whose constructor turns lights off. The loop stands in for Run
    // because the levels are cleared after each frame, within the timed part.
    g_map.lightsOn = 1;
    for (auto _ : state) {
        g_map.Draw(s.screen.data(), 640);
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);  // as the darkening pass does
        g_map.animStamp += 1;
        benchmark::DoNotOptimize(s.screen.data());
    }
}

BENCHMARK(BM_GroundOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectOnEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActorOnEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightModeWithManyLights)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
