/*
 * Turns uncompressed 24-bit bitmaps into 16-bit sprite pixels. ReadStoredDepth has to run before
 * the first load, since pixels are packed once, by the depth of that moment. LoadBmp reads the
 * whole file and passes its bytes to LoadBmpFromMemory, which checks headers and sizes before it
 * recreates the sprite; only LoadBmp reports faults.
 */
#include "display/bmp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/install_settings.h"
#include "platform/files.h"

CBmpLoader g_bmpLoader;

u16 PackRgb555(u32 b, u32 g, u32 r) {
    return static_cast<u16>((b % 32) | (g % 32) << 5 | (r % 32) << 10);
}

// Expects g below 32, as the loader passes it: the shift by 6 puts those five bits at the top of
// the green field and leaves bit 5 clear, so white (31, 31, 31) packs to 0xFFDF. A larger g would
// run into red.
u16 PackRgb565(u32 b, u32 g, u32 r) {
    return static_cast<u16>((b % 32) | (g % 64) << 6 | (r % 32) << 11);
}

namespace {

// The top byte is widened first because shifting it as an int could reach the sign bit.
u32 Le32(const u8* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
}
u16 Le16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}

void Empty(CSprite* sprite) {
    delete[] sprite->pixels;
    sprite->pixels = nullptr;
    sprite->capacity = 0;
    sprite->width = sprite->height = 0;
}

}  // namespace

void CBmpLoader::ReadStoredDepth() {
    depth = 16;
    char folder[kPathBufferSize];
    if (!GetInstallPath(folder)) return;
    std::FILE* f = plat::OpenFile(std::string(folder) + "\\edit.cfg", "rb");
    if (!f) return;
    int c = std::fgetc(f);
    // Any value but 15, negative ones included, selects the 565 packing.
    if (c != EOF) depth = static_cast<i8>(c);  // stored sign-extended
    std::fclose(f);
}

int CBmpLoader::LoadBmp(std::string_view path, CSprite* sprite) {
    std::string data;
    if (!plat::ReadWholeFile(path, &data)) {
        ReportFileFault(path, "cannot be read (a bitmap)");
        Empty(sprite);
        return 0;
    }
    int r = LoadBmpFromMemory(reinterpret_cast<const u8*>(data.data()), data.size(), sprite);
    if (!r) ReportFileFault(path, "is not a 24-bit bitmap this program can read");
    return r;
}

int CBmpLoader::LoadBmpFromMemory(const u8* data, size_t size, CSprite* sprite) {
    if (size < sizeof fileHeader + sizeof infoHeader) {
        Empty(sprite);
        return 0;
    }
    // The headers stay in the shared loader until the next load, so two loads must not run at once
    // on one loader.
    std::memcpy(fileHeader, data, sizeof fileHeader);
    std::memcpy(infoHeader, data + sizeof fileHeader, sizeof infoHeader);

    const u32 pixelOffset = Le32(fileHeader + 10);
    const u32 infoSize = Le32(infoHeader + 0);
    const i32 width = static_cast<i32>(Le32(infoHeader + 4));
    const i32 height = static_cast<i32>(Le32(infoHeader + 8));
    const u16 bitCount = Le16(infoHeader + 14);
    const u32 compression = Le32(infoHeader + 16);
    // The product is taken in 64 bits, so huge sizes cannot wrap past the limit.
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M' || infoSize < 40 || bitCount != 24 ||
        compression != 0 || width <= 0 || height <= 0 ||
        static_cast<i64>(width) * height > kMaxBmpPixels) {
        Empty(sprite);
        return 0;
    }
    // The pixel rows start where the header says (54 for the classic layout).
    const u64 rowSize = (static_cast<u64>(width) * 3 + 3) & ~u64{3};
    // Testing the offset against size first keeps the subtraction from wrapping. Rows are padded
    // to 4 bytes: width 5 takes 16, not 15.
    if (pixelOffset < sizeof fileHeader + 40 || pixelOffset > size ||
        rowSize * static_cast<u64>(height) > size - pixelOffset) {
        Empty(sprite);
        return 0;
    }

    sprite->Recreate(width, height);
    if (!sprite->pixels) return 0;
    const u8* rows = data + pixelOffset;
    for (i32 i = 0; i < height; ++i) {
        // Rows are stored bottom row first.
        const u8* src = rows + rowSize * static_cast<u64>(height - 1 - i);
        u16* dst = sprite->pixels + static_cast<i64>(i) * width;
        for (i32 j = 0; j < width; ++j) {
            // Bytes are stored blue, green, red; each keeps its top five bits.
            u32 b = src[j * 3] >> 3, g = src[j * 3 + 1] >> 3, r = src[j * 3 + 2] >> 3;
            dst[j] = depth == 15 ? PackRgb555(b, g, r) : PackRgb565(b, g, r);
        }
    }
    return 1;
}
