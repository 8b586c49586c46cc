/*
 * Allocates, clears and frees the map's per-cell layers, loads the ground tiles, and converts
 * world pixels to cells. The grids are allocated together and share one side length, so a test of
 * groundTiles stands for the whole set. BuildRegionMap reads regionSource and objectLayer, passes
 * the first frame of an object's animation to StampRegion, and that one goes through PixelToCell
 * to mark regionGrid. The layers must therefore be filled before the region map is built.
 */
#include "world/map.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/install_settings.h"
#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "platform/files.h"

CMap g_map;
CRenderer& g_renderer = g_map.viewPanel.renderer;
// Like g_renderer, an alias of a member inside g_map's view panel, with no state of its own.
CHangulFont& g_font = g_map.viewPanel.font;

namespace {

template <typename T>
T* AllocCells(i64 n) {
    // calloc hands back zeroed pages without touching them.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
}

}  // namespace

CMap::CMap() {
    // The rows widen by 4 pixels down to row 15 and then narrow again: row 0 starts at pixel 30
    // with 8 bytes (4 pixels), row 15 at 0 with 128 bytes (64 pixels), row 16 at 2 with 120.
    for (i32 r = 0; r < kTileRowCount; ++r) {
        if (r <= 15) {
            tileRows[r].left = 30 - 2 * r;
            tileRows[r].bytes = 8 * r + 8;
        } else {
            tileRows[r].left = 2 * r - 30;
            tileRows[r].bytes = (31 - r) * 8;
        }
    }
    // With both sides at 0, InMap rejects every cell and PixelToCell returns 0 before it divides
    // or clamps.
    if (!AllocateGrids(kDefaultMapSide)) {
        width = height = 0;
        originY = 0;
    }
    FillPointerTables();
}

CMap::~CMap() {
    FreeGrids();
}

bool CMap::AllocateGrids(i32 n) {
    const i64 cells = static_cast<i64>(n) * n;
    u16* ground = AllocCells<u16>(cells);
    u32* objects = AllocCells<u32>(cells);
    u32* actors = AllocCells<u32>(cells);
    u8* regions = AllocCells<u8>(cells);
    // The pick grid has a fixed size that does not depend on n.
    u32* pick = AllocCells<u32>(kPickGridBytes / 4);
    u16* items = AllocCells<u16>(cells);
    u16* marks = AllocCells<u16>(cells);
    u8* source = AllocCells<u8>(cells);
    // The old grids are released only once all the new ones exist, so a failure leaves the current
    // map usable.
    if (!ground || !objects || !actors || !regions || !pick || !items || !marks || !source) {
        std::free(ground);
        std::free(objects);
        std::free(actors);
        std::free(regions);
        std::free(pick);
        std::free(items);
        std::free(marks);
        std::free(source);
        return false;
    }
    FreeGrids();
    groundTiles = ground;
    objectLayer = objects;
    actorGrid = actors;
    regionGrid = regions;
    pickGrid = pick;
    groundItemGrid = items;
    groundMarkGrid = marks;
    regionSource = source;
    width = height = n;
    // Lifts the world so that no cell has a negative pixel y: with n = 1000, originY is 16000 and
    // the topmost cell (999, 0) lies at 16000 - 999 * 16 = 16.
    originY = n * 16;
    return true;
}

void CMap::FreeGrids() {
    std::free(groundTiles);
    std::free(objectLayer);
    std::free(actorGrid);
    std::free(regionGrid);
    std::free(pickGrid);
    std::free(groundItemGrid);
    std::free(groundMarkGrid);
    std::free(regionSource);
    groundTiles = nullptr;
    objectLayer = nullptr;
    actorGrid = nullptr;
    regionGrid = nullptr;
    pickGrid = nullptr;
    groundItemGrid = nullptr;
    groundMarkGrid = nullptr;
    regionSource = nullptr;
}

bool CMap::Resize(i32 n) {
    // After a failed construction width is 0, so any accepted side still reaches the allocation.
    if (n == width && groundTiles) return true;
    if (n < 1 || n > kMaxMapSide) return false;
    return AllocateGrids(n);
}

void CMap::ClearLayers() {
    if (!groundTiles) return;
    const size_t cells = static_cast<size_t>(width) * height;
    std::memset(groundTiles, 0, cells * sizeof(u16));
    std::memset(objectLayer, 0, cells * sizeof(u32));
    std::memset(actorGrid, 0, cells * sizeof(u32));
    std::memset(regionGrid, 0, cells);
    std::memset(groundItemGrid, 0, cells * sizeof(u16));
    std::memset(groundMarkGrid, 0, cells * sizeof(u16));
    std::memset(regionSource, 0, cells);
}

void CMap::SetViewport(plat::WindowId, i32 style, i32 left, i32 top, i32 right, i32 bottom) {
    viewPanel.pixelDepth = pixelDepth;
    viewPanel.SetRect(style, left, top, right, bottom);
}

