/*
 * Types slash commands into a buffer as a player would, runs ParseSlashCommand on them and
 * compares the message that comes out byte for byte with the expected one. Lines and names are
 * written in Wansung; the typed line is turned into Johab first, so the code table has to be
 * loaded before anything is parsed. Messages land in g_sent through the send hook, and tests that
 * parse several lines clear it in between. The parser looks names up in the global character and
 * guild tables, which the fixture resets and each test fills. A result of 1 means the command was
 * carried out, 0 that the line goes on as text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/game_socket.h"
#include "net/slash.h"
#include "tests/support/support.h"
#include "world/map.h"

namespace {

using Bytes = std::vector<u8>;
std::vector<Bytes> g_sent;

// Copies the bytes, so a message can be compared after the call that sent it has returned. Each
// call adds one entry, which makes g_sent.size() the number of messages sent.
void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}

// Builds the ten bytes of a command, both arguments low byte first: 501 is 0x01F5, so Command(7,
// 4, 501) carries F5 01 and then 00 00 for the default b.
Bytes Command(u8 group, u8 code, u16 a, u16 b = 0) {
    return {group,
            0xFE,
            code,
            0,
            0xFE,
            static_cast<u8>(a),
            static_cast<u8>(a >> 8),
            static_cast<u8>(b),
            static_cast<u8>(b >> 8),
            0xFE};
}

constexpr u16 kMe = 7;

class SlashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseSettingsOf(testsupport::DatakitFolder());
        ASSERT_TRUE(LoadCodeTable());
        // The inverse is built from the table just loaded, so the order of these two calls
        // matters.
        BuildCodeTableInverse();
        g_sent.clear();
        net::SetSendHook(Capture);
        // The tables are emptied before the own character is entered at the end, or its name would
        // be wiped again.
        ResetRecordTables();
        ClearPlayerBlock();
        ASSERT_TRUE(g_map.Resize(300));
        g_lightMode = 0;
        g_map.lightsOn = 0;
        g_myCharIndex = kMe;
        // The name search stops at this index. Character() does not raise it, so a test that
        // enters someone above 100 has to set it if that name is to be found.
        g_highestCharIndex = 100;
        Character(kMe, "나자신");
    }
    void TearDown() override { net::SetSendHook(nullptr); }

    static void Character(u16 index, const char* wansung) {
        // Copies at most one byte less than the field holds; the last byte stays 0 from the reset
        // and ends a name that fills the rest. The name is kept in Wansung, unlike the typed line.
        std::strncpy(g_characters[index].name, wansung, sizeof g_characters[index].name - 1);
        g_characters[index].present = 1;
    }
    static void Guild(int g, const char* wansungLine) {
        std::strncpy(g_guildNames[g], wansungLine, sizeof g_guildNames[g] - 1);
        // The count is one past the highest guild entered, so Guild(3, ...) alone makes it 4;
        // entering a lower one later leaves it as it is.
        if (g >= g_guildNameCount) g_guildNameCount = static_cast<u16>(g + 1);
    }
    static std::string Johab(const std::string& wansung) {
        // Both codes take the same number of bytes, so the result can be sized beforehand.
        std::string out(wansung.size(), '\0');
        WansungToJohab(wansung.c_str(), out.data());
        return out;
    }
    // Types the Wansung line (as Johab) and offers it; the line as it is
    // afterwards is kept in line_.
    int Parse(const std::string& wansung) {
        // Clears what a longer line before this one left behind the new text.
        std::memset(text_, 0, sizeof text_);
        const std::string j = Johab(wansung);
        std::memcpy(text_, j.data(), j.size());
        length_ = static_cast<i32>(j.size());
        const int r = ParseSlashCommand(text_, &length_, sizeof text_);
        // Cut by the length the parser leaves, not at the first 0, because a rewritten line counts
        // its terminating 0.
        line_ = std::string(text_, static_cast<size_t>(length_));
        return r;
    }
    char text_[512];
    i32 length_ = 0;
    std::string line_;
};

// Commands that need nothing but their word, and lines that are chat.
TEST_F(SlashTest, WordsWithoutArgumentsAndLinesThatAreChat) {
    struct Case {
        const char* line;
        int result;
        Bytes sent;  // empty: nothing
    } cases[] = {
        {"/전체유저", 1, Command(7, 0, 0)},
        {"/접속금지", 1, Command(7, 1, 0)},
        {"/접속해제 anything", 1, Command(7, 2, 0)},
        {"/설정리로드", 1, Command(7, 3, 0)},
        {"/광녀모드", 1, Command(7, 44, 0)},
        {"/서버루핑", 1, Command(7, 55, 0)},
        {"/", 0, {}},
        {"/ ", 0, {}},
        {"/ 전체유저", 0, {}},
        {"/전체유저들", 0, {}},  // a longer word is another word
        {"/전체", 0, {}},
        {"/hello there", 0, {}},
        {"전체유저", 0, {}},  // no slash
    };
    for (const Case& c : cases) {
        g_sent.clear();
        EXPECT_EQ(Parse(c.line), c.result) << c.line;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line;
            EXPECT_EQ(line_, Johab(c.line)) << "the line stays as typed: " << c.line;
        } else {
            // An assertion that stops the test, since g_sent[0] must not be read when nothing was
            // sent.
            ASSERT_EQ(g_sent.size(), 1u) << c.line;
            EXPECT_EQ(g_sent[0], c.sent) << c.line;
        }
    }
}

// The user limit has to lie above 500 and below 2000 and may have four characters at most, so
// 01999 is refused although its value would do. A move takes two numbers parted by a comma or a
// blank, each below the map's 300 cells; text after the second number is ignored.
TEST_F(SlashTest, NumbersAndTheirLimits) {
    struct Case {
        const char* line;
        Bytes sent;
    } cases[] = {
        {"/최대유저 500", {}},
        {"/최대유저 501", Command(7, 4, 501)},
        {"/최대유저 1999", Command(7, 4, 1999)},
        {"/최대유저 2000", {}},
        {"/최대유저 01999", {}},  // five characters
        {"/최대유저 12345", {}},
        {"/최대유저", {}},
        {"/최대유저 ", {}},
        {"/최대유저 abc", {}},
        {"/이동 10,20", Command(7, 5, 10, 20)},
        {"/이동 10 20", Command(7, 5, 10, 20)},
        {"/이동 10,20 more", Command(7, 5, 10, 20)},
        {"/이동 299,299", Command(7, 5, 299, 299)},
        {"/이동 300,1", {}},  // the map is 300 cells wide
        {"/이동 1,300", {}},
        {"/이동 10", {}},
        {"/이동 10,", {}},
        {"/이동 10 ", {}},
        {"/이동", {}},
        {"/이동 12345,1", {}},
        {"/이동 1,12345", {}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        EXPECT_EQ(Parse(c.line), c.sent.empty() ? 0 : 1) << c.line;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line;
        } else {
            ASSERT_EQ(g_sent.size(), 1u) << c.line;
            EXPECT_EQ(g_sent[0], c.sent) << c.line;
        }
    }
}

TEST_F(SlashTest, CharacterNamesForTheGuildMasterAndTheSummons) {
    Character(40, "홍길동");
    Character(41, "김");
    Character(60, "홍길동");   // the same name later: the first wins
    Character(150, "이순신");  // above the highest index named so far
    Character(42, "유령");
    // Takes back the mark Character() has set but leaves the name, so the refusal rests on the
    // mark alone.
    g_characters[42].present = 0;
    g_characters[kMe].guildRank = 255;
    struct Case {
        const char* line;
        Bytes sent;
    } cases[] = {
        {"/문원허가 홍길동", Command(6, 1, 40)},
        {"/문원탈퇴 홍길동", Command(6, 2, 40)},
        {"/호출 홍길동", Command(7, 6, 40)},
        {"/문원허가 김", {}},  // a two-byte name, even though present
        {"/호출 김", {}},
        {"/문원허가 이순신", {}},
        {"/문원허가 유령", {}},  // not present
        {"/문원허가 없는사람", {}},
        {"/문원허가", {}},
        {"/문원허가 ", {}},
        {"/호출 가나다라마바사", {}},  // 14 bytes
    };
    for (const Case& c : cases) {
        g_sent.clear();
        EXPECT_EQ(Parse(c.line), c.sent.empty() ? 0 : 1) << c.line;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line;
        } else {
            ASSERT_EQ(g_sent.size(), 1u) << c.line;
            EXPECT_EQ(g_sent[0], c.sent) << c.line;
        }
    }
    // Only the guild's master admits and expels; anyone may summon.
    g_characters[kMe].guildRank = 3;
    g_sent.clear();
    EXPECT_EQ(Parse("/문원허가 홍길동"), 0);
    EXPECT_EQ(Parse("/문원탈퇴 홍길동"), 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Parse("/호출 홍길동"), 1);
    // A name of lone consonants: each code's second byte is 0x20, which is no
    // blank inside a code.
    Character(43, "ㄱㄴㄷ");
    // Makes sure the case tests what it is meant to: if the table gave another second byte, a
    // parser that cut the name at the first 0x20 would pass as well.
    ASSERT_EQ(Johab("ㄱ")[1], ' ');
    g_sent.clear();
    EXPECT_EQ(Parse("/호출 ㄱㄴㄷ"), 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Command(7, 6, 43));
}

TEST_F(SlashTest, TheNameSearchReachesTheHighestIndexAndNoFurther) {
    // Highest index 100: a character there is found; one at 101 is not,
    // until the highest index rises to it; a highest index past the table
    // is held at its last record.
    g_characters[kMe].guildRank = 255;
    Character(100, "끝사람");
    Character(101, "넘은이");
    Character(1999, "마지막");
    struct Case {
        i32 highest;
        const char* line;
        Bytes sent;
    } cases[] = {
        {100, "/문원허가 끝사람", Command(6, 1, 100)},
        {100, "/문원탈퇴 끝사람", Command(6, 2, 100)},
        {100, "/호출 끝사람", Command(7, 6, 100)},
        {100, "/문원허가 넘은이", {}},
        {100, "/호출 넘은이", {}},
        {101, "/문원탈퇴 넘은이", Command(6, 2, 101)},
        {101, "/호출 넘은이", Command(7, 6, 101)},
        {1998, "/호출 마지막", {}},
        {1999, "/호출 마지막", Command(7, 6, 1999)},
        {5000, "/문원허가 마지막", Command(6, 1, 1999)},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        // Set for each case, as it alone decides how far the search goes: 1998 misses the name at
        // 1999, while 5000 finds it without the search leaving the table.
        g_highestCharIndex = c.highest;
        EXPECT_EQ(Parse(c.line), c.sent.empty() ? 0 : 1) << c.line << " " << c.highest;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line << " " << c.highest;
        } else {
            ASSERT_EQ(g_sent.size(), 1u) << c.line << " " << c.highest;
            EXPECT_EQ(g_sent[0], c.sent) << c.line << " " << c.highest;
        }
    }
}

TEST_F(SlashTest, GuildNamesToJoinAndLeave) {
    // The line end must not spoil the match: the typed name has none and still finds guild 0.
    Guild(0, "청룡문\r\n");  // as a line of mun.txt might still carry
    Guild(1, "백호문");
    Guild(2, "백호문");
    Guild(3, "현무");
    struct Case {
        i32 guild;
        u16 rank;
        const char* line;
        Bytes sent;
    } cases[] = {
        {0, 0, "/존명 청룡문", Command(6, 3, 0)},
        {0, 0, "/존명 백호문", Command(6, 3, 1)},
        {0, 0, "/존명 현무", Command(6, 3, 3)},
        {0, 0, "/존명 주작문", {}},
        {0, 0, "/존명 없", {}},  // too short
        {0, 0, "/존명", {}},
        {5, 0, "/존명 청룡문", {}},  // already in a guild
        {5, 0, "/탈퇴 백호문", Command(6, 4, 1)},
        {5, 255, "/탈퇴 백호문", {}},  // the master cannot leave
        {0, 0, "/탈퇴 백호문", {}},    // not in a guild
    };
    for (const Case& c : cases) {
        g_sent.clear();
        // Here 0 means in no guild, while in the message 0 is the first guild name; joining that
        // one therefore sends Command(6, 3, 0).
        g_characters[kMe].guild = c.guild;
        g_characters[kMe].guildRank = c.rank;
        EXPECT_EQ(Parse(c.line), c.sent.empty() ? 0 : 1) << c.line;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line;
        } else {
            ASSERT_EQ(g_sent.size(), 1u) << c.line;
            EXPECT_EQ(g_sent[0], c.sent) << c.line;
        }
    }
    // Guilds past the count are not searched.
    g_characters[kMe].guild = 0;
    // The names at 1 and 2 are still in the table; the lowered count alone hides them.
    g_guildNameCount = 1;
    g_sent.clear();
    EXPECT_EQ(Parse("/존명 백호문"), 0);
}

TEST_F(SlashTest, GuildAndNameCommandsNeedAnOwnCharacter) {
    Guild(0, "청룡문");
    Character(40, "홍길동");
    // 0 stands for no character, and 2000 is one past the last record, 1999. Both must be turned
    // away before the own guild or rank is looked up.
    for (u16 me : {u16{0}, u16{2000}}) {
        g_myCharIndex = me;
        g_sent.clear();
        EXPECT_EQ(Parse("/존명 청룡문"), 0) << me;
        EXPECT_EQ(Parse("/문원허가 홍길동"), 0) << me;
        EXPECT_TRUE(g_sent.empty()) << me;
    }
}

TEST_F(SlashTest, TheNoticeRewritesTheLine) {
    EXPECT_EQ(Parse("/공지 오늘 밤 점검"), 0);
    const std::string want = "/MC SA " + Johab("오늘 밤 점검");
    EXPECT_EQ(length_, static_cast<i32>(want.size()) + 1);  // the terminating 0 counts
    EXPECT_EQ(std::string(text_, want.size()), want);
    for (size_t i = want.size(); i < sizeof text_; ++i) ASSERT_EQ(text_[i], 0) << i;
    EXPECT_TRUE(g_sent.empty());

    // Without a text there is nothing to announce: the line stays as typed.
    for (const char* line : {"/공지", "/공지 "}) {
        EXPECT_EQ(Parse(line), 0) << line;
        EXPECT_EQ(line_, Johab(line)) << line;
    }
    // A text that would not fit the buffer once rewritten stays as typed.
    std::memset(text_, 0, sizeof text_);
    const std::string head = Johab("/공지 ");
    std::string full = head + std::string(20 - head.size(), 'x');
    std::memcpy(text_, full.data(), full.size());
    length_ = static_cast<i32>(full.size());
    // The head is 6 bytes and the text 14. Rewritten, the line would be 7 + 14 = 21 bytes and its
    // terminating 0 makes 22, one more than the 21 allowed here.
    EXPECT_EQ(ParseSlashCommand(text_, &length_, 21), 0);
    EXPECT_EQ(length_, 20);
    EXPECT_EQ(std::string(text_, 20), full);
}

TEST_F(SlashTest, TheHiddenWordTogglesTheLightModeLocally) {
    // Two bytes for each of the two syllables and three signs make 7; in UTF-8 the word would have
    // 9, so this checks the encoding of the literals.
    ASSERT_EQ(std::strlen("두둥**^"), 7u);
    EXPECT_EQ(Parse("/두둥**^"), 1);
    // Both flags start at 0 from SetUp and change together; the second call brings them back.
    EXPECT_EQ(g_lightMode, 1);
    EXPECT_EQ(g_map.lightsOn, 1);
    EXPECT_EQ(Parse("/두둥**^"), 1);
    EXPECT_EQ(g_lightMode, 0);
    EXPECT_EQ(g_map.lightsOn, 0);
    EXPECT_TRUE(g_sent.empty());
}

}  // namespace
