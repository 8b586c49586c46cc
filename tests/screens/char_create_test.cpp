// The character creation on the headless back end with input scripts,
// against the game server peer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/install_settings.h"
#include "core/textconv.h"
#include "display/bmp.h"
#include "display/screen_images.h"
#include "net/game_socket.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "screens/char_create.h"
#include "screens/char_select.h"
#include "screens/world_entry.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"

namespace {

using screentest::Keys;

int CountLog(const nettest::GameServer& g, const std::string& text) {
    int n = 0;
    for (const std::string& l : g.Log()) n += l.find(text) != std::string::npos;
    return n;
}

u16 At(const std::vector<u16>& f, int x, int y) {
    return f.size() == 640u * 480u ? f[y * 640 + x] : 0;
}

int CountColour(const std::vector<u16>& f, int x0, int y0, int x1, int y1, u16 colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += At(f, x, y) == colour;
    return n;
}

// The accounts of these tests: one character named "taken"; class 0's
// first figure is -1.
const char kAccounts[] =
    "classes -1 8 10 6  8 7 9 12  9 12 7 8  14 6 12 4\n"
    "account 1001 test\n"
    "character index=1 name=taken class=0\n";

constexpr int kOkX = 530, kOkY = 388;
constexpr int kDismissX = 5, kDismissY = 5;

class CharCreateTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        g_bmpLoader.LoadBmp(InstallFile("\\createcaric.bmp"), &g_creationBackdrop);
    }
    void Enter(const std::vector<std::string>& switches = {}) {
        StartGameServer(switches, kAccounts);
        ASSERT_EQ(GameLogin(), 99);
    }
    i32 Run(const Keys& keys, int closeAt = 120000) {
        Script(keys.Text() + "at " + std::to_string(closeAt) + " close\n");
        return CreateCharacterScreen();
    }
};

TEST_F(CharCreateTest, ShortAndTakenNamesThenCreated) {
    Enter();
    Keys k;
    k.Wait(100).Key(plat::kVkReturn).Wait(100);  // an empty line
    k.Raw("shot " + kit_ + "/short.png").Click(kDismissX, kDismissY).Wait(100);
    k.Type("abc").Key(plat::kVkReturn).Wait(100).Click(kDismissX, kDismissY).Wait(100);
    k.Type("taken").Key(plat::kVkReturn).Wait(300).Click(kDismissX, kDismissY).Wait(100);
    k.Type("abcd").Click(kOkX, kOkY);  // a release over OK creates
    EXPECT_EQ(Run(k), 1);
    // Only the two names of 4 bytes or more were sent, as 22-byte requests.
    EXPECT_EQ(CountLog(*game_, "| create"), 2);
    EXPECT_EQ(CountLog(*game_, "create class 0 name taken result -201"), 1);
    EXPECT_EQ(CountLog(*game_, "create class 0 name abcd result 1"), 1);
    const std::vector<std::string> sent = game_->RequestBytes();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "02 FE 6F 03 FE 00 00 00 00 FE 61 62 63 64 00 00 00 00 00 00 00 00");
    // Created: text entry off, the chat's length again.
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_EQ(g_inputMaxLength, 60);
    EXPECT_EQ(Logged("sound play 83 ").size(), 4u);  // every try
    // The short-name box over the screen: 21 bytes wide, its light edge at
    // x = 310 - 63.
    plat::Rgb8Image shot;
    ASSERT_TRUE(plat::ReadPng(kit_ + "/short.png", &shot));
    const u8* edge = &shot.rgb[(240 * 640 + 247) * 3];
    EXPECT_EQ(edge[0] + edge[1] + edge[2], 3 * 255);
}

TEST_F(CharCreateTest, ArrowsFiguresAndTheClassSent) {
    Enter();
    Keys k;
    k.Wait(300).Raw("shot " + kit_ + "/class0.png").Wait(100);
    k.Click(130, 240);                  // left at class 0: nothing
    k.Click(500, 240).Click(500, 240);  // right: class 2
    k.Click(560, 240);                  // the release box's last column: 3
    k.Click(500, 240);                  // right at class 3: nothing
    k.Type("wxyz").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k), 1);
    EXPECT_EQ(CountLog(*game_, "create class 3 name wxyz"), 1);
    EXPECT_EQ(CountLog(*game_, "| figures"), 1);

    // Class 0: its first figure -1 as "-1" in the last two of three cells
    // at (115, 319), in black; the second, 8, in the last cell.
    plat::Rgb8Image shot;
    ASSERT_TRUE(plat::ReadPng(kit_ + "/class0.png", &shot));
    std::vector<u16> f(640 * 480);
    for (int i = 0; i < 640 * 480; ++i) {
        const u8* p = &shot.rgb[i * 3];
        f[i] = p[0] + p[1] + p[2] == 0 ? 0 : 1;
    }
    EXPECT_GT(CountColour(f, 121, 319, 127, 331, 0), 1);  // the minus
    EXPECT_GT(CountColour(f, 127, 319, 133, 331, 0), 3);  // the 1
    EXPECT_EQ(CountColour(f, 115, 319, 121, 331, 0), 0);
    EXPECT_GT(CountColour(f, 127, 343, 133, 355, 0), 3);
    EXPECT_EQ(CountColour(f, 115, 343, 127, 355, 0), 0);
}

