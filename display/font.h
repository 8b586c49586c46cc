// The bitmap fonts and every text drawer. Hangul syllables are composed at
// draw time from initial, vowel and final glyph sets (han12.lff); single
// bytes are 6-pixel glyphs (eng12.lff).
//
// Drawers take the destination pixels first and the pitch in pixels last;
// coordinates are signed screen pixels, colours pixel values of the run's
// format. A glyph that does not lie wholly inside the clip rectangle is
// skipped.
#pragma once
#include "core/textconv.h"
#include "platform/types.h"

// The composition table: 5-bit jamo codes to glyph indexes, and the glyph set
// each part takes from the others.
extern const u8 g_johabLayout[212];

constexpr int kHanFontBytes = 3840 + 2112 + 2688;
constexpr int kEngFontBytes = 3072;

class CHangulFont {
  public:
    CHangulFont();
    virtual ~CHangulFont();
    CHangulFont(const CHangulFont&) = delete;
    CHangulFont& operator=(const CHangulFont&) = delete;

    // Reads han12.lff and eng12.lff from the install folder. A missing or
    // short file leaves the glyphs it does not hold empty.
    void LoadFonts();
    void SetClipRect(i32 minX, i32 minY, i32 maxX, i32 maxY);

    void DrawJohabText(u16* dst, i32 x, i32 y, const char* text, u16 colour, i32 pitch);
    void DrawText(u16* dst, i32 x, i32 y, const char* text, u16 colour, i32 pitch);
    void DrawTextOutlined(u16* dst, i32 x, i32 y, const char* text, u16 colour, u16 outline,
                          i32 pitch);
    // A number right-aligned in `cells` cells of 6 pixels, leading zeros
    // blank. Negative numbers draw nothing; a number with more digits than
    // cells shows its last `cells` digits.
    void DrawNumber(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour, i32 pitch);
    void DrawNumberLeft(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour, i32 pitch);
    void DrawNumberShadowed(u16* dst, i32 x, i32 y, i32 number, i32 cells, u16 colour, u16 shadow,
                            i32 pitch);

    // bits: 12 rows, 1 byte per row for width 6, 2 for width 12, leftmost
    // pixel in the top bit.
    void DrawGlyph(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour, i32 pitch);
    void DrawGlyphOutlined(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour,
                           u16 outline, i32 pitch);
    void DrawGlyphUnclipped(u16* dst, i32 x, i32 y, const u8* bits, i32 width, u16 colour,
                            i32 pitch);
    // Composes the Johab character c1 c2 into glyphBuffer.
    void ComposeGlyph(u8 c1, u8 c2);

    u8 initialGlyphs[8][20][24];
    u8 vowelGlyphs[4][22][24];
    u8 finalGlyphs[4][28][24];
    u8 asciiGlyphs[256][12];
    u8 glyphBuffer[32];
    u8 asciiBuffer[16];
    // The program's code tables (core/textconv.h), reached through the font.
    u16 (&codeTable)[kCodeTableEntries + 1];
    u16 (&codeTableInverse)[65536];
    i32 clipMinX = 0;
    i32 clipMinY = 0;
    i32 clipMaxX = 640;
    i32 clipMaxY = 480;

  private:
    enum class Source { Johab, Wansung };
    void Walk(u16* dst, i32 x, i32 y, const char* text, Source source, bool outlined, u16 colour,
              u16 outline, i32 pitch);
    void Number(u16* dst, i32 x, i32 y, i32 number, i32 cells, bool left, u16 colour, i32 pitch);
    bool Fits(i32 x, i32 y) const;
};
