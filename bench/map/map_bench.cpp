// CMap::Draw of busy scenes on a 640 x 480 surface, in milliseconds per
// frame: ground only; an object on every cell; an actor on every cell of the
// window; light mode with an animated light on every cell.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "display/sprite.h"
#include "tools/datakit/obj_canvas.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"

namespace {

using datakit::ObjAnimation;
using datakit::ObjSet;
using datakit::Picture;
using datakit::Rgb;

constexpr i32 kSide = 200;
constexpr u32 kTreeSet = 3073, kFireSet = 3075, kFigureSet = 1;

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

struct Scene {
    std::vector<u16> screen = std::vector<u16>(640 * 480);

    Scene() {
        static bool built = false;
        if (!built) {
            BuildSets();
            BuildLightMasks();
            built = true;
        }
        g_map.Resize(kSide);
        g_map.ClearLayers();
        g_map.FillPointerTables();
        g_map.SetViewport(0, 1, 0, 0, 640, 480);
        g_map.tileImage.Create(kTilePixels, 9);
        for (i32 i = kTilePixels; i < 9 * kTilePixels; ++i)
            g_map.tileImage.pixels[i] = static_cast<u16>(0x2200 + (i * 2654435761u >> 27));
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
