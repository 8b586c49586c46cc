// 24-bit BMP files into 16-bit images in the run's pixel format.
#pragma once
#include <string_view>

#include "display/sprite.h"
#include "platform/types.h"

u16 PackRgb555(u32 b, u32 g, u32 r);
u16 PackRgb565(u32 b, u32 g, u32 r);

class CBmpLoader {
  public:
    CBmpLoader() = default;
    virtual ~CBmpLoader() = default;

    // Reads the colour depth from the first byte of edit.cfg (16 when there
    // is none). Run once by the start-up, in the order of construction.
    void ReadStoredDepth();

    // Loads the bitmap at `path` into `sprite`. A missing or malformed file
    // (not an uncompressed 24-bit bottom-up bitmap, a size of zero or beyond
    // kMaxBmpPixels, rows past the end of the file) leaves the sprite empty
    // and returns 0; 1 otherwise.
    int LoadBmp(std::string_view path, CSprite* sprite);
    // The same on bytes in memory.
    int LoadBmpFromMemory(const u8* data, size_t size, CSprite* sprite);

    u8 fileHeader[14] = {};
    u8 infoHeader[40] = {};
    i32 depth = 16;
};

constexpr i64 kMaxBmpPixels = 4096 * 4096;

extern CBmpLoader g_bmpLoader;