TEST_F(CharCreateTest, TheScreenAsDrawn) {
    Enter();
    Keys k;
    k.Type("abcd").Wait(500).Press(kOkX, kOkY).Wait(40);
    k.Raw("shot " + kit_ + "/pressed.png").Wait(40).Release(5, 5).Wait(100);
    k.Click(550, 411);  // Back
    EXPECT_EQ(Run(k), -1);
    EXPECT_EQ(CountLog(*game_, "| create"), 0);  // OK pressed, released elsewhere
    EXPECT_EQ(g_inputEnabled, 1);
    EXPECT_EQ(g_hangulInput.length, 0);
    plat::Rgb8Image shot;
    ASSERT_TRUE(plat::ReadPng(kit_ + "/pressed.png", &shot));
    std::vector<u16> f(640 * 480);
    for (int i = 0; i < 640 * 480; ++i) {
        const u8* p = &shot.rgb[i * 3];
        f[i] = static_cast<u16>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
    }
    // The typed name and its caret in white at (285, 387).
    EXPECT_GT(CountColour(f, 285, 387, 309, 399, 0xFFFF), 10);
    EXPECT_GT(CountColour(f, 309, 396, 315, 399, 0xFFFF), 2);
    // The class name in white at (295, 90).
    EXPECT_GT(CountColour(f, 295, 90, 343, 102, 0xFFFF), 10);
    // The pressed OK look over the button at (502, 370).
    const std::vector<u16> look =
        screentest::Drawn(std::vector<u16>(640 * 480, 0), 9 * 256 + 7, 7, 0, 0, 0);
    EXPECT_EQ(At(f, 502 + 31, 370 + 14), look[14 * 640 + 31]);
    EXPECT_EQ(At(f, 502 + 2, 370 + 2), look[2 * 640 + 2]);
    screentest::ExpectGoldenFrame(f, "create_pressed_ok");
}

TEST_F(CharCreateTest, AReplyThatComesAfterTheNextRequestIsTakenForItsAnswer) {
    // The first creation's answer (slot 1 for "late") comes only once the
    // next request has been sent, just before that request's own answer.
    // Nothing is owed once a wait has ended, so it is read as the answer to
    // "taken", which then counts as created; "abcd" is never sent.
    Enter({"--on", "3", "--hold", "--count", "1"});
    Keys k;
    k.Type("late").Key(plat::kVkReturn).Wait(200);
    k.Type("taken").Key(plat::kVkReturn).Wait(300).Click(kDismissX, kDismissY).Wait(100);
    k.Type("abcd").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k, 300000), 1);
    // The server answers "taken" after sending the held answer, which may
    // already have ended the screen: its line can come a moment later.
    ASSERT_TRUE(game_->WaitForLog("name taken result -201"));
    EXPECT_EQ(CountLog(*game_, "name late result 1"), 1);
    EXPECT_EQ(CountLog(*game_, "name taken result -201"), 1);
    EXPECT_EQ(CountLog(*game_, "| create"), 2);
    EXPECT_EQ(g_inputEnabled, 0);
    // The answer to "taken" waits in the socket: the next request drops it,
    // so the list that follows is read from its first byte.
    usleep(100 * 1000);
    SendLobbyRequest(kLobbyList);
    CharacterList list{};
    ASSERT_TRUE(ReadCharacterList(&list));
    EXPECT_EQ(list.count, 2);
    EXPECT_STREQ(list.slots[0].name, "taken");
    EXPECT_STREQ(list.slots[1].name, "late");
}

TEST(CreationName, CutBetweenCharactersAndEndedAtTheFirstZero) {
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    ASSERT_TRUE(LoadCodeTable());
    BuildCodeTableInverse();
    // Johab text from Wansung literals (this file is compiled to CP949).
    auto johab = [](const char* wansung) {
        std::string s = wansung;
        WansungToJohab(s.c_str(), s.data());
        return s;
    };
    struct Case {
        std::string typed;
        std::string want;
    } cases[] = {
        {"abcd", "abcd"},
        {johab("가나"), "가나"},
        {johab("가나다라마바"), "가나다라마바"},
        {"a" + johab("가나다라마바"), "a가나다라마"},   // 13 bytes: the last one is not split
        {"ab" + std::string("\x84\x41") + "cd", "ab"},  // an unknown code ends the name
    };

    for (const Case& c : cases) {
        u8 out[12];
        const int n = CreationName(c.typed.c_str(), out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.want) << c.want;
        for (int i = n; i < 12; ++i) EXPECT_EQ(out[i], 0);
    }
}

}  // namespace
