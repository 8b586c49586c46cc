// The font's text walks and number drawing with arbitrary text, positions
// and clip rectangles on a 640 x 480 surface.
#include <cstring>
#include <memory>
#include <vector>

#include "display/font.h"

namespace {

// Takes up to four bytes, lowest first, and moves data and size past them, so what is left becomes
// the text. Missing bytes count as zero: 01 02 alone gives 0x0201 = 513.
i32 Take32(const unsigned char*& data, size_t& size) {
    u32 v = 0;
    for (int k = 0; k < 4 && size > 0; ++k, --size) v |= static_cast<u32>(*data++) << (8 * k);
    return static_cast<i32>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static std::unique_ptr<CHangulFont> font = [] {
        auto f = std::make_unique<CHangulFont>();
        std::memset(f->initialGlyphs, 0xFF, sizeof f->initialGlyphs);
        std::memset(f->vowelGlyphs, 0xFF, sizeof f->vowelGlyphs);
        std::memset(f->finalGlyphs, 0xFF, sizeof f->finalGlyphs);
        std::memset(f->asciiGlyphs, 0xFF, sizeof f->asciiGlyphs);
        for (int x = 0; x < kCodeTableEntries; ++x) g_codeTable[x] = static_cast<u16>(x * 7919u);
        BuildCodeTableInverse();
        return f;
    }();
    static std::vector<u16> surface(640 * 480);
    // Positions anywhere; the clip rectangle as the view panel may set it,
    // inside the surface.
    i32 x = Take32(data, size), y = Take32(data, size);
    // The remainder keeps its sign, so cells runs from -63 to 63.
    i32 number = Take32(data, size), cells = Take32(data, size) % 64;
    i32 c0 = Take32(data, size);
    // One word gives the whole rectangle. 0x10203040 gives minX 64, minY 48, maxX 64 + 4128 % 577
    // = 153 and maxY 48 + 16 % 433 = 64. The moduli keep maxX within minX..640 and maxY within
    // minY..480, so the rectangle may be empty.
    i32 minX = (c0 & 0xFF) % 640, minY = ((c0 >> 8) & 0xFF) % 480;
    i32 maxX = minX + ((c0 >> 16) & 0xFFFF) % (641 - minX);
    i32 maxY = minY + static_cast<i32>((static_cast<u32>(c0) >> 24) % (481 - minY));
    font->SetClipRect(minX, minY, maxX, maxY);
    std::vector<char> text(data, data + size);
    // Ends the text; a NUL in the input ends it sooner.
    text.push_back('\0');
    u16* px = surface.data();
    font->DrawJohabText(px, x, y, text.data(), 1, 640);
    // From here on positions stay within -699..699 and -499..499, so many draws cross an edge.
    font->DrawText(px, x % 700, y % 500, text.data(), 2, 640);
    font->DrawTextOutlined(px, x % 700, y % 500, text.data(), 3, 4, 640);
    font->DrawNumber(px, x % 700, y % 500, number, cells, 5, 640);
    font->DrawNumberLeft(px, x % 700, y % 500, number, cells, 5, 640);
    font->DrawNumberShadowed(px, x % 700, y % 500, number, cells, 5, 6, 640);
    return 0;
}
