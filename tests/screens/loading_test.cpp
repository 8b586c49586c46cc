// The loading screen on the headless display: the title picture with its
// progress bar (stored pictures in tests/screens/golden, VELMORA_UPDATE_GOLDEN=1
// rewrites them, the bar's pixels checked by hand), the fade to black and
// the hand-back to game initialisation, the thread ended from outside and a
// close of the window while the screen runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/install_settings.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "screens/loading.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "world/map_setup.h"

namespace {

constexpr u16 kWhite = 0xFFFF;

std::vector<plat::Message> g_seen;

// Closes on a close (the default), asks for a close on Alt+F4's command, as
// the program's window does.
plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    g_seen.push_back({w, m, wp, lp});
    if (m == plat::kMsgCommand && wp == plat::kCmdAltF4) {
        plat::PostMessage(w, plat::kMsgClose, 0, 0);
        return 0;
    }
    return plat::DefWindowProc(w, m, wp, lp);
}

bool Saw(u32 message) {
    for (const plat::Message& m : g_seen)
        if (m.message == message) return true;
    return false;
}

class LoadingScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        ::unsetenv("VELMORA_PIXEL_FORMAT");
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        plat::WindowId w = 0;
        ASSERT_EQ(CreateMainWindow(Proc, &w), kOk);
        ASSERT_EQ(InitDisplay(w), kOk);
        ASSERT_TRUE(LockSurfaces());
        SetupMapViewport();
        g_bmpLoader.LoadBmp(InstallFile("\\title.bmp"), &g_backdrop);
        ASSERT_EQ(g_backdrop.width, 640);
        ASSERT_EQ(g_backdrop.height, 480);
        g_seen.clear();
        SetFade(0, kFadeNone);
        g_fadeStamp = 0;
        g_loadingState = 0;
    }
    void TearDown() override {
        StopLoadingScreen();
        plat::Shutdown();
    }
    u16 Title(int x, int y) const { return g_backdrop.pixels[y * 640 + x]; }
    // Moves the virtual clock on 1 ms at a time until `done` or `limit` ms.
    template <typename F>
    u32 DriveClockUntil(F done, u32 limit) {
        const u32 start = plat::TimeGetTime();
        while (!done() && plat::TimeGetTime() - start < limit) plat::Sleep(1);
        return plat::TimeGetTime() - start;
    }
    void CloseWhileLoading(void (*push)());
    std::string kit_;
};

void ExpectGolden(const std::string& name, const std::vector<u16>& frame) {
    testsupport::ExpectGoldenPicture(
        plat::ToRgb8(frame.data(), 640, 480, 640, plat::PixelFormat::Rgb565), "screens", name);
}

TEST_F(LoadingScreenTest, ProgressBarFollowsTheProgress) {
    struct Case {
        float progress;
        const char* golden;
        int right;  // first column after the fill
    };
    const Case cases[] = {
        {0.0f, "loading_0", 120}, {50.5f, "loading_50_5", 322}, {100.0f, "loading_100", 520}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        StartLoadingScreen();
        g_loadProgress = c.progress;
        // Two presents after the new progress: a whole turn drew with it.
        const u64 first = plat::headless::PresentCount();
        DriveClockUntil([&] { return plat::headless::PresentCount() >= first + 2; }, 5000);
        ASSERT_GE(plat::headless::PresentCount(), first + 2);
        StopLoadingScreen();
        EXPECT_EQ(g_fadeMode.load(), kFadeNone);  // no fade was asked for
        const std::vector<u16> f = plat::headless::LastFrame();
        ASSERT_EQ(f.size(), 640u * 480u);
        auto at = [&](int x, int y) { return f[y * 640 + x]; };
        // The frame: its four corners and a point of each side.
        for (auto [x, y] : {std::pair{119, 379},
                            {521, 379},
                            {119, 384},
                            {521, 384},
                            {300, 379},
                            {300, 384},
                            {119, 382},
                            {521, 382}})
            EXPECT_EQ(at(x, y), kWhite) << x << "," << y;
        // The fill: columns 120 .. right - 1 of rows 380 .. 383.
        for (int y = 380; y <= 383; ++y) {
            for (int x = 120; x < c.right; ++x) ASSERT_EQ(at(x, y), kWhite) << x << "," << y;
            for (int x = c.right; x <= 520; ++x) {
                ASSERT_NE(Title(x, y), kWhite);  // the picture itself is not white there
                ASSERT_EQ(at(x, y), Title(x, y)) << x << "," << y;
            }
        }
        // Outside the bar the title picture as it is.
        for (auto [x, y] : {std::pair{118, 381},
                            {522, 381},
                            {300, 378},
                            {300, 385},
                            {0, 0},
                            {639, 479},
                            {320, 240}})
            EXPECT_EQ(at(x, y), Title(x, y)) << x << "," << y;
        ExpectGolden(c.golden, f);
    }
}

