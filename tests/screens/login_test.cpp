// The login screen on the headless back end with input scripts, against the
// login server and the game server peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/install_settings.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "net/game_socket.h"
#include "platform/headless.h"
#include "screens/login.h"
#include "screens/net_clients.h"
#include "tests/screens/screen_fixture.h"
#include "ui/input_state.h"

namespace {

using screentest::Half;
using screentest::Keys;

constexpr int kSheet = 9 * 256 + 7;

// What each turn of the screen ran and left behind.
struct Turn {
    i32 state;
    std::string id, password;
    int field;
    i32 authConnected;
    int selected;
    u16 okProbe;  // a pixel inside the OK button
};
std::vector<Turn> g_turns;
// The last frame of each state.
std::map<i32, std::vector<u16>> g_frames;

void Record(i32 state) {
    const std::vector<u16> frame = plat::headless::LastFrame();
    g_turns.push_back({state, g_loginId, g_loginPassword, g_loginField, g_authLinkConnected,
                       g_selectedServer, frame.size() ? frame[373 * 640 + 441] : u16{0}});
    g_frames[state] = frame;
}

// The states in the order the turns ran them, repeats folded.
std::vector<i32> Path() {
    std::vector<i32> out;
    for (const Turn& t : g_turns)
        if (out.empty() || out.back() != t.state) out.push_back(t.state);
    return out;
}

bool HasInOrder(const std::vector<i32>& path, const std::vector<i32>& want) {
    size_t k = 0;
    for (i32 s : path)
        if (k < want.size() && s == want[k]) ++k;
    return k == want.size();
}

const Turn* FirstAfter(i32 before, i32 state) {
    bool seen = false;
    for (const Turn& t : g_turns) {
        if (t.state == before) seen = true;
        if (seen && t.state == state) return &t;
    }
    return nullptr;
}

u16 At(const std::vector<u16>& f, int x, int y) {
    return f.size() == 640u * 480u ? f[y * 640 + x] : 0;
}

// A pixel of the sheet's frame as drawn at (0, 0) over black.
u16 SheetPixel(int anim, int frame, int x, int y) {
    return At(screentest::Drawn(std::vector<u16>(640 * 480, 0), kSheet, anim, frame, 0, 0), x, y);
}

u16 BackdropPixel(int x, int y) {
    return g_backdrop.pixels ? g_backdrop.pixels[y * 640 + x] : 0;
}

bool AnyWhite(const std::vector<u16>& f, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (At(f, x, y) == 0xFFFF) return true;
    return false;
}

// The left and right frame columns of a box whose longest line has n bytes
// are black, the columns just outside are not touched by it.
void ExpectBoxEdges(const std::vector<u16>& f, int n, int y, const char* what) {
    EXPECT_EQ(At(f, 318 - 3 * n, y), 0) << what;
    EXPECT_EQ(At(f, 321 + 3 * n, y), 0) << what;
    EXPECT_EQ(At(f, 317 - 3 * n, y), BackdropPixel(317 - 3 * n, y)) << what;
    EXPECT_EQ(At(f, 323 + 3 * n, y), BackdropPixel(323 + 3 * n, y)) << what;
}

class LoginScreenTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        g_turns.clear();
        g_frames.clear();
        screens::SetLoginTurnHook(Record);
    }
    void TearDown() override {
        screens::SetLoginTurnHook(nullptr);
        ScreenTest::TearDown();
    }
    // Runs the screen with the script (a closing "at ... close" added at
    // the end so that a stuck screen ends).
    i32 Run(const Keys& keys, int closeAt = 120000) {
        Script(keys.Text() + "at " + std::to_string(closeAt) + " close\n");
        return RunLoginScreen();
    }
};

TEST_F(LoginScreenTest, EnterAndEscMoveThroughTheStates) {
    Keys k;
    k.Key(plat::kVkDown).Key(plat::kVkReturn).Type("ab").Key(plat::kVkEscape).Wait(100);
    k.Key(plat::kVkEscape);
    EXPECT_EQ(Run(k), 0);
    EXPECT_EQ(Path(), (std::vector<i32>{255, 254, 255}));
    EXPECT_EQ(g_selectedServer, 1);
    // Esc on the panel emptied both fields and went back to the ID.
    EXPECT_EQ(g_loginId[0], 0);
    EXPECT_EQ(g_loginField, 0);
    EXPECT_EQ(screens::LastLoginState(), 255);

    // The server list: the chosen row tinted blue, the other plain, the
    // names in white, the rows without a server empty.
    const std::vector<u16>& list = g_frames[255];
    EXPECT_EQ(At(list, 350, 306), Half(SheetPixel(9, 0, 61, 6), 0x000F));
    EXPECT_EQ(At(list, 350, 290), SheetPixel(9, 0, 61, 6));
    EXPECT_TRUE(AnyWhite(list, 293, 285, 330, 297));   // "Alpha"
    EXPECT_TRUE(AnyWhite(list, 293, 301, 330, 313));   // "Beta"
    EXPECT_FALSE(AnyWhite(list, 289, 316, 360, 348));  // rows 2 and 3
    screentest::ExpectGoldenFrame(list, "login_servers");

    // The panel while the ID is typed: "ab" and the caret after it.
    const std::vector<u16>& fields = g_frames[254];
    EXPECT_TRUE(AnyWhite(fields, 295, 287, 307, 299));
    EXPECT_TRUE(AnyWhite(fields, 307, 296, 313, 299));   // the caret at 295 + 12
    EXPECT_FALSE(AnyWhite(fields, 295, 321, 380, 333));  // no password yet
    screentest::ExpectGoldenFrame(fields, "login_fields");
}

