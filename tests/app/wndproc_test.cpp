/*
 * Feeds MainWndProc key, close, size and system-command messages and checks the globals it changes
 * and the records it sends. The ChatLineTest cases call the procedure directly with a made-up
 * window id and no platform start; the line is placed straight into g_hangulInput, and a send hook
 * collects what Return sends. ChatSlashTest adds the code table that slash commands in Johab need.
 * WindowProcTest creates a headless window and takes messages from the queue, so that a close can
 * really destroy the window and end the loop. The state is global and outlives a case, so each
 * SetUp puts back the parts its cases rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/wndproc.h"
#include "core/command_state.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/game_socket.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "screens/loading.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"

namespace {

// One entry per call of the send hook, in sending order. SetUp empties it; a case that checks
// several sends either clears it in between or counts on.
std::vector<std::vector<u8>> g_sent;

void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}

// Runs the chat line in the world with no real connection: the hook takes the place of the socket,
// and the character tables and history start afresh for each case.
class ChatLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_sent.clear();
        net::SetSendHook(Capture);
        app::ClearHistory();
        g_inWorld = 1;
        g_inputEnabled = 1;
        g_numberBoxPurpose = 0;
        g_inputMaxLength = 60;
        g_chatMode = 0;
        g_systemMessage = {};
        ResetRecordTables();
        g_myCharIndex = 0;
        g_highestCharIndex = 0;
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        g_inWorld = 0;
    }
    // Puts the text into the input line without any key messages, so the maximum length is not
    // applied here. That is how a case can offer 70 bytes to a line of 60 and see the cut made on
    // sending.
    void Type(const std::string& text) {
        g_hangulInput.Clear();
        std::memcpy(g_hangulInput.text, text.data(), text.size());
        g_hangulInput.length = static_cast<i32>(text.size());
    }
    void Key(int vk) { MainWndProc(1, plat::kMsgKeyDown, static_cast<plat::WParam>(vk), 0); }
    void Enter(const std::string& text) {
        // Sending switches text entry off, so entry is switched on again before every line;
        // without this a second Enter in the same case would not start from an open line.
        g_inputEnabled = 1;
        Type(text);
        Key(plat::kVkReturn);
    }
};

std::vector<u8> Bytes(std::initializer_list<int> v) {
    return std::vector<u8>(v.begin(), v.end());
}

// The second byte counts the text, and a short record is filled with zeros to ten bytes: "abc"
// gives 2 + 3 + 5 zeros. With the guild marker '~', seven letters make a count of 8 and fill the
// ten bytes exactly, while eight letters make a count of 9 and a record of eleven, so both sides
// of the filling limit are covered.
TEST_F(ChatLineTest, NormalAndGuildRecordsByteForByte) {
    Enter("abc");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Bytes({1, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_EQ(g_hangulInput.length, 0);  // the line is cleared after sending

    g_myCharIndex = 5;
    g_characters[5].guild = 3;
    g_chatMode = 2;
    Enter("1234567");
    Enter("12345678");
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[1], Bytes({1, 8, '~', '1', '2', '3', '4', '5', '6', '7'}));
    EXPECT_EQ(g_sent[2], Bytes({1, 9, '~', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

// An index above 255 shows that both of its bytes are sent, low byte first: 300 is 0x012C, hence
// 0x2C, 0x01. The count of 5 covers the marker 0x40, the two index bytes and "hi"; the name itself
// is not sent.
TEST_F(ChatLineTest, WhisperToIndex300) {
    g_highestCharIndex = 400;
    std::strcpy(g_characters[300].name, "abcd");
    g_characters[300].present = 1;
    g_chatMode = 1;
    Enter("abcd hi");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Bytes({1, 5, 0x40, 0x2C, 0x01, 'h', 'i', 0, 0, 0}));
    EXPECT_STREQ(g_whisperTarget, "abcd");
    // Whispers are not kept in the history.
    Key(plat::kVkUp);
    EXPECT_EQ(g_hangulInput.length, 0);
}

TEST_F(ChatLineTest, WhisperRefusals) {
    g_chatMode = 1;
    g_highestCharIndex = 5000;  // beyond the table: the search stays inside it
    Enter("abcd hi");           // nobody online by that name
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_systemMessage.shown, 1);
    EXPECT_STREQ(g_systemMessage.text, "[abcd] 님은 접속해 있지 않습니다.");
    g_systemMessage = {};
    // A three-letter name, a one-letter message and a seventeen-letter name are dropped without a
    // notice. Only the well-formed whisper above, whose name nobody has, is answered with one.
    for (const char* line : {"abc hi", "abcd h", "abcdefghijklmnopq hi"}) {
        Enter(line);
        EXPECT_TRUE(g_sent.empty()) << line;
        EXPECT_EQ(g_systemMessage.shown, 0) << line;
    }
}

TEST_F(ChatLineTest, LongLinesAreCutWithoutSplittingACode) {
    Enter(std::string(70, 'x'));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][1], 60);
    EXPECT_EQ(g_sent[0].size(), 62u);
    // 59 ASCII bytes then a two-byte code: the code does not fit whole.
    std::string line = std::string(59, 'y') + "\x88\x61" + "zz";
    // The line has 63 bytes and the code takes bytes 60 and 61, so a cut at 60 would keep only its
    // first half; the cut falls back to 59. With a limit of 61 the code ends exactly at the limit
    // and stays whole. Its second byte, 0x61, is also the letter 'a', so a byte looked at alone
    // does not tell where a code ends.
    Enter(line);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1][1], 59);
    EXPECT_EQ(Cp949CutLength(line.data(), line.size(), 61), 61u);
}

// The notice is not cleared between the two lines; as the texts differ, the second check still
// proves that the group refusal wrote its own.
TEST_F(ChatLineTest, GuildAndGroupRefusals) {
    g_chatMode = 2;
    Enter("hello");
    EXPECT_STREQ(g_systemMessage.text, "문파채팅은 문파에 속한 사람만 가능합니다.");
    g_chatMode = 3;
    Enter("hello");
    EXPECT_STREQ(g_systemMessage.text, "그룹채팅은 무리형성을 한 사람만 가능합니다.");
    EXPECT_TRUE(g_sent.empty());
}

// "one" goes to entry 0 and "two" to entry 1, leaving the cursor at 2. Up steps back before it
// reads: 1, 0, then 99, which is still empty; Down goes from 99 to 0 again. The hundred lines that
// follow therefore start at 0 and end there.
TEST_F(ChatLineTest, HistoryUpDownAndWrap) {
    Enter("one");
    Enter("two");
    g_inputEnabled = 1;
    Type("");
    Key(plat::kVkUp);
    EXPECT_STREQ(g_hangulInput.text, "two");
    Key(plat::kVkUp);
    EXPECT_STREQ(g_hangulInput.text, "one");
    Key(plat::kVkUp);  // 0 wraps to 99, empty
    EXPECT_EQ(g_inputHistoryCursor, 99);
    EXPECT_EQ(g_hangulInput.length, 0);
    Key(plat::kVkDown);
    EXPECT_STREQ(g_hangulInput.text, "one");
    // After 100 lines the cursor has gone round once.
    for (int i = 0; i < 100; ++i) Enter("l" + std::to_string(i));
    EXPECT_EQ(g_inputHistoryCursor, 0);
}

// Amounts are sent low byte first: 65000 is 0xFDE8, so 0xE8, 0xFD, and 300 is 0x012C. The limit
// itself is accepted, while 0, a negative amount and anything above the limit are refused with the
// notice of that purpose.
TEST_F(ChatLineTest, NumberBoxesHandTheAmountToTheSenders) {
    struct Case {
        u8 purpose;
        const char* line;
        std::vector<u8> sent;  // empty: refused
        const char* refusal;
    } cases[] = {
        // Drop gold: bag slot 0 with the amount.
        {1, "100", Bytes({2, 0xFE, 34, 0, 0xFE, 100, 0, 0, 0, 0xFE}), ""},
        {1, "65000", Bytes({2, 0xFE, 34, 0, 0xFE, 0xE8, 0xFD, 0, 0, 0xFE}), ""},
        {1, "0", {}, "금은 65000 까지 가능합니다."},
        {1, "70000", {}, "금은 65000 까지 가능합니다."},
        // Offer gold: exchange code 1 with the amount as an i32.
        {2, "300", Bytes({5, 0xFE, 1, 0, 0xFE, 0x2C, 0x01, 0, 0, 0xFE}), ""},
        {2, "-5", {}, "금은 님이 가진것만큼만 가능합니다."},
        // Take back: code 2, the chosen row, the amount.
        {3, "7", Bytes({5, 0xFE, 2, 4, 0xFE, 7, 0, 0, 0, 0xFE}), ""},
        {3, "999999", {}, "금은 이미올려진 값만큼만 가능합니다."},
    };
    g_exchangeRow = 4;
    for (const Case& c : cases) {
        g_sent.clear();
        g_systemMessage = {};
        // Return closes the box whether the amount was sent or refused, so the purpose and the
        // short maximum length are set anew for each case.
        g_numberBoxPurpose = c.purpose;
        g_numberBoxLimit = 65000;
        g_inputMaxLength = 6;
        Enter(c.line);
        EXPECT_EQ(g_numberBoxPurpose, 0) << c.line;
        EXPECT_EQ(g_inputMaxLength, 60) << c.line;
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty()) << c.line;
            EXPECT_EQ(g_systemMessage.shown, 1) << c.line;
            EXPECT_STREQ(g_systemMessage.text, c.refusal) << c.line;
        } else {
            ASSERT_EQ(g_sent.size(), 1u) << c.line;
            EXPECT_EQ(g_sent[0], c.sent) << c.line;
            EXPECT_EQ(g_systemMessage.shown, 0) << c.line;
        }
    }
}

// The purpose, amount and length all start away from their closed values, so each check shows a
// change made by Escape.
TEST_F(ChatLineTest, EscapeClosesANumberBoxAndForgetsTheDropAmount) {
    g_numberBoxPurpose = 1;
    g_inputMaxLength = 10;
    g_dropGoldAmount = 500;
    Type("12");
    Key(plat::kVkEscape);
    EXPECT_EQ(g_numberBoxPurpose, 0);
    EXPECT_EQ(g_dropGoldAmount, 0);
    EXPECT_EQ(g_inputMaxLength, 60);
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ChatLineTest, AGuildLineCarriesSixtyTextBytes) {
    g_myCharIndex = 5;
    g_characters[5].guild = 3;
    g_chatMode = 2;
    Enter(std::string(70, 'g'));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][1], 61);  // the marker and 60 text bytes
    EXPECT_EQ(g_sent[0][2], '~');
    EXPECT_EQ(g_sent[0].size(), 63u);
    // The history keeps the line after the cut but without the '~', so recalling it and sending it
    // again does not double the marker.
    EXPECT_EQ(std::string(g_inputHistory[0]), std::string(60, 'g'));
}

// One maximum length: a box of 10 holds 9 bytes, the syllable being composed
// included, however the keys arrive.
TEST_F(ChatLineTest, TheTypedLineKeepsTheOneMaximumLength) {
    g_numberBoxPurpose = 4;  // free text: every key is offered
    g_inputMaxLength = 10;
    g_hangulInput.Reset();
    // Reports no key as held, so the result does not depend on a real keyboard's state.
    g_hangulInput.getKeyState = [](int) -> i16 { return 0; };
    g_hangulInput.hangulMode = 1;
    Type("");
    // R and K compose one two-byte syllable. Six are offered, 12 bytes in all; four take 8 bytes,
    // and a fifth would need 10 where only 9 are allowed.
    for (int i = 0; i < 6; ++i) {
        Key('R');
        Key('K');
    }
    // Moves a syllable still being composed into the text, so that the length below counts it too.
    g_hangulInput.Commit();
    EXPECT_EQ(g_hangulInput.length, 8);  // four two-byte syllables
    g_hangulInput.Reset();
    g_numberBoxPurpose = 0;
}

// Slash commands on the chat line: the line as a command rewrote it is what
// is sent.
class ChatSlashTest : public ChatLineTest {
  protected:
    void SetUp() override {
        ChatLineTest::SetUp();
        testsupport::UseSettingsOf(testsupport::DatakitFolder());
        ASSERT_TRUE(LoadCodeTable());
        BuildCodeTableInverse();
    }
    // A syllable takes two bytes in either encoding and an ASCII character one, so the result has
    // the size of the input.
    static std::string Johab(const std::string& wansung) {
        std::string out(wansung.size(), '\0');
        WansungToJohab(wansung.c_str(), out.data());
        return out;
    }
};

// The typed line has 11 bytes and the rewritten one 12, so a length taken before the rewrite would
// show. The count sent is 13, with the terminating 0.
TEST_F(ChatSlashTest, TheNoticeIsSentWithItsLengthAfterTheRewrite) {
    Enter(Johab("/공지 hello"));
    ASSERT_EQ(g_sent.size(), 1u);
    const std::string text = "/MC SA hello";
    std::vector<u8> want = {1, static_cast<u8>(text.size() + 1)};
    want.insert(want.end(), text.begin(), text.end());
    want.push_back(0);  // the terminating 0 counts
    EXPECT_EQ(g_sent[0], want);
}

TEST_F(ChatSlashTest, AConsumedCommandSendsNoChat) {
    Enter(Johab("/전체유저"));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Bytes({7, 0xFE, 0, 0, 0xFE, 0, 0, 0, 0, 0xFE}));
    g_sent.clear();
    Enter("/");  // no command word: chat
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], Bytes({1, 1, '/', 0, 0, 0, 0, 0, 0, 0}));
}

// Tab stores the line in the field being left, then loads the other one. The id is cut to 12 bytes
// when stored, so the second Tab brings back the short form, not the 19 letters typed.
TEST_F(ChatLineTest, TabSwapsTheLoginFields) {
    g_inWorld = 0;
    g_loginField = 0;
    std::strcpy(g_loginPassword, "secret");
    g_inputEnabled = 1;
    Type("averyveryverylongid");
    Key(plat::kVkTab);
    EXPECT_STREQ(g_loginId, "averyveryver");  // its first 12 bytes
    EXPECT_STREQ(g_hangulInput.text, "secret");
    EXPECT_EQ(g_hangulInput.length, 6);
    EXPECT_EQ(g_loginField, 1);
    Key(plat::kVkTab);
    EXPECT_STREQ(g_loginPassword, "secret");
    EXPECT_STREQ(g_hangulInput.text, "averyveryver");
    EXPECT_EQ(g_loginField, 0);
}

TEST_F(ChatLineTest, CloseIsRefusedDuringTheCombatLock) {
    g_clock.now = 2000000;
    g_combatLockUntil = 2000000 + 30000;
    EXPECT_EQ(MainWndProc(1, plat::kMsgClose, 0, 0), 0);
    EXPECT_STREQ(g_systemMessage.text, "전투중에 나갈수 없습니다.");
    // This fixture's SetUp does not touch the lock, so it is lifted here for the cases that
    // follow.
    g_combatLockUntil = 0;
}

TEST_F(ChatLineTest, SizeMessagesSetTheActiveFlag) {
    struct {
        plat::WParam w;
        u8 active;
    } cases[] = {
        {plat::kSizeRestored, 1}, {plat::kSizeMinimized, 0}, {plat::kSizeMaxHide, 0}, {2, 1}};
    // The order matters for the last case: it has to raise a flag that the two before it left at
    // 0.
    for (auto c : cases) {
        MainWndProc(1, plat::kMsgSize, c.w, 0);
        EXPECT_EQ(g_windowActive, c.active) << c.w;
    }
}

// The window procedure on a real (headless) main window, with its messages
// going through the queue the way the main loop takes them.
class WindowProcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        window = plat::CreateMainWindow("t", MainWndProc);
        ASSERT_NE(window, 0);
        g_systemMessage = {};
        g_combatLockUntil = 0;
        g_clock.now = 2000000;
    }
    void TearDown() override {
        g_combatLockUntil = 0;
        plat::Shutdown();
    }
    // The main loop's turn: the accelerator first, then the procedure. The
    // messages taken, in order.
    std::vector<plat::Message> Pump() {
        std::vector<plat::Message> taken;
        plat::Message m;
        while (plat::PeekMessage(&m, true)) {
            // Recorded before it is handled, so a key the accelerator takes is in the list as
            // well.
            taken.push_back(m);
            if (m.message == plat::kMsgQuit) break;
            // A key turned into a command must not reach the procedure a second time as a key.
            if (!plat::TranslateAccelerator(m)) plat::DispatchMessage(m);
        }
        return taken;
    }
    static bool Took(const std::vector<plat::Message>& taken, u32 message) {
        for (const plat::Message& m : taken)
            if (m.message == message) return true;
        return false;
    }
    void AltF4() {
        // Bit 29 of a system key message says that Alt is held; without it the same key is plain
        // F4.
        plat::PostMessage(window, plat::kMsgSysKeyDown, plat::kVkF4, plat::LParam{1} << 29);
    }
    plat::WindowId window = 0;
};

TEST_F(WindowProcTest, MoveSizeMaximiseAndMonitorPowerAreSwallowedOtherSystemCommandsAreNot) {
    struct {
        plat::WParam command;
        plat::LResult result;
    } cases[] = {
        {0xF000, 1},  // size
        {0xF010, 1},  // move
        {0xF012, 1},  // move by dragging the caption: the low four bits are the system's
        {0xF030, 1},  // maximise
        {0xF170, 1},  // monitor power
        {0xF020, 0},  // minimise
        {0xF060, 0},  // close
        {0xF100, 0},  // the window menu
        {0xF120, 0},  // restore
    };
    for (auto c : cases) {
        EXPECT_EQ(MainWndProc(window, plat::kMsgSysCommand, c.command, 0), c.result)
            << std::hex << c.command;
        // Holds for the close command too: the queue is not run here, and the window is still
        // there when the call returns.
        EXPECT_TRUE(plat::WindowExists(window)) << std::hex << c.command;
    }
}

TEST_F(WindowProcTest, AltF4IsCommand1001AndClosesTheWindowThroughTheQueue) {
    // Set beforehand so that the check at the end shows the close clearing it.
    g_loadingScreen = 1;
    AltF4();
    std::vector<plat::Message> taken = Pump();
    // The key became command 1001, which posted the close; the allowed close
    // destroyed the window and the destroy asked the loop to end.
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken[0].message, plat::kMsgSysKeyDown);
    EXPECT_TRUE(Took(taken, plat::kMsgClose));
    EXPECT_EQ(taken.back().message, plat::kMsgQuit);
    EXPECT_FALSE(plat::WindowExists(window));
    EXPECT_EQ(g_loadingScreen, 0);
    EXPECT_EQ(g_systemMessage.shown, 0);
}

TEST_F(WindowProcTest, OtherCommandsAndPlainF4DoNotClose) {
    EXPECT_EQ(MainWndProc(window, plat::kMsgCommand, 1002, 0), 0);
    plat::PostMessage(window, plat::kMsgSysKeyDown, plat::kVkF4, 0);  // F4 without Alt
    plat::PostMessage(window, plat::kMsgKeyDown, plat::kVkF4, 0);
    std::vector<plat::Message> taken = Pump();
    EXPECT_FALSE(Took(taken, plat::kMsgClose));
    EXPECT_TRUE(plat::WindowExists(window));
}

// The lock is compared by its distance from now, not by size. From INT32_MAX - 4 to INT32_MIN + 5
// is 10 steps across the wrap, so the lock holds although its value is far smaller; with the two
// swapped the distance is -10 and the lock is over.
TEST_F(WindowProcTest, CombatLockRefusesTheCloseUpToAndIncludingNow) {
    struct {
        i32 now, lockUntil;
        bool refused;
    } cases[] = {
        {2000000, 2000000 + 30000, true},
        {2000000, 2000000 + 1, true},
        {2000000, 2000000, true},  // a lock ending exactly now still holds
        {2000000, 2000000 - 1, false},
        {2000000, 0, false},
        // Across the clock's wrap: the lock ends 10 ms after now.
        {INT32_MAX - 4, INT32_MIN + 5, true},
        {INT32_MIN + 5, INT32_MAX - 4, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " lock " << c.lockUntil);
        // An allowed close has destroyed the window of the case before, so the next one needs a
        // new window; a refused close leaves it in use.
        if (!plat::WindowExists(window)) {
            window = plat::CreateMainWindow("t", MainWndProc);
            ASSERT_NE(window, 0);
        }
        g_systemMessage = {};
        g_clock.now = c.now;
        g_combatLockUntil = c.lockUntil;
        AltF4();
        std::vector<plat::Message> taken = Pump();
        // The close message arrives in either case: the refusal is made by the procedure when it
        // handles the close, not by the accelerator.
        EXPECT_TRUE(Took(taken, plat::kMsgClose));
        EXPECT_EQ(plat::WindowExists(window), c.refused);
        EXPECT_EQ(Took(taken, plat::kMsgQuit), !c.refused);
        EXPECT_EQ(g_systemMessage.shown, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_STREQ(g_systemMessage.text, "전투중에 나갈수 없습니다.");
            EXPECT_EQ(g_systemMessage.time, c.now);
        }
    }
}

}  // namespace
