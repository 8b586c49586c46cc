#include "core/textconv.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/settings.h"
#include "tests/support/support.h"

namespace {

// The typed line's Johab code of a Unicode syllable: absent final 0, the
// code high byte first.
std::string TypedJohab(unsigned u) {
    // Unicode orders syllables by initial, vowel and final, with 21 * 28 = 588 per initial. U+D7A3
    // gives s = 11171, so l = 18, v = 20 and t = 27.
    unsigned s = u - 0xAC00, l = s / 588, v = s % 588 / 28, t = s % 28;
    static const unsigned vowel[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                       18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    // Finals skip code 18: t = 16 gives 17, and t = 17 gives 19.
    unsigned f = t == 0 ? 0 : (t <= 16 ? t + 1 : t + 2);
    // Bit 15 is set, then come five bits each for initial, vowel and final. U+AC00 gives 0x8000 |
    // 2 << 10 | 3 << 5 = 0x8860.
    unsigned code = 0x8000 | (l + 2) << 10 | vowel[v] << 5 | f;
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Takes a code point, not UTF-8, and writes it as UTF-32LE. Only the low 16 bits are kept, enough
// for the Hangul syllables. A failed conversion gives an empty string, which the caller's size
// check catches.
std::string Utf8ToCp949Pair(unsigned u, iconv_t cd) {
    char in[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), 0, 0};
    char out[8];
    char* src = in;
    char* dst = out;
    size_t srcLeft = 4, dstLeft = sizeof out;
    // Resets the shared descriptor, so that a failure on one character cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return "";
    return std::string(out, dst - out);
}

// The sample install folder's code table, loaded once per test.
class KitCodeTable : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseSettingsOf(testsupport::DatakitFolder());
        ASSERT_TRUE(LoadCodeTable());
        BuildCodeTableInverse();
    }
    static std::string ToJohab(const std::string& w) {
        std::string out(w.size(), '\0');
        EXPECT_EQ(WansungToJohab(w.c_str(), out.data()), static_cast<int>(w.size()));
        return out;
    }
    static std::string ToWansung(const std::string& j) {
        std::string out(j.size(), '\0');
        EXPECT_EQ(JohabToWansung(j.c_str(), out.data()), static_cast<int>(j.size()));
        return out;
    }
};

