/*
 * Drives the headless backend from input scripts and checks when each event arrives on the virtual
 * clock. A script is loaded whole from a file; its events fall due as Sleep moves the clock or as
 * a waiting GetMessage jumps to the next one, and they come out through the ordinary message
 * calls. The HeadlessStart tests start and stop the platform themselves, since it reads its
 * environment variables at that point. They put those variables back in order for the tests that
 * follow.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <fstream>

#include "platform/image.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/support.h"

using namespace plat;
using wintest::HeadlessWindow;

namespace {

// LoadInputScript takes a path, so the text is first written to a file in a temporary folder.
std::string Script(const std::string& text) {
    std::string path = testsupport::TempDir() + "/input.txt";
    testsupport::WriteBytes(path, text);
    return path;
}

}  // namespace

// The sleep of a minute only moves the virtual clock, so the test does not really wait.
TEST_F(HeadlessWindow, TheClockIsVirtual) {
    EXPECT_TRUE(VirtualClockActive());
    u32 t0 = TimeGetTime();
    Sleep(60000);
    EXPECT_GE(TimeGetTime() - t0, 60000u);
}

TEST_F(HeadlessWindow, ScriptEventsArriveWhenTheirTimeHasCome) {
    ASSERT_TRUE(
        headless::LoadInputScript(Script("# a comment\n"
                                         "\n"
                                         "at 100 move 10 20\n"
                                         "at 200 press left 11 21\n"
                                         "at 250 release left 11 21\n"
                                         "at 300 key A down\n"
                                         "at 300 key 0x41 up\n"
                                         "at 400 dblclick right 5 5\n"
                                         "at 500 close\n")));
    u32 start = TimeGetTime();
    Message m;
    EXPECT_FALSE(PeekMessage(&m, true));   // nothing is due yet
    std::vector<std::pair<u32, u32>> got;  // message, ms after start
    // Seven events, seven messages. When nothing is due, the sleep moves the clock on by 10 ms
    // until the next one is.
    while (got.size() < 7) {
        if (PeekMessage(&m, true)) {
            got.push_back({m.message, TimeGetTime() - start});
            DispatchMessage(m);  // close is refused? no: default destroys at the end
        } else {
            Sleep(10);
        }
    }
    std::vector<u32> msgs;
    for (auto& g : got) msgs.push_back(g.first);
    // The letter A and the code 0x41 name the same key, so its down and up are written in both
    // forms.
    EXPECT_EQ(msgs, (std::vector<u32>{kMsgMouseMove, kMsgLButtonDown, kMsgLButtonUp, kMsgKeyDown,
                                      kMsgKeyUp, kMsgRButtonDblClk, kMsgClose}));
    EXPECT_GE(got[0].second, 100u);
    // Below 200, the time of the second event, so the first did not wait for its successor.
    EXPECT_LT(got[0].second, 200u);
    EXPECT_GE(got[6].second, 500u);
    EXPECT_FALSE(WindowExists(window));
    EXPECT_EQ(headless::ScriptEventsLeft(), 0u);
    // Times and positions are numbers even when they are one digit; only a
    // key may be written as its letter or digit.
    int x = -1, y = -1;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

// With an empty queue GetMessage does not wait out the hour: it moves the clock to the event at
// 3600000 ms and returns it.
TEST_F(HeadlessWindow, WaitingJumpsTheClockToTheNextEvent) {
    ASSERT_TRUE(headless::LoadInputScript(Script("at 3600000 key 27 down\n")));
    u32 start = TimeGetTime();
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, kMsgKeyDown);
    EXPECT_EQ(m.wParam, static_cast<WParam>(kVkEscape));
    EXPECT_GE(TimeGetTime() - start, 3600000u);
}

TEST_F(HeadlessWindow, ScriptCapsDialogAndShot) {
    OpenDisplay();
    std::string dir = testsupport::TempDir();
    ASSERT_TRUE(headless::LoadInputScript(
        Script("at 10 caps on\n"
               "at 20 shot " +
               dir + "/s.png\nat 30 shot " + dir + "/s.ppm\nat 40 minimise\nat 50 restore\n")));
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    px[0] = 0xFFFF;
    Present();
    Message m;
    std::vector<WParam> sizes;
    // Runs until the script is used up and the queue is empty. The peek leaves its message in
    // place for GetMessage, whose waiting carries the clock to the next event.
    while (headless::ScriptEventsLeft() > 0 || PeekMessage(&m, false)) {
        if (GetMessage(&m) == 1 && m.message == kMsgSize) sizes.push_back(m.wParam);
    }
    // The low bit is the toggle state of Caps Lock, not whether the key is held.
    EXPECT_EQ(GetKeyState(kVkCapital) & 1, 1);
    EXPECT_EQ(sizes, (std::vector<WParam>{kSizeMinimized, kSizeRestored}));
    EXPECT_EQ(testsupport::ReadBytes(dir + "/s.png").size() > 8, true);
    // The header "P6\n640 480\n255\n" takes 15 bytes, and three bytes for each pixel follow.
    EXPECT_EQ(testsupport::ReadBytes(dir + "/s.ppm").size(), 15u + 640u * 480u * 3);
}

// A settle pauses in real time while the virtual clock stands still: the
// events after it come at their own times, however long the pause was.
TEST_F(HeadlessWindow, SettlePausesInRealTimeWithTheClockStopped) {
    ASSERT_TRUE(headless::LoadInputScript(Script("at 10 settle 150\nat 20 key A down\n")));
    const u32 start = TimeGetTime();
    // Reads the system's monotonic clock directly, since the platform's own clock is virtual here
    // and would not show the pause.
    auto realMs = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double realStart = realMs();
    Message m;
    while (!PeekMessage(&m, true)) Sleep(1);
    EXPECT_EQ(m.message, kMsgKeyDown);
    EXPECT_GE(realMs() - realStart, 150.0);
    EXPECT_GE(TimeGetTime() - start, 20u);
    // Had the pause of 150 ms counted on the virtual clock, the key would have come at 150 or
    // later.
    EXPECT_LT(TimeGetTime() - start, 150u);
}

TEST_F(HeadlessWindow, MalformedScriptsAreRefusedWhole) {
    const char* bad[] = {
        "at x key 65 down\n",
        "at 10 key 65 sideways\n",
        "at 10 key 300 down\n",
        "at 10 move 1\n",
        "at 10 press middle 1 1\n",
        "at -5 close\n",
        "10 close\n",
        "at 10 fly\n",
        "at 10 close now\n",
        "at 10 caps maybe\n",
        "at 10 dialog\n",
        "at 10 settle\n",
        "at 10 settle -1\n",
        "at 10 settle 60001\n",
    };
    for (const char* text : bad) {
        // A valid line comes first, so a count of 0 shows that the good event was dropped along
        // with the bad one and not kept as a half-loaded script.
        std::string s = std::string("at 1 close\n") + text;
        EXPECT_FALSE(headless::LoadInputScript(Script(s))) << text;
        EXPECT_EQ(headless::ScriptEventsLeft(), 0u) << text;
    }
    EXPECT_FALSE(headless::LoadInputScript("/nonexistent/script"));
}

TEST(HeadlessStart, ScriptAndLogFileFromTheEnvironment) {
    std::string dir = testsupport::TempDir();
    std::string script = dir + "/s.txt";
    testsupport::WriteBytes(script, std::string_view("at 5 close\n"));
    setenv("VELMORA_INPUT_SCRIPT", script.c_str(), 1);
    setenv("VELMORA_HEADLESS_LOG", (dir + "/log.txt").c_str(), 1);
    ASSERT_TRUE(InitWith(Backend::Headless));
    WindowId w = CreateMainWindow("t", DefWindowProc);
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, kMsgClose);
    SetCursor(CursorKind::Attack);
    // The log file is read after the shutdown, which also turns the virtual clock off.
    Shutdown();
    EXPECT_FALSE(VirtualClockActive());
    std::vector<u8> log = testsupport::ReadBytes(dir + "/log.txt");
    EXPECT_EQ(std::string(log.begin(), log.end()), "cursor 1\n");

    testsupport::WriteBytes(script, std::string_view("at 5 explode\n"));
    // A script that cannot be parsed makes the whole start fail and leaves the platform
    // uninitialised, so a wrong script is not passed over in silence.
    EXPECT_FALSE(InitWith(Backend::Headless));
    EXPECT_FALSE(IsInitialised());
    // Otherwise every later start in this process would load the bad script and fail.
    unsetenv("VELMORA_INPUT_SCRIPT");
    unsetenv("VELMORA_HEADLESS_LOG");
    (void)w;
}

TEST(HeadlessStart, InitChoosesTheBackendByName) {
    setenv("VELMORA_BACKEND", "headless", 1);
    ASSERT_TRUE(Init());
    EXPECT_EQ(CurrentBackend(), Backend::Headless);
    Shutdown();
    Shutdown();  // twice is harmless
    setenv("VELMORA_BACKEND", "nonsense", 1);
    EXPECT_FALSE(Init());
    // Puts a usable name back, so that a later Init in this process does not meet the unknown one.
    setenv("VELMORA_BACKEND", "headless", 1);
}

// The script line sends command 1004 to whichever dialog is open, here 155. The procedure ends
// with the command's number, so the result shows which one came.
TEST_F(HeadlessWindow, ScriptPressesTheOpenDialogsButton) {
    std::string dir = testsupport::TempDir();
    testsupport::WriteBytes(dir + "/s.txt", std::string_view("at 3000 dialog 1004\n"));
    ASSERT_TRUE(headless::LoadInputScript(dir + "/s.txt"));
    u32 start = TimeGetTime();
    auto proc = [](WindowId d, u32 m, WParam wp, LParam) -> LResult {
        if (m == kMsgCommand) DialogEnd(d, static_cast<LResult>(wp));
        return 0;
    };
    EXPECT_EQ(DialogRun(155, window, proc), 1004);
    EXPECT_GE(TimeGetTime() - start, 3000u);
}

// The shot falls due at 10 ms, before anything was presented. The peek takes the event but no file
// is written yet; the request waits, and the first Present writes it.
TEST_F(HeadlessWindow, AShotBeforeTheFirstFrameTakesTheFirstFrame) {
    OpenDisplay();
    std::string dir = testsupport::TempDir();
    ASSERT_TRUE(headless::LoadInputScript(Script("at 10 shot " + dir + "/first.png\n")));
    Sleep(20);
    Message m;
    PeekMessage(&m, true);
    EXPECT_TRUE(testsupport::ReadBytes(dir + "/first.png").empty());
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    px[0] = 0xF800;
    Present();
    Rgb8Image img;
    ASSERT_TRUE(ReadPng(dir + "/first.png", &img));
    EXPECT_EQ(img.rgb[0], 255);
}
