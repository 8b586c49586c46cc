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
#include "tools/datakit/obj_canvas.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"
#include "world/visible.h"

namespace {

using datakit::ObjAnimation;
using datakit::ObjSet;
using datakit::Picture;

constexpr i32 kSide = 200;
constexpr u32 kTreeSet = 3073, kFireSet = 3075, kFigureSet = 1, kMonsterSet = 513;

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

Picture Tree() {
    Picture p(64, 104);
    p.Rect(29, 80, 35, 100, {0.4, 0.26, 0.13});
    for (int i = 0; i < 4; ++i)
        p.Triangle(32 - 28 + i * 6, 86 - i * 20, 32 + 28 - i * 6, 86 - i * 20, 32, 52 - i * 20,
                   {0.1, 0.4 + i * 0.05, 0.15});
    return p;
}

Picture Figure(int dir, int frame) {
    Picture p(40, 64);
    p.Ellipse(20 + dir - 4, 20, 7, 7, {0.95, 0.8, 0.6});
    p.Ellipse(20, 36, 8, 11, {0.2, 0.3, 0.8});
    p.Line(16, 44, 14 + frame % 3, 60, 2, {0.2, 0.2, 0.3});
    p.Line(24, 44, 26 - frame % 3, 60, 2, {0.2, 0.2, 0.3});
    return p;
}

ObjAnimation Shadow(int frames) {
    ObjAnimation a;
    a.directions = 8;
    a.drawMode = 0;
    a.offsetX = 18;
    a.offsetY = -6;
    Picture s(28, 12);
    s.Ellipse(14, 6, 13, 5, {0.05, 0.05, 0.08}, false);
    for (int i = 0; i < frames; ++i) a.Add(s);
    return a;
}

void Load(u32 index, const ObjSet& set) {
    const std::vector<u8> b = datakit::ObjectFileBytes(set);
    LoadSpriteSetBytes(g_spriteSets[index], b.data(), b.size(), false);
}

void BuildSets() {
    ObjSet trees;
    ObjAnimation tree;
    tree.offsetY = -100;
    tree.Add(Tree());
    tree.partLinks[0] = 1;
    tree.partLinks[1] = 0;
    trees.animations.push_back(tree);
    trees.animations.push_back(Shadow(1));
    Load(kTreeSet, trees);

    ObjSet figures;
    ObjAnimation walk;
    walk.directions = 8;
    walk.offsetX = 12;
    walk.offsetY = -60;
    for (int d = 0; d < 8; ++d)
        for (int f = 0; f < 8; ++f) walk.Add(Figure(d, f));
    walk.partLinks[0] = 1;
    walk.partLinks[1] = 0;
    figures.animations.push_back(walk);
    figures.animations.push_back(Shadow(64));
    Load(kFigureSet, figures);
    Load(kMonsterSet, figures);

    ObjSet fire;
    fire.lightSize = 40;
    ObjAnimation flame;
    flame.offsetX = 16;
    flame.offsetY = -44;
    for (int f = 0; f < 6; ++f) {
        Picture p(32, 48);
        p.Rect(13, 30, 19, 46, {0.3, 0.3, 0.32});
        p.Ellipse(16, 20, 7 + f % 2, 11, {1, 0.45, 0.05}, false);
        flame.Add(p);
    }
    fire.animations.push_back(flame);
    Load(kFireSet, fire);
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
    BuildSets();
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
