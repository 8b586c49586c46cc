// A whole composed in-world frame of a busy scene (the visible set, the map
// with an actor on every cell of the window and an object on every other
// cell, effects, light mode with many lights, chat, announcement, system
// message, a fade running, the present), in milliseconds per frame, next to
// the copy of the 614,400-byte work surface; and the visible set and the
// pick grid alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/render.h"
#include "bench/support/scene_sets.h"
#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "display/darken.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/light.h"
#include "display/sprite.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"
#include "world/visible.h"

namespace {

constexpr i32 kSide = 200;
using benchscene::kFigureSet;
using benchscene::kFireSet;
using benchscene::kTreeSet;
constexpr u32 kMonsterSet = 513;

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// The headless display, the sprite sets and a 200 x 200 map with a busy
// square of 31 x 31 cells around the own character.
void SetUpScene() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::InitWith(plat::Backend::Headless);
    const plat::WindowId w = plat::CreateMainWindow("bench", Proc);
    plat::DisplayOpen(w);
    LockSurfaces();
    benchscene::BuildSceneSets(kMonsterSet);
    BuildLightMasks();
    g_map.Resize(kSide);
    g_map.ClearLayers();
    g_map.FillPointerTables();
    g_map.SetViewport(w, 1, 0, 0, 640, 480);
    g_map.tileImage.Create(kTilePixels, 9);
    for (i32 i = kTilePixels; i < 9 * kTilePixels; ++i)
        g_map.tileImage.pixels[i] = static_cast<u16>(0x2200 + (i * 2654435761u >> 27));
    for (i32 c = 0; c < kSide * kSide; ++c) g_map.groundTiles[c] = static_cast<u16>(1 + c % 8);
    const i32 mid = kSide / 2;
    g_map.ownCharIndex = 1;
    g_characters[1].active = 1;
    g_characters[1].tileX = g_characters[1].tileY = static_cast<u16>(mid);
    g_characters[1].spriteSet = kFigureSet;

    // A character or a monster on every cell of the actor window, an object
    // on every other cell, a ground item on every third.
    i32 nextChar = 2, nextMonster = 1, nextItem = 1;
    for (i32 y = mid - 15; y <= mid + 15; ++y)
        for (i32 x = mid - 15; x <= mid + 15; ++x) {
            const i32 c = y * kSide + x;
            if ((x + y) % 2) {
                CharInfo& ch = g_characters[nextChar++ % g_characterCapacity];
                ch.active = 1;
                ch.spriteSet = kFigureSet;
                ch.direction = (x + y) % 8;
                ch.frame = x % 8;
                ch.tileX = static_cast<u16>(x);
                ch.tileY = static_cast<u16>(y);
            } else {
                MonsterInfo& m = g_monsters[nextMonster++];
                m.active = 1;
                m.spriteSet = kMonsterSet;
                m.direction = (x * 3 + y) % 8;
                m.frame = y % 8;
                m.tileX = static_cast<u16>(x);
                m.tileY = static_cast<u16>(y);
            }
            if ((x + y) % 2 == 0)
                g_map.objectLayer[c] =
                    (x % 4 == 0) ? 0x03000000u | kFireSet << 8 : 0x01000000u | kTreeSet << 8;
            if ((x + y) % 3 == 0) {
                GroundItem& g = g_groundItems[nextItem++];
                g.used = 1;
                g.tileX = static_cast<u16>(x);
                g.tileY = static_cast<u16>(y);
            }
        }
    // NPCs, and spell glows on the ground.
    for (i32 i = 1; i < kNpcCapacity; ++i) {
        NpcInfo& n = g_npcs[i];
        n.active = 1;
        n.spriteSet = kFigureSet;
        n.tileX = static_cast<u16>(mid - 14 + i);
        n.tileY = static_cast<u16>(mid + 14 - i);
    }
    for (i32 i = 0; i < 100; ++i) {
        EffectInfo& e = g_effects[i];
        e.inUse = 1;
        e.kind = 254;
        e.spriteSet = static_cast<u16>(kFireSet);
        e.x = mid - 10 + i % 20;
        e.y = mid - 10 + i / 5;
    }
    g_map.effectCount = 100;

    for (i32 i = 0; i < kChatLineCount; ++i) {
        std::memset(g_chatLines[i], 'a' + i, 60);
        g_chatKinds[i] = static_cast<u8>(i);
        std::memset(g_whisperLines[i], 'A' + i, 40);
    }
    std::memset(g_announcement, 'N', 80);
    g_announcementShown = 1;
    ShowSystemMessage("The quick brown fox jumps over the lazy dog");
    g_selectedSpell = 255;
}

// Keeps every timed layer on screen and the fade running.
void KeepEverythingShown(i32 now) {
    g_clock.now = now;
    g_chatTime = g_whisperTime = now;
    g_announcementTime = now;
    g_systemMessage.time = now;
    g_systemMessage.shown = 1;
    SetFade(128, kFadeFromBlack);
}

void ComposedFrame(benchmark::State& state, bool lights) {
    SetUpScene();
    g_lightMode = lights ? 1 : 0;
    g_map.lightsOn = g_lightMode;
    i32 now = 1000000;
    for (auto _ : state) {
        KeepEverythingShown(now += 10);
        UpdateCamera(0);
        BuildVisibleSet();
        RenderFrame();
        g_map.animStamp += 1;
        benchmark::DoNotOptimize(g_workPixels);
    }
    g_lightMode = 0;
    g_map.lightsOn = 0;
}

void BM_ComposedBusyFrameInLightMode(benchmark::State& state) {
    ComposedFrame(state, true);
}
void BM_ComposedBusyFrame(benchmark::State& state) {
    ComposedFrame(state, false);
}

void BM_SurfaceMemcpy(benchmark::State& state) {
    std::vector<u16> src(640 * 480, 0x1234), dst(640 * 480);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), 614400);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 614400);
}

void BM_VisibleSet(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        BuildVisibleSet();
        benchmark::DoNotOptimize(g_visibleCharCount);
    }
}

void BM_PickGrid(benchmark::State& state) {
    SetUpScene();
    UpdateCamera(0);
    BuildVisibleSet();
    for (auto _ : state) {
        std::memset(g_map.pickGrid, 0, kPickGridCells * sizeof(u32));
        g_map.BuildPickGrid();
        benchmark::DoNotOptimize(g_map.pickGrid);
    }
}

BENCHMARK(BM_ComposedBusyFrameInLightMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposedBusyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
