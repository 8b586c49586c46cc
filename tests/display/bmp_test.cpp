/*
 * Builds BMP files in memory, feeds them to CBmpLoader and compares the resulting 16-bit sprite
 * pixels with values packed here. MakeBmp writes headers and bottom-up rows that single tests then
 * damage or stretch, and Pack gives the expected pixel for either format. The loader's depth, set
 * directly or read from edit.cfg, decides between RGB555 and RGB565. The last tests load real
 * bitmaps from the sample folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/bmp.h"
#include "tests/support/support.h"

namespace {

struct Px {
    u8 r, g, b;
};

// A BMP file: `rows` given top row first, stored bottom-up, with a header of
// `infoSize` bytes and the pixel data at `gap` bytes past the headers.
std::vector<u8> MakeBmp(int w, int h, const std::vector<Px>& topDown, u32 infoSize = 40,
                        u32 gap = 0, u16 bits = 24, u32 compression = 0) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12, a
    // width of 4 needs 12 and gets no padding.
    const u32 row = (static_cast<u32>(w) * 3 + 3) & ~3u;
    const u32 offset = 14 + infoSize + gap;
    std::vector<u8> f;
    auto u16v = [&](u32 v) {
        f.push_back(v & 0xFF);
        f.push_back((v >> 8) & 0xFF);
    };
    auto u32v = [&](u32 v) {
        u16v(v & 0xFFFF);
        u16v(v >> 16);
    };
    f.push_back('B');
    f.push_back('M');
    u32v(offset + row * static_cast<u32>(h < 0 ? -h : h));
    u32v(0);
    u32v(offset);
    u32v(infoSize);
    u32v(static_cast<u32>(w));
    u32v(static_cast<u32>(h));
    u16v(1);
    u16v(bits);
    u32v(compression);
    while (f.size() < offset) f.push_back(0);
    // The header keeps the negative height, but the rows are still written in full, so a rejection
    // is due to the sign and not to missing data.
    int hh = h < 0 ? -h : h;
    for (int y = hh - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            Px p = topDown.empty() ? Px{0, 0, 0} : topDown[static_cast<size_t>(y) * w + x];
            f.push_back(p.b);
            f.push_back(p.g);
            f.push_back(p.r);
        }
        for (u32 k = static_cast<u32>(w) * 3; k < row; ++k) f.push_back(0xEE);  // padding
    }
    return f;
}

// Both formats start from five bits per channel, blue first in the argument list. In RGB565
// white's green is 31 in a six-bit field, hence 0xFFDF and not 0xFFFF.
u16 Pack(const Px& p, bool is555) {
    return is555 ? PackRgb555(p.b >> 3, p.g >> 3, p.r >> 3)
                 : PackRgb565(p.b >> 3, p.g >> 3, p.r >> 3);
}

// Widths 1 to 4 give 1, 2, 3 and 0 padding bytes. The two rows differ, so a picture left upside
// down fails.
TEST(BmpLoader, EveryPaddingAndRowOrder) {
    for (int depth : {15, 16}) {
        for (int w = 1; w <= 4; ++w) {
            std::vector<Px> px;
            for (int i = 0; i < w * 2; ++i)
                px.push_back({static_cast<u8>(i * 40), static_cast<u8>(255 - i * 30),
                              static_cast<u8>(i * 8)});
            std::vector<u8> file = MakeBmp(w, 2, px);
            CBmpLoader loader;
            loader.depth = depth;
            CSprite s;
            ASSERT_EQ(loader.LoadBmpFromMemory(file.data(), file.size(), &s), 1) << w;
            ASSERT_EQ(s.width, w);
            ASSERT_EQ(s.height, 2);
            for (int i = 0; i < w * 2; ++i)
                EXPECT_EQ(s.pixels[i], Pack(px[i], depth == 15)) << "w=" << w << " i=" << i;
        }
    }
}

TEST(BmpLoader, PackingOfBothFormats) {
    struct Case {
        Px px;
        u16 rgb555, rgb565;
    } cases[] = {
        {{255, 255, 255}, 0x7FFF, 0xFFDF},  // green's lowest bit stays 0 in RGB565
        {{8, 8, 8}, 0x0421, 0x0841},       {{0, 0, 0}, 0x0000, 0x0000},
        {{255, 0, 0}, 0x7C00, 0xF800},     {{0, 0, 255}, 0x001F, 0x001F},
    };
    for (const Case& c : cases) {
        std::vector<u8> file = MakeBmp(1, 1, {c.px});
        for (int depth : {15, 16}) {
            CBmpLoader loader;
            loader.depth = depth;
            CSprite s;
            ASSERT_EQ(loader.LoadBmpFromMemory(file.data(), file.size(), &s), 1);
            EXPECT_EQ(s.pixels[0], depth == 15 ? c.rgb555 : c.rgb565)
                << int(c.px.r) << " " << depth;
        }
    }
}

TEST(BmpLoader, PixelDataIsReadFromTheHeadersOffset) {
    // A 124-byte info header and a gap, as current tools write them.
    std::vector<Px> px = {{255, 255, 255}, {8, 8, 8}};
    // The pixels start at 14 + 124 + 6 = 144. The bytes before them are zero after the first 40 of
    // the info header, so reading at the usual 54 would give black.
    std::vector<u8> file = MakeBmp(1, 2, px, 124, 6);
    CSprite s;
    CBmpLoader loader;
    ASSERT_EQ(loader.LoadBmpFromMemory(file.data(), file.size(), &s), 1);
    EXPECT_EQ(s.pixels[0], 0xFFDF);
    EXPECT_EQ(s.pixels[1], 0x0841);
}

TEST(BmpLoader, MalformedFilesLeaveTheImageEmpty) {
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    std::vector<u8> shortRows = MakeBmp(4, 4, {});
    // Rows of four pixels have no padding, so the missing byte belongs to a pixel: the last one of
    // the top row, which is stored last.
    shortRows.resize(shortRows.size() - 1);
    std::vector<u8> badOffset = MakeBmp(2, 2, {});
    // Bytes 10 to 13 hold the data offset; 54 becomes 65535, far past this 70-byte file.
    badOffset[10] = 0xFF;
    badOffset[11] = 0xFF;
    Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<u8>(40, 0x42)},
        {"width 0", MakeBmp(0, 2, {})},
        {"height 0", MakeBmp(2, 0, {})},
        {"negative height", MakeBmp(2, -2, {})},
        {"too large", MakeBmp(1, 1, {})},
        {"rows past the end", shortRows},
        {"offset past the end", badOffset},
        {"8-bit", MakeBmp(2, 2, {}, 40, 0, 8)},
        {"compressed", MakeBmp(2, 2, {}, 40, 0, 24, 1)},
    };
    // "too large": a header claiming 100000 x 100000 pixels over tiny data.
    {
        // Index 5 is the "too large" entry, so the order of the cases matters. A0 86 01 00 is
        // 100000 in little-endian order, written to the width and then the height.
        std::vector<u8>& f = cases[5].file;
        f[18] = 0xA0, f[19] = 0x86, f[20] = 0x01, f[21] = 0;
        f[22] = 0xA0, f[23] = 0x86, f[24] = 0x01, f[25] = 0;
    }
    for (Case& c : cases) {
        CSprite s;
        // The sprite starts with an image, so the checks show that a failed load drops the old
        // one.
        s.Create(3, 3);
        CBmpLoader loader;
        EXPECT_EQ(loader.LoadBmpFromMemory(c.file.data(), c.file.size(), &s), 0) << c.what;
        EXPECT_EQ(s.pixels, nullptr) << c.what;
        EXPECT_EQ(s.width, 0) << c.what;
    }
}

TEST(BmpLoader, MissingFileIsReported) {
    CSprite s;
    s.Create(2, 2);
    EXPECT_EQ(g_bmpLoader.LoadBmp(testsupport::TempDir() + "\\none.bmp", &s), 0);
    EXPECT_EQ(s.pixels, nullptr);
}

TEST(BmpLoader, StoredDepthComesFromEditCfg) {
    std::string kit = testsupport::CopyDatakit();
    testsupport::UseSettingsOf(kit);
    CBmpLoader loader;
    testsupport::WriteBytes(kit + "/edit.cfg", std::string("\x0F\x64\x64", 3));
    loader.ReadStoredDepth();
    EXPECT_EQ(loader.depth, 15);
    // Without the file the depth goes back to 16 instead of keeping the 15 read before.
    std::remove((kit + "/edit.cfg").c_str());
    loader.ReadStoredDepth();
    EXPECT_EQ(loader.depth, 16);
    ::setenv("VELMORA_REGISTRY", "/nonexistent.reg", 1);
    testsupport::WriteBytes(kit + "/edit.cfg", std::string("\x0F", 1));
    // edit.cfg says 15 here, but the settings that lead to its folder cannot be read, so the
    // default applies.
    loader.ReadStoredDepth();
    EXPECT_EQ(loader.depth, 16);
}

TEST(BmpLoader, DatakitBitmapsLoadFullScreen) {
    const std::string& kit = testsupport::DatakitFolder();
    testsupport::UseSettingsOf(kit);
    CBmpLoader loader;
    for (const char* name : {"title.bmp", "login.bmp", "charback.bmp", "createcaric.bmp"}) {
        CSprite s;
        ASSERT_EQ(loader.LoadBmp(kit + "\\" + name, &s), 1) << name;
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
        // A picture, not one flat colour.
        int distinct = 0;
        // Counts changes between neighbouring pixels; a flat picture would give 0.
        for (int i = 1; i < 640 * 480; ++i) distinct += s.pixels[i] != s.pixels[i - 1];
        EXPECT_GT(distinct, 1000) << name;
    }
    CSprite bar;
    ASSERT_EQ(loader.LoadBmp(kit + "\\colorbar.bmp", &bar), 1);
    EXPECT_EQ(bar.width % 10, 0);
    EXPECT_EQ(bar.height % 10, 0);
    EXPECT_EQ(bar.pixels[0], 0xFFDF);   // cell 0 white
    EXPECT_EQ(bar.pixels[10], 0x0000);  // cell 1 black
}

}  // namespace
