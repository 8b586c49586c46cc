// The map object: the per-cell layers of the square isometric world, the
// ground-tile image, the pointer tables into the record tables, the light
// slots and the view panel. Exactly one instance, g_map.
//
// Cell (x, y) has index y * width + x in every layer. Its world pixel is
// ((x + y) * 32, originY + (y - x) * 16), the left vertex of its 64 x 31
// ground diamond; screen pixel = world pixel - camera.
#pragma once
#include <string_view>

#include "display/sprite.h"
#include "platform/types.h"
#include "platform/window.h"
#include "world/view_panel.h"

class CharInfo;
class MonsterInfo;
class NpcInfo;
class GroundItem;
class EffectInfo;
struct LightSource;

constexpr i32 kDefaultMapSide = 1000;
// Largest side the map accepts: the layers of a 4,096 x 4,096 map take about
// 270 MB, and every world pixel of it still fits an i32.
constexpr i32 kMaxMapSide = 4096;
constexpr i32 kPickGridCells = 40 * 120;
constexpr i32 kPickGridBytes = 38400;
constexpr i32 kTilePixels = 1024;
constexpr i32 kTileRowCount = 31;
constexpr i32 kMapLightSlots = 300;
constexpr i32 kMapLightMasks = 7;

// Object-layer value: animation in bits 0-7, sprite set in 8-23, kind in 24-31.
constexpr u32 ObjectAnimation(u32 v) {
    return v & 0xFF;
}
constexpr u32 ObjectSpriteSet(u32 v) {
    return (v >> 8) & 0xFFFF;
}
constexpr u32 ObjectKind(u32 v) {
    return v >> 24;
}
constexpr u32 kObjectAnimated = 3;

// Actor codes in the actor grid.
constexpr u32 kNpcCodeBase = 0x10000;
constexpr u32 kMonsterCodeBase = 0x20000;

// The actor code under screen pixel (x, y), 0 for none; the point is
// clamped to the 640 x 480 screen.
u32 PickGridCodeAt(const u32* grid, i32 x, i32 y);

// A world pixel (see CMap::CellToPixel).
struct WorldPixel {
    i32 x, y;
};

struct TileRow {
    i32 left;   // first pixel of the row within the 64-pixel diamond
    i32 bytes;  // row length in bytes (2 per pixel)
};

class CMap {
  public:
    CMap();
    virtual ~CMap();
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    // Copies pixelDepth into the view panel and sets its style and rectangle.
    void SetViewport(plat::WindowId window, i32 style, i32 left, i32 top, i32 right, i32 bottom);
    // Reads tile.ltf. Returns the result of closing the file (0), -1 when it
    // cannot be opened.
    int LoadTiles(std::string_view path);
    // Side length n: the grids are allocated again for n x n cells and
    // cleared; the same side keeps everything. A side outside 1..kMaxMapSide,
    // or one whose grids cannot be allocated, changes nothing (false).
    bool Resize(i32 n);
    // Clears every per-cell layer (not the pick grid).
    void ClearLayers();
    // The cell under world pixel (px, py), clamped to the map's edges.
    i32 PixelToCell(i32 px, i32 py) const;
    // The world pixel of cell (x, y): the left vertex of its ground diamond,
    // which PixelToCell takes back to the cell.
    WorldPixel CellToPixel(i32 x, i32 y) const { return {(x + y) * 32, originY + (y - x) * 16}; }
    // Fills regionGrid from regionSource and the bodies of the objects.
    void BuildRegionMap();
    // Marks the cell under every 16th opaque pixel (counted along its rows)
    // of a frame with its top-left at world pixel (x0, y0).
    void StampRegion(const CSprite& frame, i32 x0, i32 y0, i32 tokenCount, u8 region);
    // Points the pointer tables at the record tables, sprite sets and lights.
    void FillPointerTables();

    // Map drawing and the light grid.
    i32 AddLight(i32 ignored, i32 x, i32 y, i32 size, u16 colour, i32 mode);
    void BuildLightMap();
    void DrawTile(u16* dst, i32 tile, i32 x, i32 y, i32 pitch) const;
    void Draw(u16* dst, i32 pitch);
    // Stamps the actors of the screen's cells into the pick grid (which the
    // caller has cleared), back to front, so that the actor standing lower on
    // the screen wins.
    void BuildPickGrid();

    // Number of tiles the tile image holds.
    i32 TileCount() const { return tileImage.pixels ? tileImage.height : 0; }
    bool InMap(i64 x, i64 y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    i32 CellIndex(i32 x, i32 y) const { return y * width + x; }
    // The sprite set of index i through the pointer table, nullptr outside it.
    CSpriteSet* SpriteSet(i64 i) const {
        return i >= 0 && i < kSpriteSetCount ? spriteSets[i] : nullptr;
    }

    i32 width = 0;
    i32 height = 0;
    u16* groundTiles = nullptr;
    u32* objectLayer = nullptr;
    u32* actorGrid = nullptr;
    u8* regionGrid = nullptr;
    u32* pickGrid = nullptr;
    u16* groundItemGrid = nullptr;
    u16* groundMarkGrid = nullptr;
    u8* regionSource = nullptr;
    i32 layout = 0;
    i32 originY = 0;
    TileRow tileRows[kTileRowCount];
    CViewPanel viewPanel;
    i32 ownCharIndex = 0;
    i32 animStamp = 0;
    CSprite tileImage;
    u8 tileHeader[16] = {};
    CSpriteSet* spriteSets[kSpriteSetCount] = {};
    i32 effectCount = 0;
    u8 pixelDepth = 16;
    u8 lightsOn = 0;
    u8* lightGrid = nullptr;
    LightSource* lightSources[kMapLightSlots] = {};
    u8* lightMasks[kMapLightMasks] = {};
    CharInfo* characters[2000] = {};
    MonsterInfo* monsters[5000] = {};
    NpcInfo* npcs[30] = {};
    GroundItem* groundItems[65000] = {};
    EffectInfo* effects[1000] = {};

  private:
    bool AllocateGrids(i32 n);
    void FreeGrids();
    // The object pass of Draw for one cell; the solid parts of an object of
    // region `ownRegion` (the own character's, 0 for none) turn half
    // transparent.
    void DrawObject(u16* dst, i32 pitch, i32 cell, i32 wx, i32 wy, u8 ownRegion);
    void DrawActor(u16* dst, i32 pitch, u32 code, i32 wx, i32 wy);
    void DrawBubble(u16* dst, i32 pitch, u32 code, i32 wx, i32 wy);
    void DrawEffectGlows(u16* dst, i32 pitch);
    // A bubble's text twice, dark one pixel right of the white, from x + 32.
    void DrawSpeechText(u16* dst, i32 pitch, const char* text, size_t size, i32 x, i32 y);
};

extern CMap g_map;