TEST_F(LoadingScreenTest, ALoadThatFinishesAtOnceStillFadesAndHandsBack) {
    StartLoadingScreen();
    g_loadProgress = 100.0f;
    const u64 before = plat::headless::PresentCount();
    const u32 start = plat::TimeGetTime();
    EndLoadingScreen();  // at once: the thread may not have run yet
    const u32 took = plat::TimeGetTime() - start;
    EXPECT_FALSE(LoadingScreenRunning());
    EXPECT_EQ(g_loadingState.load(), 2);
    EXPECT_EQ(g_loadingScreen.load(), 0);
    EXPECT_EQ(g_fadeMode.load(), kFadeLoadingEnded);
    EXPECT_EQ(g_fadeAlpha.load(), 255);
    // 26 steps of 10, each more than 4 ms after the one before: 125 ms at
    // least; the wait looks every 5 ms, so hardly more.
    EXPECT_GE(took, 125u);
    EXPECT_LE(took, 200u);
    EXPECT_GE(plat::headless::PresentCount() - before, 26u);
    // The last frame is the title blended at 250: white 0xFFFF becomes
    // 1 + ((33 * 250) >> 8) - 62 = 1 in red, 63 + 0 - 62 = 1 in green and
    // 31 + 32 - 62 = 1 in blue.
    const std::vector<u16> f = plat::headless::LastFrame();
    ASSERT_EQ(f.size(), 640u * 480u);
    EXPECT_EQ(f[381 * 640 + 300], 0x0821);
    // The thread is gone: nothing is presented any more.
    const u64 after = plat::headless::PresentCount();
    DriveClockUntil([] { return false; }, 200);
    EXPECT_EQ(plat::headless::PresentCount(), after);
}

// Between two steps of the fade the picture stays as it is: the thread
// draws the turn after a step and then waits for the next one. With the
// clock stopped it draws a turn every few milliseconds of real time at most
// (a thread that drew without waiting would draw hundreds).
TEST_F(LoadingScreenTest, TheFadeWaitsForItsNextStep) {
    StartLoadingScreen();
    g_loadProgress = 100.0f;
    DriveClockUntil([] { return plat::headless::PresentCount() >= 2; }, 5000);
    SetFade(0, kFadeToBlack);
    const u64 before = plat::headless::PresentCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the clock stands still
    const u64 stopped = plat::headless::PresentCount() - before;
    EXPECT_LT(stopped, 150u);
    EXPECT_EQ(g_fadeAlpha.load(), 10);  // one step: the clock has not moved
    // As the clock moves the fade runs to its end, a turn or two per step.
    const u64 moving = plat::headless::PresentCount();
    DriveClockUntil([] { return g_loadingState.load() == 2; }, 3000);
    EXPECT_EQ(g_loadingState.load(), 2);
    EXPECT_EQ(g_fadeMode.load(), kFadeLoadingEnded);
    EXPECT_GE(plat::headless::PresentCount() - moving, 25u);
    EXPECT_LE(plat::headless::PresentCount() - moving, 2u * 26u + 2u);
}