TEST_F(LoginScreenTest, SignsInAndEntersTheGameServer) {
    StartLoginServer();
    StartGameServer();
    Keys k;
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k), 1);
    EXPECT_TRUE(HasInOrder(Path(), {255, 254, 253, 252, 99, 0, 9}));
    EXPECT_EQ(g_loginKey, 1001);
    EXPECT_EQ(g_connectionAlive.load(), 1);
    EXPECT_TRUE(game_->WaitForLog("login key 1001 verdict 99"));
    // It returned when the fade to black passed 255.
    EXPECT_EQ(g_fadeMode.load(), kFadeNone);
    EXPECT_EQ(g_fadeAlpha.load(), 255);
    EXPECT_EQ(screens::LastLoginState(), 9);

    // The password was shown as stars; the box while signing in.
    const Turn* typing = FirstAfter(254, 254);
    ASSERT_NE(typing, nullptr);
    const std::vector<u16>& box = g_frames[253];
    const int n = static_cast<int>(std::strlen("로그인 서버에 접속중입니다."));
    ExpectBoxEdges(box, n, 320, "signing in");
    EXPECT_EQ(At(box, 300, 302), Half(BackdropPixel(300, 302), 0));
    screentest::ExpectGoldenFrame(box, "login_signing_in");
}

TEST_F(LoginScreenTest, TheLoginRecordCarriesTheChosenServerPlusOne) {
    StartLoginServer();
    StartGameServer();
    Keys k;
    // On the first server (row 0) a wrong password, then back to the list,
    // the second server (row 1) and the right one.
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("wrong").Key(plat::kVkReturn);
    k.Wait(3000).Key(plat::kVkEscape).Wait(100).Key(plat::kVkDown).Wait(100);
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k), 1);
    EXPECT_EQ(g_selectedServer, 1);
    EXPECT_EQ(login_->Log(), (std::vector<std::string>{"login id test server 1 result -109",
                                                       "login id test server 2 result 1001"}));
}

TEST_F(LoginScreenTest, TheIdKeepsItsFirstTwelveBytes) {
    StartLoginServer({}, "abcdefghijkl pw 1001\n");
    StartGameServer();
    Keys k;
    k.Key(plat::kVkReturn).Type("abcdefghijklm").Key(plat::kVkTab).Type("pw").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k), 1);
    EXPECT_STREQ(g_loginId, "abcdefghijkl");
    EXPECT_EQ(g_loginKey, 1001);
}

TEST_F(LoginScreenTest, RefusalsShowTheirMessageThenThePasswordAgain) {
    struct Case {
        const char* id;
        const char* password;
        const char* message;
    } cases[] = {
        {"frozen", "frozen", "정지된 아이디 입니다."},
        {"test", "wrong", "비밀번호가 올바르지 않습니다."},
        {"nobody", "x", "존재하지 않는 아이디 입니다."},
        {"zero", "zero", "Unknown Error"},
    };
    StartLoginServer({}, "frozen frozen -104\ntest test 1001\nzero zero 0\n");
    for (const Case& c : cases) {
        g_turns.clear();
        g_frames.clear();
        Keys k;
        k.Key(plat::kVkReturn).Type(c.id).Key(plat::kVkTab).Type(c.password);
        k.Key(plat::kVkReturn).Wait(3000).Key(plat::kVkEscape).Wait(100).Key(plat::kVkEscape);
        EXPECT_EQ(Run(k), 0) << c.id;
        EXPECT_TRUE(HasInOrder(Path(), {253, 252, 250, 150, 254, 255})) << c.id;
        ExpectBoxEdges(g_frames[250], static_cast<int>(std::strlen(c.message)), 330, c.id);
        // Back on the panel: the ID kept, the password empty and edited.
        const Turn* back = FirstAfter(150, 254);
        ASSERT_NE(back, nullptr) << c.id;
        EXPECT_EQ(back->id, c.id);
        EXPECT_EQ(back->password, "");
        EXPECT_EQ(back->field, 1);
        // The connection to the login server stayed open for the next try.
        EXPECT_EQ(back->authConnected, 1) << c.id;
        g_authLinkConnected = 0;
        g_authLink.Close();
        if (c.message[0] == 'U') screentest::ExpectGoldenFrame(g_frames[250], "login_error");
    }
}

