/*
 * Checks that 16-bit pixels widen to 8-bit RGB triples and that images survive being written to a
 * file and read back. The file tests work in a temporary folder, and a refused request shows as a
 * false result or an empty image.
 */
#include "platform/image.h"

#include <gtest/gtest.h>

#include "tests/support/support.h"

using namespace plat;

TEST(Image, ToRgb8ExpandsBothFormatsToFullRange) {
    struct Case {
        u16 pixel;
        PixelFormat format;
        u8 r, g, b;
    };
    // The lowest bits show how channels scale: 0x0020 is green 1 of 63 and becomes 4, while 0x0400
    // is red 1 of 31 and becomes 8.
    const Case cases[] = {
        {0xFFFF, PixelFormat::Rgb565, 255, 255, 255}, {0x0000, PixelFormat::Rgb565, 0, 0, 0},
        {0xF800, PixelFormat::Rgb565, 255, 0, 0},     {0x07E0, PixelFormat::Rgb565, 0, 255, 0},
        {0x0020, PixelFormat::Rgb565, 0, 4, 0},       {0x7FFF, PixelFormat::Rgb555, 255, 255, 255},
        {0x7C00, PixelFormat::Rgb555, 255, 0, 0},     {0x03E0, PixelFormat::Rgb555, 0, 255, 0},
        {0x001F, PixelFormat::Rgb555, 0, 0, 255},     {0x0400, PixelFormat::Rgb555, 8, 0, 0},
    };
    for (const Case& c : cases) {
        Rgb8Image img = ToRgb8(&c.pixel, 1, 1, 1, c.format);
        ASSERT_EQ(img.rgb.size(), 3u);
        EXPECT_EQ(img.rgb[0], c.r) << std::hex << c.pixel;
        EXPECT_EQ(img.rgb[1], c.g) << std::hex << c.pixel;
        EXPECT_EQ(img.rgb[2], c.b) << std::hex << c.pixel;
    }
}

TEST(Image, ToRgb8HonoursThePitch) {
    const u16 px[] = {0xF800, 0x1234, 0x001F, 0x5678};  // 1 wide, pitch 2
    Rgb8Image img = ToRgb8(px, 1, 2, 2, PixelFormat::Rgb565);
    ASSERT_EQ(img.rgb.size(), 6u);
    EXPECT_EQ(img.rgb[0], 255);
    // Byte 5 is the blue of row 1, taken from px[2]; reading the rows as packed would take it from
    // 0x1234 instead.
    EXPECT_EQ(img.rgb[5], 255);
    EXPECT_TRUE(ToRgb8(px, 2, 2, 1, PixelFormat::Rgb565).rgb.empty());  // pitch below width
}

TEST(Image, PngRoundTrip) {
    Rgb8Image img;
    img.width = 3;
    img.height = 2;
    img.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252, 0, 0, 0, 128, 64, 32};
    std::string path = testsupport::TempDir() + "/a.png";
    ASSERT_TRUE(WritePng(path, img));
    Rgb8Image back;
    ASSERT_TRUE(ReadPng(path, &back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, img.rgb);
}

TEST(Image, RefusesBadInput) {
    std::string dir = testsupport::TempDir();
    Rgb8Image wrong;
    wrong.width = 2;
    wrong.height = 2;
    // 2 x 2 pixels need 12 bytes, so 5 contradict the stated size.
    wrong.rgb.resize(5);
    EXPECT_FALSE(WritePng(dir + "/w.png", wrong));
    EXPECT_FALSE(WritePpm(dir + "/w.ppm", wrong));
    Rgb8Image out;
    EXPECT_FALSE(ReadPng(dir + "/missing.png", &out));
    // The eight signature bytes are right, so the refusal has to come from what follows them.
    testsupport::WriteBytes(dir + "/junk.png", std::string_view("\x89PNG\r\n\x1a\nnot really"));
    EXPECT_FALSE(ReadPng(dir + "/junk.png", &out));
    Rgb8Image ok;
    ok.width = ok.height = 1;
    ok.rgb = {1, 2, 3};
    EXPECT_FALSE(WritePng(dir + "/no/such/folder.png", ok));
}