int CMap::LoadTiles(std::string_view path) {
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
        ReportFileFault(path, "cannot be opened (the ground tiles)");
        return -1;
    }
    std::memset(tileHeader, 0, sizeof tileHeader);
    size_t got = std::fread(tileHeader, 1, sizeof tileHeader, f);
    i32 count = 0;
    if (got == sizeof tileHeader) std::memcpy(&count, tileHeader, 4);
    // Only the tiles the file holds are kept: a count beyond them (or one that
    // could never be addressed by a 16-bit cell value) is cut down.
    long start = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long end = std::ftell(f);
    std::fseek(f, start, SEEK_SET);
    // A tile takes 2048 bytes (1024 pixels of 2 bytes), and a partial last one is counted: 5000
    // bytes give 3 tiles.
    i64 available = end > start ? (static_cast<i64>(end - start) + 2047) / 2048 : 0;
    i64 n = count < 0 ? 0 : count;
    if (n > available) n = available;
    if (n > 65536) n = 65536;
    // Each tile is one image row of 1024 pixels, which is why TileCount returns the image height.
    tileImage.Create(kTilePixels, static_cast<i32>(n));
    if (tileImage.pixels) {
        size_t pixels = static_cast<size_t>(n) * kTilePixels;
        size_t read = std::fread(tileImage.pixels, 2, pixels, f);
        (void)read;  // a short last tile keeps zeros
        // Turns 5-6-5 pixels into 5-5-5 by dropping the lowest green bit: 0xFFFF becomes 0x7FFF.
        if (pixelDepth == 15) {
            for (size_t i = 0; i < pixels; ++i) {
                u16 p = tileImage.pixels[i];
                tileImage.pixels[i] = static_cast<u16>(((p >> 6) << 5) | (p & 0x1F));
            }
        }
    }
    return std::fclose(f);
}

// Inverts CellToPixel. With originY 16000, cell (3, 1) lies at pixel (128, 15968); h is 64, so
// column = 96 / 32 = 3 and row = 32 / 32 = 1.
i32 CMap::PixelToCell(i32 px, i32 py) const {
    if (width <= 0 || height <= 0) return 0;
    const i64 h = px / 2;
    i64 column = (static_cast<i64>(originY) + h - py) / 32;
    i64 row = (static_cast<i64>(py) + h - originY) / 32;
    if (column < 0) column = 0;
    if (column >= width) column = width - 1;
    if (row < 0) row = 0;
    if (row >= height) row = height - 1;
    return static_cast<i32>(row * width + column);
}

// Cells without a source region are skipped, not zeroed, so earlier regionGrid values stay there.
// Where bodies overlap, the object visited later, in row order, wins.
void CMap::BuildRegionMap() {
    if (!groundTiles) return;
    for (i32 y = 0; y < height; ++y) {
        for (i32 x = 0; x < width; ++x) {
            const i32 cell = y * width + x;
            const u8 region = regionSource[cell];
            if (region == 0) continue;
            const u32 v = objectLayer[cell];
            const u32 set = ObjectSpriteSet(v);
            if (set != 0) {
                CAnimation* a = FindAnimation(SpriteSet(set), ObjectAnimation(v));
                if (a && a->frameCount > 0) {
                    const WorldPixel at = CellToPixel(x, y);
                    StampRegion(a->frames[0], at.x + a->offsetX, at.y + a->offsetY,
                                a->frameTokens[0], region);
                }
            }
            // Written after the stamp, and also for cells without an object.
            regionGrid[cell] = region;
        }
    }
}

void CMap::StampRegion(const CSprite& frame, i32 x0, i32 y0, i32 tokenCount, u8 region) {
    // The world position is followed as (column, row) in 64-bit values, so
    // maps of any accepted size and frames hanging over the map's left edge
    // stamp the cells beneath them.
    if (!frame.pixels || frame.width <= 0 || !regionGrid) return;
    // The token count is held to the frame's buffer, so the loop condition bounds the reads.
    i32 tokens = tokenCount < frame.capacity ? tokenCount : frame.capacity;
    const u16* s = frame.pixels;
    const i64 w = frame.width;
    i64 py = y0;
    i64 col = 0;
    i32 counter = 0;
    i32 at = 0;
    while (at < tokens) {
        const u16 t = s[at++];
        // A key token is followed by a count of transparent pixels to skip; any other token is the
        // length of an opaque run whose pixels follow it.
        if (t == frame.key) {
            if (at >= tokens) break;
            col += s[at++];
        } else {
            for (i32 i = 0; i < t; ++i) {
                // The counter carries over from run to run within a row: after two runs of 10
                // pixels, the sixth pixel of the second is the 16th and marks its cell.
                if (++counter > 15) {
                    i64 cx = x0 + col + i;
                    i64 cy = py;
                    // Held to 32 bits before the narrowing; PixelToCell then moves points outside
                    // the map to its edge cells.
                    cx = cx < INT32_MIN ? INT32_MIN : (cx > INT32_MAX ? INT32_MAX : cx);
                    cy = cy < INT32_MIN ? INT32_MIN : (cy > INT32_MAX ? INT32_MAX : cy);
                    regionGrid[PixelToCell(static_cast<i32>(cx), static_cast<i32>(cy))] = region;
                    counter = 0;
                }
            }
            col += t;
            // Steps over the run's pixel values, which are not needed here.
            at += t;
        }
        // Rows have no end token: one ends when its runs reach the frame width. The counter
        // restarts, so a row with fewer than 16 opaque pixels marks nothing.
        if (col >= w) {
            counter = 0;
            col = 0;
            ++py;
        }
    }
}

// The literal bounds equal the lengths of the pointer arrays in CMap, so a change to one needs the
// same change in the other.
void CMap::FillPointerTables() {
    for (i32 i = 0; i < kSpriteSetCount; ++i) spriteSets[i] = &g_spriteSets[i];
    for (i32 i = 0; i < 2000; ++i) characters[i] = &g_characters[i];
    for (i32 i = 0; i < 5000; ++i) monsters[i] = &g_monsters[i];
    for (i32 i = 0; i < 30; ++i) npcs[i] = &g_npcs[i];
    for (i32 i = 0; i < 65000; ++i) groundItems[i] = &g_groundItems[i];
    for (i32 i = 0; i < 1000; ++i) effects[i] = &g_effects[i];
    lightGrid = g_lightLevels;
    for (i32 i = 0; i < kMapLightSlots; ++i) lightSources[i] = &g_lightSources[i];
    for (i32 k = 0; k < kMapLightMasks; ++k) lightMasks[k] = g_lightMasks[k];
}
