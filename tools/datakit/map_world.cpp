// tile/tile.ltf (the ground tiles) and Map/벨모라.lmf: a 64 x 64 village on
// grass with two crossing paths, a paved square with braziers, houses, a
// pond, trees and three NPCs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/obj_canvas.h"

namespace datakit {
namespace {

struct SampleMap {
    std::vector<u16> ground;
    std::vector<u32> objects, placements;
    std::vector<u8> regions;
};

// The diamond's row table: row r starts at pixel left(r) and holds n(r) pixels.
int RowLeft(int r) {
    return r <= 15 ? 30 - 2 * r : 2 * r - 30;
}
int RowPixels(int r) {
    return r <= 15 ? 4 * r + 4 : (31 - r) * 4;
}

Rgb TileColour(int tile, int x, int y) {
    // x 0..63 across the diamond, y 0..30 down; (u, v) along the two cell axes.
    const double u = x * 0.5 - y, v = x * 0.5 + y;
    const double n = Noise2(x / 5.0, y / 2.5, tile);
    const double fine = Hash2(x, y, tile * 31);
    switch (tile) {
        case kTileGrass1:
        case kTileGrass2:
        case kTileGrass3: {
            Rgb g = Mix({0.18, 0.45, 0.12}, {0.32, 0.6, 0.2}, n);
            if (tile == kTileGrass2) g = Mix(g, {0.36, 0.55, 0.15}, 0.3);
            if (tile == kTileGrass3) g = Mix(g, {0.12, 0.38, 0.12}, 0.3);
            if (fine > 0.93) g = Mix(g, {0.55, 0.8, 0.35}, 0.7);  // blades catching light
            if (fine < 0.04) g = Scale(g, 0.7);
            return g;
        }
        case kTileFlowers: {
            Rgb g = Mix({0.2, 0.48, 0.14}, {0.3, 0.58, 0.2}, n);
            const double f = Hash2(x / 3, y / 2, 77);
            if (f > 0.9 && fine > 0.5) return f > 0.95 ? Rgb{0.95, 0.9, 0.3} : Rgb{0.9, 0.35, 0.5};
            return g;
        }
        case kTilePath: {
            Rgb d = Mix({0.55, 0.42, 0.26}, {0.68, 0.55, 0.36}, n);
            if (fine > 0.95) d = {0.5, 0.5, 0.48};  // pebbles
            return d;
        }
        case kTileStone: {
            // Paving stones along the cell axes with dark joints.
            const double su = std::fmod(u + 64, 16.0), sv = std::fmod(v + 64, 16.0);
            const bool joint = su < 1.2 || sv < 1.2;
            Rgb s = Mix({0.55, 0.55, 0.56}, {0.7, 0.69, 0.66},
                        Hash2(static_cast<int>((u + 64) / 16), static_cast<int>((v + 64) / 16), 5));
            return joint ? Rgb{0.3, 0.3, 0.32} : Scale(s, 0.92 + 0.08 * n);
        }
        case kTileWater: {
            Rgb w = Mix({0.1, 0.3, 0.6}, {0.2, 0.45, 0.75}, n);
            if (std::sin(u * 0.6 + n * 3) > 0.93) w = Mix(w, {0.8, 0.9, 1}, 0.6);  // ripples
            return w;
        }
        case kTileSand:
            return Mix({0.82, 0.74, 0.5}, {0.9, 0.84, 0.62}, n);
        default:
            return {0, 0, 0};
    }
}

bool WriteTiles(const std::string& out) {
    Bytes b;
    b.u32v(kTileCount);
    b.zeros(12);
    for (int t = 0; t < kTileCount; ++t)
        for (int r = 0; r < 31; ++r)
            for (int i = 0; i < RowPixels(r); ++i) {
                const int x = RowLeft(r) + i;
                Rgb c = TileColour(t, x, r);
                // A faint shade toward the lower edges gives the ground some depth.
                if (r > 26) c = Scale(c, 0.94);
                b.u16v(t == 0 ? 0 : To565(c));
            }
    return WriteFile(out, "tile/tile.ltf", b.data);
}

u32 Object(u32 kind, u32 set, u32 anim) {
    return kind << 24 | set << 8 | anim;
}

SampleMap BuildSampleMap() {
    SampleMap m;
    const int n = kSampleMapSide;
    m.ground.assign(n * n, 0);
    m.objects.assign(n * n, 0);
    m.placements.assign(n * n, 0);
    m.regions.assign(n * n, 0);
    auto at = [n](int x, int y) { return y * n + x; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double g = Noise2(x / 6.0, y / 6.0, 3);
            int t = g < 0.35 ? kTileGrass3 : (g < 0.7 ? kTileGrass1 : kTileGrass2);
            if (Hash2(x, y, 11) > 0.92) t = kTileFlowers;
            m.ground[at(x, y)] = static_cast<u16>(t);
        }
    // Two paths crossing at the square, the square paved, a pond with a beach.
    for (int i = 0; i < n; ++i) {
        for (int w = 31; w <= 32; ++w) {
            m.ground[at(i, w)] = kTilePath;
            m.ground[at(w, i)] = kTilePath;
        }
    }
    for (int y = 27; y <= 36; ++y)
        for (int x = 27; x <= 36; ++x) m.ground[at(x, y)] = kTileStone;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = std::hypot(x - 14.0, (y - 48.0) * 1.2);
            if (d < 5)
                m.ground[at(x, y)] = kTileWater;
            else if (d < 6.5)
                m.ground[at(x, y)] = kTileSand;
        }
    // Braziers on the square's corners.
    for (int cy : {27, 36})
        for (int cx : {27, 36}) m.objects[at(cx, cy)] = Object(3, kSetBrazier, 0);
    // Houses around the square, each with its own region.
    const int houses[][3] = {{24, 24, 0}, {40, 24, 1}, {24, 42, 0},
                             {42, 42, 1}, {44, 32, 0}, {20, 33, 0}};
    u8 region = 1;
    std::vector<u8> blocked(n * n, 0);
    for (const auto& h : houses) {
        m.objects[at(h[0], h[1])] = Object(1, kSetHouses, static_cast<u32>(h[2]));
        m.regions[at(h[0], h[1])] = region++;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (h[0] + dx >= 0 && h[0] + dx < n && h[1] + dy >= 0 && h[1] + dy < n)
                    blocked[at(h[0] + dx, h[1] + dy)] = 1;
    }
    // Trees on the grass: a forest toward the map's edges, a few in the meadow.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int c = at(x, y);
            const u16 t = m.ground[c];
            if (t == kTilePath || t == kTileStone || t == kTileWater || t == kTileSand) continue;
            if (blocked[c] || m.objects[c]) continue;
            if (std::abs(x - 31) <= 2 || std::abs(y - 31) <= 2) continue;
            const int edge = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            const double chance = edge < 6 ? 0.45 : 0.06;
            const double r = Hash2(x, y, 21);
            if (r >= chance) continue;
            const u32 kind = r < chance * 0.45 ? 0 : (r < chance * 0.8 ? 1 : 2);
            m.objects[c] = Object(1, kSetTrees, kind);
            // Broad trees hide what stands behind them: they get a region.
            if (kind == 1) m.regions[c] = static_cast<u8>(100 + (c % 150));
        }
    // NPCs on the square: the merchant, the smith and the healer.
    m.placements[at(30, 29)] = kSetMerchant << 8;
    m.placements[at(34, 29)] = kSetSmith << 8;
    m.placements[at(29, 34)] = kSetHealer << 8;
    return m;
}

std::vector<u8> SampleMapBytes(const SampleMap& m, i32 version) {
    const size_t cells = m.ground.size();
    Bytes b;
    b.u32v(static_cast<u32>(version));
    b.u32v(kSampleMapSide);
    b.zeros(8);
    for (u16 t : m.ground) b.u32v(t);
    for (u32 o : m.objects) b.u32v(o);
    b.zeros(cells * 4);
    for (u32 p : m.placements) b.u32v(p);
    b.zeros(cells * 12);
    if (version != 0x101)
        for (u8 r : m.regions) b.u32v(r);
    return b.data;
}

bool WriteMap(const std::string& out) {
    return WriteFile(out, Utf8(u8"Map/벨모라.lmf"), SampleMapBytes(BuildSampleMap(), 0x102));
}

}  // namespace
}  // namespace datakit

DATAKIT_WRITER(31, "tile.ltf", datakit::WriteTiles);
DATAKIT_WRITER(32, "map", datakit::WriteMap);
