// The system notice codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "tests/net/record_scene.h"

using namespace scene;

namespace {

// Fixture for the notice texts. It supplies the names some of them insert: character 7 and guild
// 2, both stored in the Wansung encoding that the message text uses too.
class Notices : public RecordTest {
  protected:
    void SetUp() override {
        RecordTest::SetUp();
        std::strcpy(g_characters[7].name, Wansung(u8"보라").c_str());
        // With a count of 3, guild 2 is the last valid index, and value 3 in the table below is
        // the first one past it.
        g_guildNameCount = 3;
        std::strcpy(g_guildNames[2], Wansung(u8"청룡문").c_str());
    }
    // Applies one notice and returns the resulting text. The message is filled with "stale" first,
    // so a code without a text has to clear it actively; every call also checks that the message
    // is marked shown and stamped with the current clock.
    static std::string Notice(int code, int value) {
        std::strcpy(g_systemMessage.text, "stale");
        Apply(Rec("system_notice", {{"code", code}, {"value", value}}));
        EXPECT_EQ(g_systemMessage.shown, 1);
        EXPECT_EQ(g_systemMessage.time, g_clock.now);
        return g_systemMessage.text;
    }
};

TEST_F(Notices, TextsByCode) {
    struct Case {
        int code, value;
        std::u8string text;
    };
    // An index past its table, such as character 2000 or guild 3, gives empty brackets rather than
    // no message. Code 88 prints the value as it is, while 89 prints it times 10000: 65535 becomes
    // 655350000.
    const Case cases[] = {
        {1, 0, u8"기력이 모자랍니다."},
        {2, 0, u8"당신은 주술을 가지고 있지 않습니다."},
        {3, 0, u8"지쳐서 뛸수 없습니다."},
        {9, 0, u8"슬롯이 가득차서 주을수 없습니다."},
        {10, 0, u8"금이 모자라서 살수 없습니다."},
        {11, 0, u8"슬롯이 비어있습니다."},
        {12, 0, u8"화살이 장전되어 있지 않습니다."},
        {15, 0, u8"지팡이에 더이상 마법이 없습니다."},
        {41, 7, u8"[보라] 님이 교환을 원하고 있습니다."},
        {42, 7, u8"[보라] 님은 다른분과 교환을 하고 있습니다."},
        {42, 2000, u8"[] 님은 다른분과 교환을 하고 있습니다."},
        {44, 0, u8"중복된 계정접속으로 인해 접속이 끊어졌습니다."},
        {48, 0, u8"교환은 중립영역에서만 가능합니다."},
        {60, 7, u8"[보라] 님에게 가입을 승인하였습니다."},
        {61, 7, u8"[보라] 님에게 파문을 명하였습니다."},
        {62, 2, u8"[청룡문] 의 문주에게 가입을 요청하였습니다."},
        {62, 3, u8"[] 의 문주에게 가입을 요청하였습니다."},
        {63, 2, u8"[청룡문] 로 부터 탈퇴하였습니다."},
        {70, 0, u8"이것은 (충전/수리)가 필요치 않은 것입니다."},
        {71, 0, u8"돈이 모자라서 고치거나 충전할수 없습니다."},
        {72, 0, u8"그것은 이곳에서 고치거나 충전할수 없습니다."},
        {80, 0, u8"문파채팅은 문파에 속한 사람만 가능합니다."},
        {81, 0, u8"그룹채팅은 무리형성을 한 사람만 가능합니다."},
        {82, 0, u8"외치기는 20등급이상의 캐릭터만 쓸수있습니다."},
        {88, 1234, u8"현재 서버루핑은 1234 입니다."},
        {89, 65535, u8"현재 서버루핑은 655350000 입니다."},
        {99, 0, u8"현재 접속인원은 0 명입니다."},
        {101, 0, u8"금은 21억금까지만 소지할수있습니다."},
        {144, 0, u8"잘못된 패킷으로 접속이 끊어졌습니다."},
        // Codes without an entry show an empty message.
        {0, 0, u8""},
        {4, 0, u8""},
        {43, 0, u8""},
        {100, 0, u8""},
        {145, 0, u8""},
        {255, 0, u8""},
    };
    for (const Case& c : cases) {
        SetUp();
        // The expected texts are written as UTF-8 and converted, because the comparison is byte by
        // byte with the stored message.
        EXPECT_EQ(Notice(c.code, c.value), Wansung(c.text)) << c.code;
    }
}

TEST_F(Notices, RunModeOff) {
    // Starting from 1 and from 0 shows that code 3 sets the mode to 0 and does not toggle it.
    for (u8 mode : {1, 0}) {
        g_runMode = mode;
        Notice(3, 0);
        EXPECT_EQ(g_runMode, 0);
    }
}

// Starts each test in an open exchange between characters 1 and 7, with every field that Closed
// looks at set to something other than 0.
class Exchange : public Notices {
  protected:
    void SetUp() override {
        Notices::SetUp();
        g_exchangeState = 2;
        g_panelLayout = 3;
        g_leftPanel = 1;
        g_chatOffsetX = 320;
        g_exchangeSides[0].charIndex = 1;
        g_exchangeSides[1].charIndex = 7;
        // One gold entry stands for the contents of a side, to show that more than the character
        // index is cleared.
        g_exchangeSides[1].gold[2] = 50;
    }
    // True once the state, the panels, the chat offset and both sides are back at 0; a single
    // leftover makes it false.
    static bool Closed() {
        const bool sidesCleared = g_exchangeSides[0].charIndex == 0 &&
                                  g_exchangeSides[1].charIndex == 0 &&
                                  g_exchangeSides[1].gold[2] == 0;
        return g_exchangeState == 0 && g_panelLayout == 0 && g_leftPanel == 0 &&
               g_chatOffsetX == 0 && sidesCleared;
    }
};

TEST_F(Exchange, ConfirmationsComeAndGo) {
    // The value is a character index: the side whose charIndex matches it is marked, here side 1.
    Notice(50, 7);
    EXPECT_EQ(g_exchangeSides[1].confirmed, 1);
    EXPECT_EQ(g_exchangeSides[0].confirmed, 0);
    // Only one side: the exchange stays open and nothing is shown.
    EXPECT_EQ(Notice(51, 0), "");
    EXPECT_FALSE(Closed());
    // Code 45 takes back the confirmation that code 50 gave.
    Notice(45, 7);
    EXPECT_EQ(g_exchangeSides[1].confirmed, 0);

    // While the window is not open, no side is marked.
    g_exchangeState = 1;
    Notice(50, 7);
    EXPECT_EQ(g_exchangeSides[1].confirmed, 0);
}

TEST_F(Exchange, BothConfirmedEndsTheExchange) {
    // Inputs for the derived figures, set before the exchange ends because the maximum hp is
    // worked out at that moment.
    g_myFaction = 3;
    g_baseStats[2] = 10;
    Notice(50, 1);
    Notice(50, 7);
    // The notice carries value 0, so the name comes from the partner's side of the exchange. It
    // has to be read before the sides are cleared, or the brackets would be empty.
    EXPECT_EQ(Notice(51, 0), Wansung(u8"[보라] 님과의 교환이 성공적으로 끝났습니다."));
    EXPECT_TRUE(Closed());
    EXPECT_EQ(g_maxHp, 28);  // the figures are derived again
}

TEST_F(Exchange, StoppedExchanges) {
    struct Case {
        int code;
        std::u8string text;
    };
    for (const Case& c : {Case{49, u8"교환이 중지되었습니다."},
                          Case{53, u8"슬롯 부족으로 교환이 중지되었습니다."}}) {
        // The first code closes the exchange, so it must be opened again for the second.
        SetUp();
        EXPECT_EQ(Notice(c.code, 0), Wansung(c.text));
        EXPECT_TRUE(Closed()) << c.code;
    }
}

}  // namespace
