#include "display/font.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/install_settings.h"
#include "platform/files.h"

// clang-format off
const u8 g_johabLayout[212] = {
    // initial code -> initial index
    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // vowel code -> vowel index
    0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11,
    0, 0, 12, 13, 14, 15, 16, 17, 0, 0, 18, 19, 20, 21, 0, 0,
    // final code -> final index
    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    0, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0, 0,
    // vowel set without final, by initial index
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    // vowel set with final, by initial index
    0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3,
    // final set, by vowel index
    0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1,
    // initial set without final, by vowel index
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0,
    // initial set with final, by vowel index
    0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5,
    // end
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

namespace {

constexpr int kInitialMap = 0;
constexpr int kVowelMap = 32;
constexpr int kFinalMap = 64;
constexpr int kVowelSetPlain = 96;
constexpr int kVowelSetWithFinal = 116;
constexpr int kFinalSet = 136;
constexpr int kInitialSetPlain = 158;
constexpr int kInitialSetWithFinal = 180;

// Reads up to `size` bytes of an install file into `out`; the rest stays 0.
// A missing or short file is said on stderr.
void ReadInto(const char* relative, void* out, size_t size) {
    std::memset(out, 0, size);
    const std::string path = InstallFile(relative);
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
        ReportFileFault(path, "cannot be opened; its letters are drawn blank");
        return;
    }
    size_t got = std::fread(out, 1, size, f);
    std::fclose(f);
    if (got < size)
        ReportFileFault(path, "holds " + std::to_string(got) + " bytes, fewer than the " +
                                  std::to_string(size) + " it should");
}

bool Bit(const u8* bits, int width, int row, int col) {
    int perRow = width == 12 ? 2 : 1;
    return (bits[row * perRow + col / 8] >> (7 - col % 8)) & 1;
}

}  // namespace

CHangulFont::CHangulFont() : codeTable(g_codeTable), codeTableInverse(g_codeTableInverse) {
    std::memset(initialGlyphs, 0, sizeof initialGlyphs);
    std::memset(vowelGlyphs, 0, sizeof vowelGlyphs);
    std::memset(finalGlyphs, 0, sizeof finalGlyphs);
    std::memset(asciiGlyphs, 0, sizeof asciiGlyphs);
    std::memset(glyphBuffer, 0, sizeof glyphBuffer);
    std::memset(asciiBuffer, 0, sizeof asciiBuffer);
}

CHangulFont::~CHangulFont() = default;

void CHangulFont::LoadFonts() {
    u8 han[kHanFontBytes];
    ReadInto("\\han12.lff", han, sizeof han);
    std::memcpy(initialGlyphs, han, sizeof initialGlyphs);
    std::memcpy(vowelGlyphs, han + sizeof initialGlyphs, sizeof vowelGlyphs);
    std::memcpy(finalGlyphs, han + sizeof initialGlyphs + sizeof vowelGlyphs, sizeof finalGlyphs);
    ReadInto("\\eng12.lff", asciiGlyphs, sizeof asciiGlyphs);
}

void CHangulFont::SetClipRect(i32 minX, i32 minY, i32 maxX, i32 maxY) {
    clipMinX = minX;
    clipMinY = minY;
    clipMaxX = maxX;
    clipMaxY = maxY;
}

void CHangulFont::ComposeGlyph(u8 c1, u8 c2) {
    int i = (c1 & 0x7C) >> 2;
    int v = (c1 & 0x03) * 8 + (c2 >> 5);
    int f = c2 & 0x1F;
    int I = g_johabLayout[kInitialMap + i];
    int V = g_johabLayout[kVowelMap + v];
    int F = g_johabLayout[kFinalMap + f];
    int FS = g_johabLayout[kFinalSet + V];
    int VS, IS;
    if (F == 0) {
        VS = g_johabLayout[kVowelSetPlain + I];
        IS = g_johabLayout[kInitialSetPlain + V];
    } else {
        VS = g_johabLayout[kVowelSetWithFinal + I];
        IS = g_johabLayout[kInitialSetWithFinal + V];
    }
    std::memset(glyphBuffer, 0, sizeof glyphBuffer);
    for (int b = 0; b < 24; ++b) {
        u8 px = 0;
        if (I != 0) px |= initialGlyphs[IS][I][b];
        if (V != 0) px |= vowelGlyphs[VS][V][b];
        if (F != 0) px |= finalGlyphs[FS][F][b];
        glyphBuffer[b] = px;
    }
}

bool CHangulFont::Fits(i32 x, i32 y) const {
    // The 12-pixel extent is tested for 6-pixel glyphs too. Computed in
    // 64 bits so that coordinates near the i32 limits cannot wrap.
    return x >= 1 && y >= 1 && i64{x} + 12 <= clipMaxX && i64{y} + 12 <= clipMaxY;
}

void CHangulFont::DrawGlyphUnclipped(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour,
                                     i32 pitch) {
    for (int row = 0; row < 12; ++row) {
        u16* line = dst + static_cast<i64>(y + row) * pitch + x;
        for (int col = 0; col < width; ++col) {
            if (Bit(bits, width, row, col)) line[col] = colour;
        }
    }
}