TEST_F(KitCodeTable, EveryEntryRoundTrips) {
    int mapped = 0;
    for (int x = 0; x < kCodeTableEntries; ++x) {
        u16 w = g_codeTable[x];
        if (w == 0) continue;
        ++mapped;
        ASSERT_GE(w >> 8, 0x81) << x;
        u16 back = g_codeTableInverse[w];
        // Compares the characters, not back with x: if several indices hold the same w, the
        // inverse can name just one of them.
        ASSERT_EQ(g_codeTable[back], w) << std::hex << x;
        // As text: Wansung -> Johab -> Wansung gives the character again.
        std::string wansung{static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
        ASSERT_EQ(ToWansung(ToJohab(wansung)), wansung) << std::hex << w;
    }
    // 11,172 syllables, the jamo, the symbols and the Hanja of KS X 1001.
    EXPECT_GT(mapped, 11172 + 4888);
}

TEST_F(KitCodeTable, SyllablesTakeTheTypedLinesForm) {
    iconv_t cd = iconv_open("CP949", "UTF-32LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (unsigned u = 0xAC00; u <= 0xD7A3; ++u) {
        std::string w = Utf8ToCp949Pair(u, cd);
        ASSERT_EQ(w.size(), 2u) << std::hex << u;
        ASSERT_EQ(ToJohab(w), TypedJohab(u)) << std::hex << u;
        ASSERT_EQ(ToWansung(TypedJohab(u)), w) << std::hex << u;
    }
    iconv_close(cd);
    // Lone jamo as the typed line commits them.
    EXPECT_EQ(ToJohab("\xA4\xA1"), "\x88\x20");  // initial alone
    EXPECT_EQ(ToJohab("\xA4\xBF"), "\x80\x60");  // vowel alone
    EXPECT_EQ(ToWansung("\x88\x20"), "\xA4\xA1");
}

TEST_F(KitCodeTable, MixedTextKeepsPositions) {
    // "A가": 'A' at 0, the Johab pair at 1 and 2.
    char dst[8];
    std::memset(dst, 0, sizeof dst);
    EXPECT_EQ(WansungToJohab("A\xB0\xA1", dst), 3);
    EXPECT_EQ(std::string(dst), "A\x88\x60");
    // A byte below 0x20 leaves what the destination held.
    std::memset(dst, '#', sizeof dst);
    // The skipped byte still counts: the result is 3 and 'b' lands at index 2, with the old '#'
    // between.
    EXPECT_EQ(WansungToJohab("a\rb", dst), 3);
    EXPECT_EQ(std::string(dst, 3), "a#b");
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(JohabToWansung("\x88\x60\tz", dst), 4);
    EXPECT_EQ(std::string(dst, 4), "\xB0\xA1#z");
}

// One buffer can be both source and destination because a pair replaces a pair at the same
// position, so no unread byte is overwritten.
TEST_F(KitCodeTable, ConvertsInPlace) {
    char text[] = "x\xB1\xE6\xB5\xBF";  // x김동
    WansungToJohab(text, text);
    JohabToWansung(text, text);
    EXPECT_STREQ(text, "x\xB1\xE6\xB5\xBF");
}

TEST(CodeTable, TrailingLeadByteWritesNothingPastTheLength) {
    // Wansung "A" + a lone lead byte: dst has room for 2 bytes only.
    char buf[4] = {'?', '?', 'G', 'G'};
    // The lone lead byte is counted but its place keeps '?'. The G bytes show that neither a
    // second half nor a terminator is written.
    EXPECT_EQ(WansungToJohab("A\xB0", buf), 2);
    EXPECT_EQ(std::string(buf, 4), "A?GG");
    char buf2[4] = {'?', '?', 'G', 'G'};
    EXPECT_EQ(JohabToWansung("A\x88", buf2), 2);
    EXPECT_EQ(std::string(buf2, 4), "A?GG");
}

TEST(CodeTable, PairFFFFStaysInsideTheTable) {
    // FF FF indexes entry 0xFFFF, one past the file's 65,535 entries.
    g_codeTable[kCodeTableEntries - 1] = 0x4142;
    char out[3] = {'?', '?', 0};
    // The last real entry holds 0x4142, so a lookup that fell back to it would give 'A' and 'B'
    // instead of two zeros.
    EXPECT_EQ(JohabToWansung("\xFF\xFF", out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    g_codeTable[kCodeTableEntries - 1] = 0;
}

TEST(Cp949Cut, NeverEndsInsideACharacter) {
    // 가 is B0 A1; the second byte of a character may itself be 0x80 or more.
    struct Case {
        const char* text;
        size_t limit;
        size_t cut;
    } cases[] = {
        {"abcdef", 4, 4},                    // plain bytes: cut at the limit
        {"ab\xB0\xA1", 60, 4},               // within the limit: whole
        {"ab\xB0\xA1xy", 3, 2},              // the character would pass the limit
        {"ab\xB0\xA1xy", 4, 4},              // it ends on the limit
        {"a\xB0\xA1", 2, 1},                 // half a character is not taken
        {"\xB0\xA1\xB0\xA1\xB0\xA1", 5, 4},  // trail bytes from 0x80 up lead nothing
        {"\xB0\xB0\xB0\xB0", 3, 2},          // not even when they equal a lead
        {"ab\xB0", 4, 3},                    // a lone last lead with room for its pair
        {"ab\xB0", 3, 2},                    // ... and without it
        {"abc", 0, 0},
        {"", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Cp949CutLength(c.text, std::strlen(c.text), c.limit), c.cut) << c.limit;
    }
}

TEST(CodeTable, MissingOrShortFileLeavesZeros) {
    std::string dir = testsupport::TempDir();
    ASSERT_TRUE(plat::SettingsWriteFile(dir + "/velmora.reg", {{"Path", dir}}));
    testsupport::UseSettingsOf(dir);
    g_codeTable[5] = 7;
    EXPECT_FALSE(LoadCodeTable());
    EXPECT_EQ(g_codeTable[5], 0);
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/jotowan.dat", std::string("\x01\x02\x03", 3)));
    EXPECT_FALSE(LoadCodeTable());
    // Three bytes are one little-endian entry, 01 02 = 0x0201, and half of another. The half is
    // dropped, so entry 1 is 0 and not 3.
    EXPECT_EQ(g_codeTable[0], 0x0201);
    EXPECT_EQ(g_codeTable[1], 0);
}

// --- notice.txt and mun.txt ----------------------------------------------

class TextFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::TempDir();
        ASSERT_TRUE(plat::SettingsWriteFile(dir_ + "/velmora.reg", {{"Path", dir_}}));
        testsupport::UseSettingsOf(dir_);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testsupport::WriteBytes(dir_ + "/" + name, text));
    }
    static std::string Lines(int n, const std::string& stem) {
        std::string s;
        for (int i = 0; i < n; ++i) s += stem + std::to_string(i) + "\r\n";
        return s;
    }
    std::string dir_;
};