// A step stamp ahead of the clock (a clock set back) keeps the thread
// looking every step's time, not asleep until the clock has caught up.
TEST_F(LoadingScreenTest, AStampAheadOfTheClockWaitsOneStepAtATime) {
    StartLoadingScreen();
    DriveClockUntil([] { return plat::headless::PresentCount() >= 2; }, 5000);
    g_fadeStamp = static_cast<i32>(plat::TimeGetTime()) + 3600000;
    SetFade(0, kFadeToBlack);
    const u64 before = plat::headless::PresentCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the clock stands still
    EXPECT_GE(plat::headless::PresentCount() - before, 5u);
    EXPECT_EQ(g_fadeAlpha.load(), 0);  // no step is due
    StopLoadingScreen();               // and the thread ends when asked
    EXPECT_EQ(g_loadingState.load(), 2);
}

TEST_F(LoadingScreenTest, TheFadeModeAskedForBeforeTheThreadStartsIsKept) {
    // Game initialisation has asked for the end before the thread's first
    // turn: the thread must not take the request back.
    SetFade(0, kFadeToBlack);
    g_loadingScreen = 1;
    std::thread t(LoadingScreenThread);
    const u32 took = DriveClockUntil([] { return g_loadingState.load() == 2; }, 3000);
    EXPECT_EQ(g_loadingState.load(), 2);
    g_loadingScreen = 0;  // ends a thread that lost the request
    t.join();
    EXPECT_EQ(g_fadeMode.load(), kFadeLoadingEnded);
    EXPECT_GE(took, 125u);
}

TEST_F(LoadingScreenTest, EndedFromOutsideWithoutAFade) {
    StartLoadingScreen();
    const u64 first = plat::headless::PresentCount();
    DriveClockUntil([&] { return plat::headless::PresentCount() > first; }, 5000);
    StopLoadingScreen();  // as the window procedure's close does
    EXPECT_FALSE(LoadingScreenRunning());
    EXPECT_EQ(g_loadingState.load(), 2);
    EXPECT_EQ(g_fadeMode.load(), kFadeNone);
    EXPECT_EQ(g_fadeAlpha.load(), 0);
}

// A close request while the screen runs: the thread ends first, at once and
// without the rest of the fade; then the close takes the window.
void LoadingScreenTest::CloseWhileLoading(void (*push)()) {
    StartLoadingScreen();
    push();
    EndLoadingScreen();
    EXPECT_FALSE(LoadingScreenRunning());
    EXPECT_EQ(g_loadingState.load(), 2);
    EXPECT_NE(g_fadeMode.load(), kFadeLoadingEnded);
    EXPECT_LT(g_fadeAlpha.load(), 255);
    EXPECT_TRUE(Saw(plat::kMsgClose));
    EXPECT_TRUE(Saw(plat::kMsgDestroy));
    EXPECT_FALSE(plat::WindowExists(g_hwnd));
}

TEST_F(LoadingScreenTest, WindowClosedWhileTheScreenRuns) {
    CloseWhileLoading([] { plat::headless::PushClose(); });
}

TEST_F(LoadingScreenTest, AltF4WhileTheScreenRuns) {
    CloseWhileLoading([] { plat::headless::PushSysKey(plat::kVkF4, true, true); });
}

TEST_F(LoadingScreenTest, InputBeforeACloseWaitsForTheNextScreen) {
    // Only a close at the head of the queue is taken: a key typed during
    // loading stays queued, in its place, for the login screen.
    StartLoadingScreen();
    plat::headless::PushKey('A', true);
    plat::headless::PushClose();
    EndLoadingScreen();
    EXPECT_FALSE(LoadingScreenRunning());
    EXPECT_EQ(g_fadeMode.load(), kFadeLoadingEnded);
    EXPECT_TRUE(plat::WindowExists(g_hwnd));
    plat::Message m;
    ASSERT_TRUE(plat::PeekMessage(&m, true));
    EXPECT_EQ(m.message, plat::kMsgKeyDown);
    ASSERT_TRUE(plat::PeekMessage(&m, true));
    EXPECT_EQ(m.message, plat::kMsgClose);
}

}  // namespace