TEST_F(LoginScreenTest, NetworkErrorThenAWorkingReconnect) {
    StartLoginServer({"--no-reply", "--count", "1"}, "", 800);
    StartGameServer();
    Keys k;
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
    k.Wait(3000).Type("test").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k), 1);
    EXPECT_TRUE(HasInOrder(Path(), {252, 250, 150, 254, 253, 252, 99, 0, 9}));
    ExpectBoxEdges(g_frames[250], static_cast<int>(std::strlen("Network Error")), 330, "error");
    // The failed sign-in closed the library's connection; the next one
    // connected again before it signed in.
    const Turn* back = FirstAfter(150, 254);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->authConnected, 0);
    EXPECT_EQ(g_authLinkConnected, 1);
    EXPECT_EQ(g_loginKey, 1001);
}

TEST_F(LoginScreenTest, UnreachableLoginServerShowsItsBox) {
    // Login.ini names a port where nothing listens.
    StartLoginServer();
    login_.reset();
    StartGameServer();
    Keys k;
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
    k.Wait(3000).Key(plat::kVkEscape).Wait(100).Key(plat::kVkEscape);
    EXPECT_EQ(Run(k), 0);
    EXPECT_TRUE(HasInOrder(Path(), {252, 251, 150, 254}));
    EXPECT_EQ(g_authLinkConnected, 0);
    ExpectBoxEdges(g_frames[251], static_cast<int>(std::strlen("로그인 서버 연결실패 하였습니다.")),
                   320, "unreachable");
}

TEST_F(LoginScreenTest, GameServerVerdictsShowTheirBoxes) {
    struct Case {
        std::vector<std::string> switches;
        i32 state;
    } cases[] = {
        {{"--verdict", "23"}, kLoginUserLimit},
        {{"--verdict", "33"}, kLoginMaintenance},
        {{"--verdict", "98"}, kLoginServerTrouble},
        {{"--on", "11", "--silent"}, kLoginServerTrouble},
    };
    StartLoginServer();
    for (const Case& c : cases) {
        g_turns.clear();
        g_frames.clear();
        StartGameServer(c.switches);
        Keys k;
        k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
        k.Wait(25000).Key(plat::kVkEscape).Wait(100).Key(plat::kVkEscape);
        EXPECT_EQ(Run(k), 0) << c.switches[1];
        EXPECT_TRUE(HasInOrder(Path(), {99, 0, c.state, 150, 254, 255})) << c.switches[1];
        ExpectBoxEdges(g_frames[c.state],
                       static_cast<int>(std::strlen("잠시후 재접속 하시기 바랍니다.")), 350,
                       c.switches[1].c_str());
        if (c.state == kLoginUserLimit) {
            screentest::ExpectGoldenFrame(g_frames[c.state], "login_user_limit");
            EXPECT_FALSE(GameSocketOpen());  // closed on verdict 23
        }
        g_authLinkConnected = 0;
        g_authLink.Close();
    }
}

TEST_F(LoginScreenTest, ARetryOpensANewGameConnection) {
    StartLoginServer();
    StartGameServer({"--on", "11", "--silent", "--count", "1"});
    Keys k;
    k.Key(plat::kVkReturn).Type("test").Key(plat::kVkTab).Type("test").Key(plat::kVkReturn);
    k.Wait(25000).Type("test").Key(plat::kVkReturn);
    EXPECT_EQ(Run(k, 200000), 1);
    EXPECT_TRUE(HasInOrder(Path(), {0, 4, 150, 254, 252, 99, 0, 9}));
    // The first connection was closed by the client before the second.
    EXPECT_TRUE(game_->WaitForLog("conn 1: closed by the client"));
    EXPECT_TRUE(game_->WaitForLog("conn 2:"));
}

TEST_F(LoginScreenTest, MouseOnTheRowsAndButtons) {
    std::strcpy(g_serverNames[2], "Gamma");
    std::strcpy(g_serverAddresses[2], "127.0.0.1");
    g_serverCount = 3;
    Keys k;
    k.Click(300, 340);                             // row 3: no server there
    k.Click(300, 320);                             // row 2
    k.Click(300, 380);                             // below the fourth row
    k.Press(440, 370).Wait(50).Release(300, 200);  // OK pressed, released outside
    k.Key(plat::kVkDown, 200);                     // held: one row a turn, to the last
    k.Key(plat::kVkUp, 300);
    k.Click(440, 370);  // OK: the panel
    k.Key(plat::kVkEscape).Wait(100).Key(plat::kVkEscape);
    EXPECT_EQ(Run(k), 0);
    EXPECT_EQ(Path(), (std::vector<i32>{255, 254, 255}));
    std::vector<int> selections;
    for (const Turn& t : g_turns)
        if (selections.empty() || selections.back() != t.selected) selections.push_back(t.selected);
    EXPECT_EQ(selections, (std::vector<int>{0, 2, 1, 0}));
    // The OK button showed its pressed look while it was held, and its
    // normal one (the backdrop) before and after.
    const u16 pressed = SheetPixel(2, 0, 441 - 418, 373 - 350);
    ASSERT_NE(pressed, BackdropPixel(441, 373));
    int shown = 0;
    for (const Turn& t : g_turns) shown += t.okProbe == pressed;
    EXPECT_GT(shown, 0);
    EXPECT_EQ(g_turns.back().okProbe, BackdropPixel(441, 373));
    EXPECT_EQ(g_selectedServer, 0);
}

}  // namespace
