// The program's start-up, driven through the headless back end and a
// datakit install folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/startup.h"
#include "app/wndproc.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "display/display_setup.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "tests/app/startup_fixture.h"
#include "tests/net/game_server.h"
#include "tests/support/login_server.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"
#include "ui/modal.h"
#include "ui/mouse.h"

namespace {

std::string U(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

bool Logged(const std::string& line) {
    std::vector<std::string> log = plat::headless::Log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

using StartupTest = StartupFixture;

TEST_F(StartupTest, FailedUpdateCheckShowsItsBoxAndEnds) {
    // Settings without a version make the update check fail.
    ASSERT_TRUE(plat::SettingsWriteFile(kit_ + "/velmora.reg",
                                        {{"Path", kit_}, {"server1", std::string("a;1.2.3.4")}}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunStartup(), kExitFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmora: the update check failed: the settings file " + kit_ +
                  "/velmora.reg has no version value (a dword)\n");
    EXPECT_TRUE(Logged("messagebox 0x10 " + U(u8"초기화실패: 시스템 초기화실패초기화 에러로 인하여 "
                                              u8"종료됩니다.")));
    // Nothing after the check ran: no trace file, no updater.
    EXPECT_TRUE(testsupport::ReadBytes(kit_ + "/check.txt").empty());
    for (const std::string& l : plat::headless::Log()) EXPECT_NE(l.rfind("shell", 0), 0u) << l;
}

TEST_F(StartupTest, DisplayFailureShowsItsBoxAndEnds) {
    plat::headless::FailDisplayOpen(1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunStartup(), kExitFailed);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the display could not be set up"),
              std::string::npos);
    EXPECT_TRUE(Logged("messagebox 0x10 " + U(u8"다이렉트 드로우 초기화실패: 다이렉트 드로우 "
                                              u8"초기화실패에러로 인하여 종료됩니다.")));
}

TEST_F(StartupTest, ClosingOnTheLoginScreenEndsTheProgram) {
    Script("at 300 close\n");
    EXPECT_EQ(RunStartup(), 0);
    EXPECT_FALSE(plat::WindowExists(g_hwnd));
    EXPECT_FALSE(ReceiveThreadRunning());
    // check.txt was emptied by the start and got no line.
    EXPECT_TRUE(testsupport::ReadBytes(kit_ + "/check.txt").empty());
}

TEST_F(StartupTest, IntoTheWorldFramesOnlyWhileActiveAndCleanEnd) {
    // The sample's accounts on the login and game servers: test/test signs
    // in, a double click on the first slot starts with its character; then
    // the window is minimised for ten minutes. The script leaves the lobby
    // seconds of slack: its reads run on the virtual clock, so a server slow
    // to answer (a loaded machine, the sanitizer build) moves time on.
    testsupport::LoginServer login(testsupport::kSampleLoginAccounts);
    ASSERT_TRUE(login.WriteIni(kit_));
    nettest::GameServer game({}, "", nettest::kSampleAccounts);
    g_gameServerPort = static_cast<u16>(game.Port());
    std::string script;
    int t = 200;
    auto key = [&](int vk) {
        char line[64];
        std::snprintf(line, sizeof line, "at %d key 0x%02X down\nat %d key 0x%02X up\n", t, vk,
                      t + 20, vk);
        script += line;
        t += 50;
    };
    key(0x0D);
    for (char c : std::string("TEST")) key(c);
    key(0x09);
    for (char c : std::string("TEST")) key(c);
    key(0x0D);
    t += 8000;
    for (int i = 0; i < 2; ++i) {
        script += "at " + std::to_string(t) + " press left 100 150\n";
        script += "at " + std::to_string(t + 30) + " release left 100 150\n";
        t += 60;
    }
    script +=
        "at 15000 minimise\n"
        "at 615000 restore\n"
        "at 616000 close\n";
    Script(script);
    EXPECT_EQ(RunStartup(), 0);
    EXPECT_TRUE(game.WaitForLog("start slot 0 index 1"));
    EXPECT_EQ(g_myCharIndex, 1);
    // The trace holds exactly the end of initialisation.
    std::vector<u8> want = {0x30};
    std::string text = "이니셜 라이징 끝";
    want.insert(want.end(), text.begin(), text.end());
    want.insert(want.end(), {0x0D, 0x0A, 0x0D});
    EXPECT_EQ(testsupport::ReadBytes(kit_ + "/check.txt"), want);
    // The screens draw a frame every 10 ms for their few seconds; the world
    // at least 51 ms apart while active, and none in the ten minutes the
    // window was minimised (which would be above eleven thousand).
    const u64 presents = plat::headless::PresentCount();
    EXPECT_GT(presents, 100u);
    EXPECT_LT(presents, 4000u);
    EXPECT_EQ(g_inWorld.load(), 1);
    EXPECT_FALSE(ReceiveThreadRunning());  // stopped and joined on the way out
    // edit.cfg was rewritten by the display set-up with the detected format.
    EXPECT_EQ(testsupport::ReadBytes(kit_ + "/edit.cfg"), (std::vector<u8>{16, 100, 100}));
}

class ModalBoxTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_EQ(CreateMainWindow(MainWndProc, &window_), kOk);
        ASSERT_TRUE(plat::DisplayOpen(window_));
        ASSERT_TRUE(LockSurfaces());
        background_.assign(640 * 480, 0x1234);
        g_clock.Update();  // as the start-up does before any screen
    }
    plat::WindowId window_ = 0;
    std::vector<u16> background_;
};

TEST_F(ModalBoxTest, ModeOneIgnoresAndConsumesPressesOnTheBorders) {
    // Presses on the borders of "확 인" and outside both buttons, then one
    // strictly inside "취 소".
    Script(
        "at 100 press left 260 250\nat 130 release left 260 250\n"
        "at 160 press left 280 248\nat 190 release left 280 248\n"
        "at 220 press left 310 260\nat 250 release left 310 260\n"
        "at 280 press left 320 260\nat 310 release left 320 260\n"
        "at 340 press left 331 249\nat 370 release left 331 249\n");
    EXPECT_EQ(ShowModalMessage(background_.data(), "정말로 지우시겠습니까 ?", 1), -1);
    EXPECT_EQ(g_mouseClick, 0);
    EXPECT_EQ(plat::headless::ScriptEventsLeft(), 1u);  // returned at the fifth press
    // The box was drawn over the background and presented.
    std::vector<u16> frame = plat::headless::LastFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    EXPECT_EQ(frame[0], 0x1234);
    EXPECT_NE(frame[240 * 640 + 320], 0x1234);
}

TEST_F(ModalBoxTest, ModeOneConfirmAndModeZeroAnyPress) {
    Script(
        "at 100 press left 261 249\nat 130 release left 261 249\n"
        "at 400 press left 5 5\nat 430 release left 5 5\n");
    EXPECT_EQ(ShowModalMessage(background_.data(), "정말로 지우시겠습니까 ?", 1), 1);
    EXPECT_EQ(ShowModalMessage(background_.data(), "이름은 4자이상입니다.", 0), 1);
}

TEST_F(ModalBoxTest, EndsWhenTheWindowCloses) {
    Script("at 100 close\n");
    EXPECT_EQ(ShowModalMessage(background_.data(), "중복된 캐릭터 입니다.", 0), -1);
}

}  // namespace
