// Records of chat, whispers, the announcement, NPC speech, the keep-alive,
// light mode and the guild events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "tests/net/record_scene.h"
#include "world/map.h"

using namespace scene;

namespace {

// Feeds built records for chat, whispers, NPC speech, guild events and the like through Apply and
// checks the globals they leave behind. The fixture names two speakers over the reset tables, the
// own character 1 in ASCII and character 7 in Wansung, so each test can state the encoding in
// which a line must appear. New lines enter at index 4 of the chat and whisper buffers. Most loops
// over cases call SetUp again for each one, so a record that did nothing cannot pass on values
// left by the case before.
class Chat : public RecordTest {
  protected:
    // The base reset has to run first, or it would clear the names written here.
    void SetUp() override {
        RecordTest::SetUp();
        std::strcpy(g_characters[1].name, "Me");
        std::strcpy(g_characters[7].name, Wansung(u8"보라").c_str());
        g_characters[7].active = 1;
    }
};

// The kind follows from the speaker and a leading "!". The shout mark wins over the own index and
// is dropped from the line: "!" from character 1 gives "[Me] " with kChatShout.
TEST_F(Chat, PublicChatAndShouts) {
    struct Case {
        int index;
        std::string text;
        std::string shown;
        u8 kind;
    };
    // The name table holds Wansung but the chat window shows Johab, so the expected name is
    // converted. Typed text is Johab already and passes through unchanged.
    const std::string bora = "[" + TypedJohab(u8"보라") + "] ";
    const Case cases[] = {
        {7, "hello", bora + "hello", kChatOtherSpeech},
        {7, "!shout", bora + "shout", kChatShout},
        {1, "mine", "[Me] mine", kChatOwnSpeech},
        {1, "!", "[Me] ", kChatShout},
        {7, TypedJohab(u8"안녕"), bora + TypedJohab(u8"안녕"), kChatOtherSpeech},
    };
    for (const Case& c : cases) {
        SetUp();
        g_clock.now = 123456;
        Apply(
            Rec("chat", {{"index", c.index}, {"class", 2}, {"weapon", 5}, {"text", Hex(c.text)}}));
        const CharInfo& ch = g_characters[c.index];
        EXPECT_EQ(std::string(ch.speechText), c.shown) << c.text;
        // The length counts the bracketed name as well: "[Me] mine" is 5 + 4 = 9 bytes.
        EXPECT_EQ(ch.speechLength, c.shown.size()) << c.text;
        EXPECT_EQ(ch.speechShown, 1);
        EXPECT_EQ(ch.speechTime, 123456);
        EXPECT_EQ(ch.classId, 2);
        EXPECT_EQ(ch.weaponType, 5);
        EXPECT_EQ(std::string(g_chatLines[4]), c.shown) << c.text;
        EXPECT_EQ(g_chatKinds[4], c.kind) << c.text;
        EXPECT_EQ(g_chatTime, 123456);
    }
}

// Six one-letter lines go into a buffer of five. The first, "a", is pushed off the top, which
// leaves "b" at index 0 and "f" at index 4.
TEST_F(Chat, ChatLinesMoveUpAndLongTextsAreCut) {
    for (int i = 0; i < 6; ++i)
        Apply(Rec("chat", {{"index", 7}, {"text", std::string(1, static_cast<char>('a' + i))}}));
    const std::string bora = "[" + TypedJohab(u8"보라") + "] ";
    for (int line = 0; line < 5; ++line) {
        EXPECT_EQ(std::string(g_chatLines[line]), bora + static_cast<char>('b' + line));
        EXPECT_EQ(g_chatKinds[line], kChatOtherSpeech);
    }
    // The limit of 99 bytes covers the whole line, not just the text. The bracketed name takes 7
    // bytes (two syllables of two bytes, two brackets and a space), so 92 of the 200 letters
    // remain.
    Apply(Rec("chat", {{"index", 7}, {"text", std::string(200, 'x')}}));
    EXPECT_EQ(std::strlen(g_characters[7].speechText), 99u);
    EXPECT_EQ(g_characters[7].speechLength, 99);
    EXPECT_EQ(std::strlen(g_chatLines[4]), 99u);
    EXPECT_EQ(std::string(g_chatLines[4]), (bora + std::string(200, 'x')).substr(0, 99));
}

// A whisper record with the own index takes the path of public chat: the look is applied, the line
// goes to the chat window and the whisper lines stay empty.
TEST_F(Chat, TheOwnWhisperShowsAsOwnSpeech) {
    Apply(Rec("whisper", {{"index", 1}, {"class", 1}, {"text", "to you"}}));
    EXPECT_EQ(std::string(g_chatLines[4]), "[Me] to you");
    EXPECT_EQ(g_chatKinds[4], kChatOwnSpeech);
    EXPECT_EQ(g_characters[1].classId, 1);
    for (auto& line : g_whisperLines) EXPECT_STREQ(line, "");
}

// The guild master's kind needs three things at once: the same guild as the own character, rank
// 255 and a leading "~". Then the mark is removed; if one of them is missing, a "~" stays in the
// line as plain text.
TEST_F(Chat, WhispersFromTheGuildMaster) {
    struct Case {
        i32 guild;
        u16 rank;
        std::string text;
        std::string shown;
        u8 kind;
    };
    // Whisper lines are kept in Wansung, unlike chat lines. The name goes in as the table holds
    // it, and the master's Johab text has to be converted.
    const std::string head = "[" + Wansung(u8"귓말") + "] [" + Wansung(u8"보라") + "] ";
    const Case cases[] = {
        {5, 255, "~" + TypedJohab(u8"모여라"), head + Wansung(u8"모여라"), kWhisperGuildMaster},
        {5, 3, "~hi", head + "~hi", kWhisperPlain},    // a member, not the master
        {6, 255, "~hi", head + "~hi", kWhisperPlain},  // another guild's master
        {5, 255, "hi", head + "hi", kWhisperPlain},
        {5, 255, "~", head, kWhisperGuildMaster},
    };
    for (const Case& c : cases) {
        SetUp();
        g_characters[1].guild = 5;
        g_characters[7].guild = c.guild;
        g_characters[7].guildRank = c.rank;
        g_clock.now = 7777;
        Apply(Rec("whisper", {{"index", 7}, {"text", Hex(c.text)}}));
        EXPECT_EQ(std::string(g_whisperLines[4]), c.shown) << c.text;
        EXPECT_EQ(g_whisperKinds[4], c.kind) << c.text;
        EXPECT_EQ(g_whisperTime, 7777);
        // A whisper from someone else must not reach the chat window too.
        EXPECT_STREQ(g_chatLines[4], "");
    }
}

TEST_F(Chat, Announcement) {
    Apply(Rec("announcement", {{"text", "server restarts"}}));
    EXPECT_EQ(std::string(g_announcement), "[" + TypedJohab(u8"공지사항") + "] server restarts");
    EXPECT_EQ(g_announcementShown, 1);
    EXPECT_EQ(g_announcementTime, g_clock.now);

    // With no text bytes the old announcement is still replaced, leaving the heading alone.
    Apply(Rec("announcement", {{"n", 0}}));
    EXPECT_EQ(std::string(g_announcement), "[" + TypedJohab(u8"공지사항") + "] ");
    Apply(Rec("announcement", {{"text", std::string(250, 'y')}}));
    // The heading counts towards the limit: it takes 11 bytes, so 188 of the 250 letters are kept.
    EXPECT_EQ(std::strlen(g_announcement), 199u);
}

// NPC text arrives in Wansung, unlike the Johab of player chat, so both the name and the text are
// converted for display.
TEST_F(Chat, NpcSpeech) {
    std::strcpy(g_npcs[3].name, Wansung(u8"상인").c_str());
    const std::string head = "[" + TypedJohab(u8"상인") + "] ";
    Apply(Rec("npc_speech", {{"npc", 3}, {"text", Hex(Wansung(u8"어서 오세요"))}}));
    EXPECT_EQ(std::string(g_npcs[3].speechText), head + TypedJohab(u8"어서 오세요"));
    EXPECT_EQ(g_npcs[3].speechShown, 1);
    EXPECT_EQ(g_npcs[3].speechTime, g_clock.now);
    // Here 7 bytes of name and brackets plus 11 of text (five syllables and one ASCII space) make
    // 18.
    EXPECT_EQ(g_npcs[3].speechLength, head.size() + TypedJohab(u8"어서 오세요").size());
    EXPECT_EQ(std::string(g_chatLines[4]), std::string(g_npcs[3].speechText));
    EXPECT_EQ(g_chatKinds[4], kChatNpcSpeech);
    EXPECT_EQ(g_chatTime, 0);  // not changed by NPC speech

    // An empty text still shows the bracketed name.
    Apply(Rec("npc_speech", {{"npc", 3}, {"n", 0}}));
    EXPECT_EQ(std::string(g_npcs[3].speechText), head);
    EXPECT_EQ(std::string(g_chatLines[4]), head);
    EXPECT_EQ(g_chatKinds[4], kChatNpcSpeech);

    // A long speech: 199 bytes on the NPC, 99 in the chat window.
    Apply(Rec("npc_speech", {{"npc", 3}, {"text", std::string(250, 'z')}}));
    EXPECT_EQ(std::strlen(g_npcs[3].speechText), 199u);
    EXPECT_EQ(std::strlen(g_chatLines[4]), 99u);
}

TEST_F(Chat, ARecordWithABadIndexIsSkippedWhole) {
    struct Case {
        const char* record;
        const char* field;
        int bad;
    };
    const Case cases[] = {{"chat", "index", 2000},
                          {"whisper", "index", 2000},
                          {"npc_speech", "npc", 30},
                          {"npc_speech", "npc", 65535}};
    for (const Case& c : cases) {
        SetUp();
        // Taken after SetUp, which itself writes names into the tables being compared.
        const StateSnapshot before;
        // RecSome drops the fields a kind lacks, so one list serves all three kinds. The bad value
        // comes last because it has to replace the valid one given earlier under the same name.
        Apply(RecSome(c.record, {{"index", 7}, {"npc", 2}, {"text", "t"}, {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.record << "." << c.field;
    }
    // The look of a whisper from another player is not used, so not checked.
    SetUp();
    Apply(Rec("whisper", {{"index", 7}, {"class", 9}, {"text", "t"}}));
    EXPECT_NE(std::string(g_whisperLines[4]), "");
}

TEST_F(Chat, ALookOutOfRangeLeavesTheLookButTheLineIsShown) {
    // The speaker's look before: class 1, weapon type 0, sprite set 2.
    struct Case {
        const char* record;
        int index;
        int cls, weapon;
        std::string shown;
        u8 kind;
    };
    const std::string bora = "[" + TypedJohab(u8"보라") + "] ";
    // Class 4 and weapon 6 are each refused, and one bad half rejects the pair: with class 0 and
    // weapon 6 the speaker keeps class 1 instead of taking the valid 0.
    const Case cases[] = {
        {"chat", 7, 4, 0, bora + "hello", kChatOtherSpeech},
        {"chat", 7, 0, 6, bora + "hello", kChatOtherSpeech},
        {"chat", 7, 255, 255, bora + "hello", kChatOtherSpeech},
        {"chat", 1, 9, 1, "[Me] hello", kChatOwnSpeech},
        {"whisper", 1, 4, 2, "[Me] hello", kChatOwnSpeech},  // the own whisper, shown as 111
    };
    for (const Case& c : cases) {
        SetUp();
        CharInfo& ch = g_characters[c.index];
        ch.classId = 1;
        ch.weaponType = 0;
        ch.spriteSet = 2;
        g_clock.now = 4242;
        Apply(Rec(c.record,
                  {{"index", c.index}, {"class", c.cls}, {"weapon", c.weapon}, {"text", "hello"}}));
        const std::string what =
            std::string(c.record) + " " + std::to_string(c.cls) + "/" + std::to_string(c.weapon);
        EXPECT_EQ(std::string(ch.speechText), c.shown) << what;
        EXPECT_EQ(ch.speechShown, 1) << what;
        EXPECT_EQ(ch.speechTime, 4242) << what;
        EXPECT_EQ(std::string(g_chatLines[4]), c.shown) << what;
        EXPECT_EQ(g_chatKinds[4], c.kind) << what;
        EXPECT_EQ(g_chatTime, 4242) << what;
        EXPECT_EQ(ch.classId, 1) << what;
        EXPECT_EQ(ch.weaponType, 0) << what;
        EXPECT_EQ(ch.spriteSet, 2) << what;
    }
}

std::vector<u8> g_sent;
// Copies the bytes, since the test reads them after Apply has returned. Each call replaces the
// bytes of the one before.
void Capture(const u8* data, int length) {
    g_sent.assign(data, data + length);
}

TEST_F(Chat, TheKeepAliveIsAnsweredAtOnce) {
    g_sent.clear();
    // Filled with a nonzero byte so that the loop below can tell a cleared buffer from an
    // untouched one: past the 10 bytes of the answer everything must be 0.
    std::memset(g_sendBuffer, 0x77, sizeof g_sendBuffer);
    // The hook must be in place before Apply, because the answer goes out while the record is
    // being applied.
    net::SetSendHook(Capture);
    Apply(Rec("keep_alive"));
    EXPECT_EQ(g_sent, (std::vector<u8>{4, 0xFE, 44, 0, 0xFE, 0, 0, 0, 0, 0xFE}));
    for (size_t i = 10; i < sizeof g_sendBuffer; ++i) EXPECT_EQ(g_sendBuffer[i], 0) << i;
}

TEST_F(Chat, LightMode) {
    struct Case {
        int flag;
        u8 mode;
    };
    // Any flag other than 0 is stored as 1, in both globals alike. The cases run without a reset
    // between them, so the 0 after the 7 also shows that the light is switched off again.
    for (const Case& c : {Case{7, 1}, Case{0, 0}, Case{1, 1}, Case{255, 1}}) {
        Apply(Rec("light_mode", {{"flag", c.flag}}));
        EXPECT_EQ(g_lightMode, c.mode) << c.flag;
        EXPECT_EQ(g_map.lightsOn, c.mode) << c.flag;
    }
}

class Guild : public Chat {
  protected:
    void SetUp() override {
        Chat::SetUp();
        // A count of 3 makes 0 to 2 the known guilds, so guild 3 is the first one without a name.
        g_guildNameCount = 3;
        std::strcpy(g_guildNames[2], Wansung(u8"청룡문").c_str());
    }
    static std::string Message() { return g_systemMessage.text; }
};

TEST_F(Guild, Joined) {
    Apply(Rec("guild_joined", {{"index", 1}, {"guild", 2}}));
    EXPECT_EQ(g_characters[1].guild, 2);
    EXPECT_EQ(g_characters[1].guildRank, 0);
    EXPECT_EQ(std::string(g_characters[1].guildName), Wansung(u8"청룡문"));
    EXPECT_EQ(Message(), "[" + Wansung(u8"청룡문") + "] " + Wansung(u8"의 문원이 되셨습니다."));
    EXPECT_EQ(g_systemMessage.shown, 1);

    // Another character joins without a message; a guild without a line
    // gives an empty name.
    g_systemMessage = {};
    // Set beforehand so that the check below shows the rank being reset, not just found at 0.
    g_characters[7].guildRank = 9;
    Apply(Rec("guild_joined", {{"index", 7}, {"guild", 3}}));
    EXPECT_EQ(g_characters[7].guild, 3);
    EXPECT_EQ(g_characters[7].guildRank, 0);
    EXPECT_STREQ(g_characters[7].guildName, "");
    EXPECT_EQ(g_systemMessage.shown, 0);
}

TEST_F(Guild, ExpelledAndLeaving) {
    const std::string none = Wansung(u8"무소속");
    g_characters[1].guild = 2;
    g_characters[1].guildRank = 4;
    Apply(Rec("guild_expelled", {{"index", 1}, {"guild", 2}}));
    EXPECT_EQ(g_characters[1].guild, 0);
    EXPECT_EQ(g_characters[1].guildRank, 0);
    EXPECT_EQ(std::string(g_characters[1].guildName), none);
    // The bracketed name comes from entry 2 of g_guildNames; the test gives the character no
    // guildName to take it from.
    EXPECT_EQ(Message(), "[" + Wansung(u8"청룡문") + "] " + Wansung(u8"에서 파문당하셨습니다."));

    g_systemMessage = {};
    g_characters[7].guild = 2;
    // The member is removed whoever the master is. Only the message depends on that field matching
    // the own index.
    Apply(Rec("guild_member_leaves", {{"index", 7}, {"master", 8}}));
    EXPECT_EQ(g_characters[7].guild, 0);
    EXPECT_EQ(std::string(g_characters[7].guildName), none);
    EXPECT_EQ(g_systemMessage.shown, 0);  // told to someone else

    // Character 7 has no guild by now, yet the message appears: it does not depend on membership.
    Apply(Rec("guild_member_leaves", {{"index", 7}, {"master", 1}}));
    EXPECT_EQ(Message(),
              "[" + Wansung(u8"보라") + "] " + Wansung(u8"님이 탈퇴할것을 알려왔습니다."));

    SetUp();
    const StateSnapshot before;
    // The member index is valid, but a bad master index must stop the record before the member's
    // guild fields are touched.
    Apply(Rec("guild_member_leaves", {{"index", 7}, {"master", 2000}}));
    EXPECT_TRUE(StateSnapshot() == before);
}

// This record names only the sender, so there is no addressee to compare with the own index as
// there is for guild_member_leaves.
TEST_F(Guild, NameNoticeIsShownToEveryReceiver) {
    Apply(Rec("guild_name_notice", {{"index", 7}}));
    EXPECT_EQ(Message(), "[" + Wansung(u8"보라") + "] " + Wansung(u8"님이 존명을 알려왔습니다."));
    EXPECT_EQ(g_systemMessage.time, g_clock.now);
}

}  // namespace