TEST_F(TextFiles, NoticeScrollRangeAndStep) {
    struct Case {
        int lines;
        bool closed;
        i32 range, step;
    } cases[] = {
        {25, true, 5, 60},    {20, true, 0, 0},   {21, true, 1, 300},
        {0, true, 0, 0},      {25, false, 5, 60},  // the end of the file ends it too
        {400, false, 280, 1},                      // at most 300 lines
    };
    // The range is the number of lines beyond 20 and the step is 300 / range: 25 lines give 5 and
    // 60, while 400 are cut to 300 and give 280 and 1. Without a range the step is 0. The closing
    // 9 is not counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Write("notice.txt", Lines(c.lines, "line ") + (c.closed ? "9\r\nafter\r\n" : ""));
        EXPECT_EQ(LoadNotice(), 1);
        EXPECT_EQ(g_noticeScrollRange, c.range);
        EXPECT_EQ(g_noticeScrollStep, c.step);
    }
}

TEST_F(TextFiles, NoticeLinesAndWidest) {
    Write("notice.txt", "\xB0\xF8\xC1\xF6 short\r\n" + std::string(150, 'w') + "\r\nend\r\n9\r\n");
    ASSERT_EQ(LoadNotice(), 1);
    EXPECT_STREQ(g_noticeLines[0], "\xB0\xF8\xC1\xF6 short\r\n");
    // A long line is cut at 98 bytes and goes on in the next one.
    EXPECT_EQ(std::strlen(g_noticeLines[1]), 98u);
    // The width comes from the stored pieces, not the 150 characters of the file's line.
    EXPECT_EQ(g_noticeWidest, 98);
    EXPECT_STREQ(g_noticeLines[2], (std::string(52, 'w') + "\r\n").c_str());
}

TEST_F(TextFiles, MissingNotice) {
    EXPECT_EQ(LoadNotice(), 0);
}

TEST_F(TextFiles, GuildNames) {
    Write("mun.txt", "none\r\n\xBA\xD3\xC0\xBA\xB4\xDE\r\nwind\r\n9\r\nnot read\r\n");
    LoadGuildNames();
    // Unlike in notice.txt, the closing 9 is stored and counted, so three names give 4.
    EXPECT_EQ(g_guildNameCount, 4);
    EXPECT_STREQ(g_guildNames[0], "none");
    EXPECT_STREQ(g_guildNames[1], "\xBA\xD3\xC0\xBA\xB4\xDE");  // 붉은달, no line end
    EXPECT_STREQ(g_guildNames[2], "wind");
    EXPECT_STREQ(g_guildNames[3], "9");
}

TEST_F(TextFiles, GuildNamesBoundedAndTerminated) {
    // An over-long name is cut to 18 bytes and its rest dropped, so the next
    // line keeps its guild number.
    Write("mun.txt", "a\r\n" + std::string(40, 'x') + "\r\nthird\nlast");
    LoadGuildNames();
    EXPECT_EQ(g_guildNameCount, 4);
    EXPECT_EQ(std::string(g_guildNames[1]), std::string(18, 'x'));
    EXPECT_STREQ(g_guildNames[2], "third");
    EXPECT_STREQ(g_guildNames[3], "last");

    Write("mun.txt", Lines(700, "g"));
    LoadGuildNames();
    EXPECT_EQ(g_guildNameCount, kGuildNameLines);
    EXPECT_STREQ(g_guildNames[659], "g659");

    ASSERT_EQ(std::remove((dir_ + "/mun.txt").c_str()), 0);
    // With the file gone the count must drop to 0, or names from the previous load would still be
    // in range.
    LoadGuildNames();
    EXPECT_EQ(g_guildNameCount, 0);
}

TEST(KitTextFiles, SampleNoticeAndGuilds) {
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    ASSERT_EQ(LoadNotice(), 1);
    EXPECT_GT(g_noticeScrollRange, 0);
    LoadGuildNames();
    EXPECT_GE(g_guildNameCount, 4);
    EXPECT_EQ(g_guildNames[g_guildNameCount - 1][0], '9');
    EXPECT_STREQ(g_guildNames[1], "붉은달");
}

}  // namespace