void CHangulFont::DrawGlyph(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour,
                            i32 pitch) {
    if (!Fits(x, y)) return;
    DrawGlyphUnclipped(dst, x, y, bits, width, colour, pitch);
}

void CHangulFont::DrawGlyphOutlined(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour,
                                    u16 outline, i32 pitch) {
    if (!Fits(x, y)) return;
    // The outline reaches one pixel past the glyph on every side: the parts
    // past the clip rectangle's right and bottom edges are left out (x and y
    // are at least 1, so the left and top ones stay on the surface).
    auto put = [&](i32 px, i32 py) {
        if (px >= clipMaxX || py >= clipMaxY) return;
        dst[static_cast<i64>(py) * pitch + px] = outline;
    };
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < width; ++col) {
            if (!Bit(bits, width, row, col)) continue;
            i32 px = x + col, py = y + row;
            put(px + 1, py);
            put(px, py - 1);
            put(px - 1, py);
            put(px, py + 1);
        }
    }
    DrawGlyphUnclipped(dst, x, y, bits, width, colour, pitch);
}

void CHangulFont::Walk(u16* dst, i32 x, i32 y, const char* text, Source source, bool outlined,
                       u16 colour, u16 outline, i32 pitch) {
    if (x > clipMaxX || y > clipMaxY) return;
    size_t len = std::strlen(text);
    i64 cx = x;  // wide, so that a long text cannot wrap the position
    for (size_t i = 0; i < len; ++i) {
        u8 c = static_cast<u8>(text[i]);
        const u8* bits = nullptr;
        int width = 6;
        if (c >= 0x80) {
            // The pair is taken as read even when the terminator follows (a
            // lone initial being typed ends in a zero byte), but the walk
            // stops at the terminator.
            u8 next = i + 1 < len ? static_cast<u8>(text[i + 1]) : 0;
            ++i;
            u8 c1 = c, c2 = next;
            if (source == Source::Wansung) {
                u16 k = codeTableInverse[c * 256 + next];
                c1 = static_cast<u8>(k & 0xFF);
                c2 = static_cast<u8>(k >> 8);
            }
            ComposeGlyph(c1, c2);
            bits = glyphBuffer;
            width = 12;
        } else if (c >= 0x20 && c <= 0x7E) {
            std::memcpy(asciiBuffer, asciiGlyphs[c], 12);
            bits = asciiBuffer;
        }
        if (bits && cx > clipMinX && y > clipMinY && cx <= clipMaxX) {
            i32 gx = static_cast<i32>(cx);
            if (outlined) {
                DrawGlyphOutlined(dst, gx, y, bits, width, colour, outline, pitch);
            } else {
                DrawGlyph(dst, gx, y, bits, width, colour, pitch);
            }
        }
        cx += width;
    }
}

void CHangulFont::DrawJohabText(u16* dst, i32 x, i32 y, const char* text, u16 colour, i32 pitch) {
    Walk(dst, x, y, text, Source::Johab, false, colour, 0, pitch);
}

void CHangulFont::DrawText(u16* dst, i32 x, i32 y, const char* text, u16 colour, i32 pitch) {
    Walk(dst, x, y, text, Source::Wansung, false, colour, 0, pitch);
}

void CHangulFont::DrawTextOutlined(u16* dst, i32 x, i32 y, const char* text, u16 colour,
                                   u16 outline, i32 pitch) {
    Walk(dst, x, y, text, Source::Wansung, true, colour, outline, pitch);
}

void CHangulFont::Number(u16* dst, i32 x, i32 y, i32 number, i32 cells, bool left, u16 colour,
                         i32 pitch) {
    if (y < 0 || y > 467) return;
    if (number < 0 || cells <= 0) return;
    // An i32 has at most 10 digits: further cells on the left stay blank.
    i64 cell = 0;
    if (cells > 10) {
        if (!left) cell = cells - 10;
        cells = 10;
    }
    i64 p = 1;
    for (int k = 1; k < cells; ++k) p *= 10;
    i64 n = number % (p * 10);  // the last `cells` digits
    bool started = false;
    while (p > 0) {
        int digit = static_cast<int>(n / p);
        bool drawn = false;
        if (started || digit != 0 || p == 1) {
            started = true;
            drawn = true;
            i64 gx = x + cell * 6;
            if (gx >= 0 && gx <= 631) {
                DrawGlyphUnclipped(dst, static_cast<i32>(gx), y, asciiGlyphs['0' + digit], 6,
                                   colour, pitch);
            }
        }
        n %= p;
        p /= 10;
        if (!left || drawn) ++cell;
    }
}

void CHangulFont::DrawNumber(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour, i32 pitch) {
    Number(dst, x, y, number, cells, false, colour, pitch);
}

void CHangulFont::DrawNumberLeft(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour,
                                 i32 pitch) {
    Number(dst, x, y, number, cells, true, colour, pitch);
}

void CHangulFont::DrawNumberShadowed(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour,
                                     u16 shadow, i32 pitch) {
    DrawNumber(dst, x - 1, y - 1, number, cells, shadow, pitch);
    DrawNumber(dst, x + 1, y + 1, number, cells, shadow, pitch);
    DrawNumber(dst, x, y, number, cells, colour, pitch);
}
