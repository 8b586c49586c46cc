/*
 * Checks how the font composes Hangul syllables from parts, places and clips text and numbers, and
 * loads its glyph files. Artificial glyphs come first: marked ones reveal which parts a composed
 * syllable took, and solid ones turn each drawn character into a block whose columns can be
 * counted. The later tests load real font files, draw onto the same kind of 640 x 480 surface and
 * save pictures for the eye. Text in Wansung code depends on the global inverse table, so that
 * must be filled before DrawText or DrawTextOutlined meets a syllable.
 */
#include "display/font.h"

#include <gtest/gtest.h>

#include "platform/image.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/textconv.h"
#include "platform/settings.h"
#include "tests/support/support.h"

namespace {

constexpr int kW = 640, kH = 480;
// The two colours differ from each other and from the cleared surface's 0, so ink, outline and
// untouched pixels can be told apart.
constexpr u16 kInk = 0xFFFF, kEdge = 0x1234;

// A bare pixel array with no padding, so kW is also the pitch handed to the font. Assigning a new
// Surface clears it between draws.
struct Surface {
    std::vector<u16> px = std::vector<u16>(kW * kH, 0);
    u16 at(int x, int y) const { return px[y * kW + x]; }
    int Count(u16 colour) const {
        int n = 0;
        for (u16 p : px) n += p == colour;
        return n;
    }
    // Columns of row y that hold `colour`.
    std::vector<int> Columns(int y, u16 colour) const {
        std::vector<int> out;
        for (int x = 0; x < kW; ++x) {
            if (at(x, y) == colour) out.push_back(x);
        }
        return out;
    }
};

std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

// Glyphs that say what they are: an initial glyph writes its set + 1 and
// index into bytes 0 and 1, a vowel into bytes 8 and 9, a final into bytes
// 16 and 17, so a composed glyph shows which three were taken.
class IdentityFont : public ::testing::Test {
  protected:
    void SetUp() override {
        font_ = std::make_unique<CHangulFont>();
        for (int s = 0; s < 8; ++s) {
            for (int i = 0; i < 20; ++i) {
                // The set is stored plus one, so a zero byte means that the part is absent and not
                // that set 0 was used. Each kind of part has its own two bytes, so the marks do
                // not overlap when the parts are combined.
                font_->initialGlyphs[s][i][0] = static_cast<u8>(s + 1);
                font_->initialGlyphs[s][i][1] = static_cast<u8>(i);
            }
        }
        for (int s = 0; s < 4; ++s) {
            for (int i = 0; i < 22; ++i) {
                font_->vowelGlyphs[s][i][8] = static_cast<u8>(s + 1);
                font_->vowelGlyphs[s][i][9] = static_cast<u8>(i);
            }
            for (int i = 0; i < 28; ++i) {
                font_->finalGlyphs[s][i][16] = static_cast<u8>(s + 1);
                font_->finalGlyphs[s][i][17] = static_cast<u8>(i);
            }
        }
    }
    std::unique_ptr<CHangulFont> font_;
};

// A Johab code holds a top bit and three five-bit fields for initial, vowel and final. 0x946A
// splits into 5, 3 and 10, which select initial 4, vowel 1 and final 9. The choice of set depends
// on the neighbours: adding a final to 0x8861 moves its initial from set 0 to set 5 and its vowel
// from set 0 to set 2.
TEST_F(IdentityFont, ComposesFromTheSetsTheOtherPartsChoose) {
    struct Case {
        u8 c1, c2;
        int initialSet, initial, vowelSet, vowel, finalSet, final;  // set -1: part absent
        const char* what;
    } cases[] = {
        {0x88, 0x61, 0, 1, 0, 1, -1, 0, "ga: initial and vowel from set 0"},
        {0x8A, 0x81, 2, 1, 0, 14, -1, 0, "gu: initial set 2 for u, vowel set 0 after g"},
        {0x8C, 0x41, 0, 2, -1, 0, -1, 0, "kk alone: only the initial"},
        {0x88, 0x62, 5, 1, 2, 1, 0, 1, "gak: initial set 5, vowel set 2, final set 0"},
        {0x94, 0x6A, 5, 4, 3, 1, 0, 9, "dalg: vowel set 3 after d"},
        {0x8A, 0x89, 6, 1, 2, 14, 3, 8, "gul: initial set 6, final set 3 under u"},
        {0xA2, 0xA5, 7, 7, 3, 15, 1, 4, "mwon: initial set 7, final set 1"},
        {0x88, 0x20, 0, 1, -1, 0, -1, 0, "a lone initial as the typed line stores it"},
        {0x80, 0x60, -1, 0, 0, 1, -1, 0, "a lone vowel: no initial, vowel set 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        font_->ComposeGlyph(c.c1, c.c2);
        const u8* g = font_->glyphBuffer;
        // An absent part has set -1, so the expected mark is 0, and its index byte must be 0 as
        // well.
        EXPECT_EQ(g[0], c.initialSet + 1);
        EXPECT_EQ(g[1], c.initialSet < 0 ? 0 : c.initial);
        EXPECT_EQ(g[8], c.vowelSet + 1);
        EXPECT_EQ(g[9], c.vowelSet < 0 ? 0 : c.vowel);
        EXPECT_EQ(g[16], c.finalSet + 1);
        EXPECT_EQ(g[17], c.finalSet < 0 ? 0 : c.final);
    }
}

// Solid glyphs: every ASCII glyph fills its 6 x 12 cell, every Hangul part
// its 12 x 12 cell, so each drawn character shows as a block.
class BlockFont : public ::testing::Test {
  protected:
    void SetUp() override {
        font_ = std::make_unique<CHangulFont>();
        // 0xFC sets the upper six bits of a row; bit 7 is the leftmost pixel, so this fills the
        // narrow cell.
        std::memset(font_->asciiGlyphs, 0xFC, sizeof font_->asciiGlyphs);
        for (int s = 0; s < 8; ++s) {
            for (int i = 0; i < 20; ++i) Solid(font_->initialGlyphs[s][i]);
        }
        for (int s = 0; s < 4; ++s) {
            for (int i = 0; i < 22; ++i) Solid(font_->vowelGlyphs[s][i]);
        }
        // Digit d: only row d is set, so a drawn cell tells its digit.
        for (int d = 0; d < 10; ++d) {
            std::memset(font_->asciiGlyphs['0' + d], 0, 12);
            font_->asciiGlyphs['0' + d][d] = 0xFC;
        }
    }
    static void Solid(u8* g) {
        for (int r = 0; r < 12; ++r) {
            // A Hangul row takes two bytes, and the last four bits of the second stay clear: 8 + 4
            // = 12 pixels.
            g[2 * r] = 0xFF;
            g[2 * r + 1] = 0xF0;
        }
    }
    // The digits drawn in cells from x0 on row band y..y+9: '.' for blank.
    std::string Digits(int x0, int y, int cells) const {
        std::string s;
        for (int c = 0; c < cells; ++c) {
            char ch = '.';
            for (int d = 0; d < 10; ++d) {
                // Looking at the left column of the cell is enough, because a digit's row is inked
                // across all six pixels. Ink at y + 3 therefore reads as 3.
                if (surface_.at(x0 + c * 6, y + d) == kInk) ch = static_cast<char>('0' + d);
            }
            s += ch;
        }
        return s;
    }
    std::unique_ptr<CHangulFont> font_;
    Surface surface_;
};

TEST_F(BlockFont, LetterThenSyllableArePlacedSideBySide) {
    font_->DrawJohabText(surface_.px.data(), 10, 20, "A\x88\x61", kInk, kW);
    // The letter covers columns 10 to 15 and the syllable 16 to 27, with no space between them;
    // both fill rows 20 to 31.
    EXPECT_EQ(surface_.Columns(20, kInk), Range(10, 28));
    EXPECT_EQ(surface_.Columns(31, kInk), Range(10, 28));
    EXPECT_TRUE(surface_.Columns(19, kInk).empty());
    EXPECT_TRUE(surface_.Columns(32, kInk).empty());
}

TEST_F(BlockFont, FirstCellNeedsXOfAtLeastOne) {
    font_->DrawJohabText(surface_.px.data(), 0, 5, "AB", kInk, kW);
    // At x = 0 the first letter is not drawn but still advances the position, so B keeps its place
    // at 6.
    EXPECT_EQ(surface_.Columns(5, kInk), Range(6, 12));
    surface_ = Surface();
    font_->DrawJohabText(surface_.px.data(), 1, 5, "AB", kInk, kW);
    EXPECT_EQ(surface_.Columns(5, kInk), Range(1, 13));
}

TEST_F(BlockFont, ControlBytesLeaveAGap) {
    // The literal is split after 7F because a hex escape takes every hex digit that follows, and C
    // is one. Tab and 7F draw nothing but advance six pixels each, so B starts at 22 and C at 34.
    font_->DrawJohabText(surface_.px.data(), 10, 5,
                         "A\tB\x7F"
                         "C",
                         kInk, kW);
    std::vector<int> want = Range(10, 16);
    for (int x : Range(22, 28)) want.push_back(x);
    for (int x : Range(34, 40)) want.push_back(x);
    EXPECT_EQ(surface_.Columns(5, kInk), want);
}

TEST_F(BlockFont, GlyphsThatDoNotFitAreSkippedWhole) {
    // 628 + 12 = 640 fits; at 629 the 12-pixel extent is tested for a
    // 6-pixel glyph too, so even the narrow glyph is skipped.
    font_->DrawJohabText(surface_.px.data(), 628, 468, "\x88\x61", kInk, kW);
    EXPECT_EQ(surface_.Count(kInk), 144);
    surface_ = Surface();
    font_->DrawJohabText(surface_.px.data(), 629, 100, "A", kInk, kW);
    // 469 + 12 = 481 passes the last row, so this letter is dropped whole instead of losing its
    // bottom line.
    font_->DrawJohabText(surface_.px.data(), 100, 469, "A", kInk, kW);
    EXPECT_EQ(surface_.Count(kInk), 0);
    // A smaller clip rectangle skips what crosses it and draws what follows.
    font_->SetClipRect(0, 0, 40, 480);
    font_->DrawJohabText(surface_.px.data(), 20, 10, "ABCD", kInk, kW);
    EXPECT_EQ(surface_.Columns(10, kInk), Range(20, 32));
}

TEST_F(BlockFont, LeadByteBeforeTheTerminatorDrawsAndStops) {
    // The typed line previews a lone initial as 88 00; what lies after the
    // terminator is never read.
    const char text[] = "\x88\0A";
    // The lone lead byte takes a full 12-pixel cell. Had the A behind the terminator been read,
    // columns 22 to 27 would hold ink too.
    font_->DrawJohabText(surface_.px.data(), 10, 5, text, kInk, kW);
    EXPECT_EQ(surface_.Columns(5, kInk), Range(10, 22));
}

TEST_F(BlockFont, WansungTextIsDrawnThroughTheInverseTable) {
    // The table is indexed with the first Wansung byte on top, but its value holds the first Johab
    // byte at the bottom: 0x6188 means 88, then 61.
    g_codeTableInverse[0xB0A1] = 0x6188;  // 가 -> Johab 88 61
    font_->DrawText(surface_.px.data(), 10, 5, "x\xB0\xA1", kInk, kW);
    EXPECT_EQ(surface_.Columns(5, kInk), Range(10, 28));
    // The table is global, so the entry is taken out again before other tests run.
    g_codeTableInverse[0xB0A1] = 0;
}

TEST_F(BlockFont, OutlineStaysOnTheSurfaceAtTheEdges) {
    // Bottom-right corner: the outline's right and lower pixels would lie
    // past the row and past the surface.
    g_codeTableInverse[0xB0A1] = 0x6188;
    font_->DrawTextOutlined(surface_.px.data(), 628, 468, "\xB0\xA1", kInk, kEdge, kW);
    g_codeTableInverse[0xB0A1] = 0;
    EXPECT_EQ(surface_.Count(kInk), 144);
    EXPECT_EQ(surface_.at(627, 470), kEdge);  // left outline
    EXPECT_EQ(surface_.at(630, 467), kEdge);  // upper outline
    // Pixel 640 of row 468 is the same array element as pixel 0 of row 469, so an unchecked right
    // outline would appear here.
    EXPECT_EQ(surface_.at(0, 469), 0);        // not wrapped into the next row
    // Inside the surface every side is outlined and the ink wins.
    surface_ = Surface();
    font_->DrawTextOutlined(surface_.px.data(), 100, 100, "A", kInk, kEdge, kW);
    EXPECT_EQ(surface_.Count(kInk), 72);
    // Two sides of 12 and two of 6 make 36 pixels. The four diagonal corners are not part of the
    // outline; with them the count would be 40.
    EXPECT_EQ(surface_.Count(kEdge), 2 * 12 + 2 * 6);
}

// DrawNumber aligns to the right of a field that starts at x, DrawNumberLeft to its left. A number
// too long for the field loses its leading digits, so 1234 in 2 cells shows 34. Negative numbers
// and a field of 0 cells draw nothing. The expected text may run past the field to show that the
// cells behind it stay blank.
TEST_F(BlockFont, NumbersInCells) {
    struct Case {
        i32 number, cells;
        bool left;
        const char* shown;  // cells from x on
    } cases[] = {
        {7, 3, false, "..7."},
        {7, 3, true, "7..."},
        {42, 5, false, "...42."},
        {42, 5, true, "42...."},
        {0, 1, false, "0."},
        {0, 4, false, "...0."},
        {105, 3, false, "105."},
        {2147483647, 10, false, "2147483647"},
        {1234, 2, false, "34.."},
        {42, 12, false, "..........42"},
        {-5, 3, false, "...."},
        {42, 0, false, ".."},
        {2147483647, 12, true, "2147483647.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " in " + std::to_string(c.cells));
        surface_ = Surface();
        if (c.left) {
            font_->DrawNumberLeft(surface_.px.data(), 10, 50, c.number, c.cells, kInk, kW);
        } else {
            font_->DrawNumber(surface_.px.data(), 10, 50, c.number, c.cells, kInk, kW);
        }
        EXPECT_EQ(Digits(10, 50, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
}

TEST_F(BlockFont, NumbersOutsideTheScreenBandAreNotDrawn) {
    // The limit for numbers is tighter than for text: a syllable at row 468 is drawn, a number
    // there is not. Likewise x = 632 is refused although six pixels would still fit.
    font_->DrawNumber(surface_.px.data(), 10, 468, 7, 1, kInk, kW);
    font_->DrawNumber(surface_.px.data(), 10, -1, 7, 1, kInk, kW);
    font_->DrawNumber(surface_.px.data(), 632, 10, 7, 1, kInk, kW);
    EXPECT_EQ(surface_.Count(kInk), 0);
    // Digit 1 has ink only in its row 1, so the two shadow copies and the number fall on rows 50,
    // 52 and 51 and cannot hide one another.
    font_->DrawNumberShadowed(surface_.px.data(), 10, 50, 1, 1, kInk, kEdge, kW);
    EXPECT_EQ(surface_.at(9, 50), kEdge);   // row 1 of the glyph at (x - 1, y - 1)
    EXPECT_EQ(surface_.at(11, 52), kEdge);  // row 1 at (x + 1, y + 1)
    EXPECT_EQ(surface_.at(10, 51), kInk);
}

// --- the real fonts of the sample install folder ---------------------------

void SavePicture(const std::string& name, const Surface& s, int w, int h, int scale) {
    plat::Rgb8Image im{w * scale, h * scale, {}};
    im.rgb.reserve(static_cast<size_t>(im.width) * im.height * 3);
    for (int y = 0; y < h * scale; ++y) {
        for (int x = 0; x < w * scale; ++x) {
            u16 p = s.at(x / scale, y / scale);
            // Shifting five or six bits up to eight leaves the low bits zero, so full white is
            // stored as 248, 252, 248.
            im.rgb.push_back(static_cast<u8>((p >> 11) << 3));
            im.rgb.push_back(static_cast<u8>(((p >> 5) & 0x3F) << 2));
            im.rgb.push_back(static_cast<u8>((p & 0x1F) << 3));
        }
    }
    // In a helper this assertion ends only the helper; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(plat::WritePng(testsupport::OutputPath(name), im));
}

TEST(RealFonts, DrawsAReadableTestSentence) {
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    // The order matters: the settings say where the files lie, the code table is read from there,
    // and the inverse is built from the loaded table.
    ASSERT_TRUE(LoadCodeTable());
    BuildCodeTableInverse();
    auto font = std::make_unique<CHangulFont>();
    font->LoadFonts();
    Surface s;
    // A background that is not black lets the black outline and shadow below show up in the
    // picture.
    for (u16& p : s.px) p = 0x0841;  // dark grey
    const char* lines[] = {
        "다람쥐 헌 쳇바퀴에 타고파.",
        "키스의 고유조건은 입술끼리 만나야 하고 특별한 기술은 필요치 않다.",
        "닭 읽다 없다 괜찮아 뷁 뚫었다 앉아 핥아 값",
        "가나다라마바사 아자차카타파하 과궈귀긔",
        "돌 들 놀 늘 곡 국 극 개 게 계 애 에 얘 예 왜 웨",
        "Hello, 벨모라! 0123456789 [공지] ~!@#$%^&*()",
        "The quick brown fox jumps over the lazy dog.",
    };
    int y = 4;
    for (const char* line : lines) {
        font->DrawText(s.px.data(), 4, y, line, 0xFFFF, kW);
        y += 16;
    }
    font->DrawTextOutlined(s.px.data(), 4, y + 2, "테두리 글씨 Outline", 0xFFE0, 0x0000, kW);
    font->DrawNumberShadowed(s.px.data(), 200, y + 2, 12345, 6, 0x07E0, 0x0000, kW);
    SavePicture("font_sentence.png", s, 420, y + 20, 2);
    // Every line put ink down; a font that failed to load would draw nothing.
    for (int row = 0; row < 7; ++row) {
        int ink = 0;
        // Line n starts at y = 4 + 16 * n and is 12 rows high, so these windows do not overlap,
        // and the yellow and green text below them is not counted.
        for (int yy = 4 + row * 16; yy < 16 + row * 16; ++yy) ink += s.Columns(yy, 0xFFFF).size();
        EXPECT_GT(ink, 100) << "line " << row;
    }
}

TEST(RealFonts, DrawsTheSampleNotice) {
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    ASSERT_TRUE(LoadCodeTable());
    BuildCodeTableInverse();
    ASSERT_EQ(LoadNotice(), 1);
    auto font = std::make_unique<CHangulFont>();
    font->LoadFonts();
    Surface s;
    // The picture is 8 + 14 * count rows high and must fit into 480, which allows up to 33 lines:
    // 8 + 33 * 14 = 470.
    int count = g_noticeScrollRange + 20;
    for (int i = 0; i < count; ++i) {
        // A step of 14 rows gives each 12-row line one outline row above and one below, so
        // neighbouring outlines do not overlap.
        font->DrawTextOutlined(s.px.data(), 4, 4 + i * 14, g_noticeLines[i], 0xFFFF, 0x0010, kW);
    }
    SavePicture("font_notice.png", s, 340, 8 + count * 14, 2);
    EXPECT_GT(s.Count(0xFFFF), 2000);
}

TEST(RealFonts, SyllablesLookApart) {
    // Composed from 8 + 4 + 4 sets, nearly every one of the 11,172
    // syllables still gets a picture of its own, and none is blank.
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    auto font = std::make_unique<CHangulFont>();
    font->LoadFonts();
    // The vowel codes have gaps: 8, 9, 16, 17, 24 and 25 are unused, so a table maps the running
    // index to the code.
    static const unsigned vowel[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                       18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    std::set<std::string> pictures;
    for (unsigned l = 0; l < 19; ++l) {
        for (unsigned v = 0; v < 21; ++v) {
            for (unsigned t = 0; t < 28; ++t) {
                // Final code 1 means no final and code 18 is unused, so indices from 17 on move up
                // by one more. With l = 0, v = 0 and t = 1 the whole code is 0x8862.
                unsigned f = t == 0 ? 1 : (t <= 16 ? t + 1 : t + 2);
                unsigned code = 0x8000 | (l + 2) << 10 | vowel[v] << 5 | f;
                font->ComposeGlyph(static_cast<u8>(code >> 8), static_cast<u8>(code & 0xFF));
                // The length is given because glyph bytes may be zero, and a string built without
                // it would stop at the first one.
                std::string pic(reinterpret_cast<const char*>(font->glyphBuffer), 24);
                ASSERT_NE(pic, std::string(24, '\0')) << std::hex << code;
                pictures.insert(pic);
            }
        }
    }
    // 19 * 21 * 28 syllables make 11,172, and the integer limit is 11,060, so up to 111 may share
    // a picture with another.
    EXPECT_GT(pictures.size(), 11172u * 99 / 100);
}

TEST(FontFiles, MissingOrShortFilesLeaveGlyphsEmpty) {
    std::string dir = testsupport::TempDir();
    ASSERT_TRUE(plat::SettingsWriteFile(dir + "/velmora.reg", {{"Path", dir}}));
    testsupport::UseSettingsOf(dir);
    auto font = std::make_unique<CHangulFont>();
    // The pattern makes the next check meaningful: the zero found there must come from LoadFonts
    // clearing old glyphs even when it has no file to read.
    std::memset(font->asciiGlyphs, 0x55, sizeof font->asciiGlyphs);
    font->LoadFonts();  // neither file exists
    EXPECT_EQ(font->asciiGlyphs['A'][0], 0);
    // han12.lff of 25 bytes: the first initial glyph and one byte more.
    std::string han(25, '\0');
    han[0] = 0x11;
    han[24] = 0x22;
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/han12.lff", han));
    // 66 glyphs of 12 bytes cover the codes 0 to 65. 'A' is 65 and so the last one complete, while
    // 'B' gets nothing.
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/eng12.lff", std::string(12 * 66, '\x7C')));
    font->LoadFonts();
    EXPECT_EQ(font->initialGlyphs[0][0][0], 0x11);
    EXPECT_EQ(font->initialGlyphs[0][1][0], 0x22);
    EXPECT_EQ(font->initialGlyphs[0][1][1], 0);
    EXPECT_EQ(font->finalGlyphs[3][27][23], 0);
    EXPECT_EQ(font->asciiGlyphs['A'][11], 0x7C);
    EXPECT_EQ(font->asciiGlyphs['B'][0], 0);
}

}  // namespace
