// Starts the built program as a person would and ends it by closing its window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"
#include "tests/e2e/x11_window.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"

extern char** environ;

namespace {

// A copy of the sample folder whose Update.ini names this process's update
// server, which knows the sample's version (the program then goes on).
std::string SampleFolder() {
    static testsupport::UpdateServer updates;
    std::string folder = testsupport::CopyDatakit();
    updates.WriteIni(folder);
    return folder;
}

// Starts velmora in `folder` with extra environment entries.
pid_t StartVelmora(const std::string& folder, const std::vector<std::string>& env) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        bool replaced = false;
        for (const std::string& x : env)
            if (s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        if (!replaced) all.push_back(s);
    }
    for (const std::string& x : env) all.push_back(x);
    std::vector<char*> envp;
    for (std::string& s : all) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = VELMORA_VELMORA_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        // The program ends with the test, whatever way the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(folder.c_str()) == 0) execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child's exit; -1 when it did not end in time (it is killed then).
int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// True when a good part of the picture (width x height, 8-bit RGB) is
// not black: the program's first screen is up.
bool ShowsAPicture(const std::vector<u8>& rgb, int x0, int y0, int w, int h, int stride) {
    if (rgb.empty()) return false;
    long lit = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const u8* c = &rgb[(static_cast<size_t>(y) * stride + x) * 3];
            if (c[0] + c[1] + c[2] > 30) ++lit;
        }
    return lit * 20 > static_cast<long>(w) * h;
}

// Starts velmora with the SDL back end on a copy of the sample folder and
// waits for its window.
void StartWithWindow(x11test::Client& x, bool windowed, pid_t* pid, unsigned long* w) {
    std::string folder = SampleFolder();
    *pid = StartVelmora(
        folder, {"VELMORA_BACKEND=sdl", std::string("VELMORA_WINDOWED=") + (windowed ? "1" : "0"),
                 "VELMORA_REGISTRY=" + folder + "/velmora.reg"});
    ASSERT_GT(*pid, 0);
    *w = 0;
    for (int i = 0; i < 500 && !*w; ++i) {
        *w = x.FindWindowOf(*pid);
        if (!*w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!*w) {
        WaitExit(*pid, 0);
        FAIL() << "no window appeared";
    }
}

}  // namespace

TEST(Velmora, SdlWindowShowsThePictureAndClosingItEndsTheProgram) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    x11test::Client x;
    ASSERT_TRUE(x.ok());
    pid_t pid = 0;
    unsigned long w = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithWindow(x, true, &pid, &w));
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(w, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Wait for the program's first screen.
    std::vector<u8> rgb;
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        shown = x.Grab(w, 640, 480, &rgb) && ShowsAPicture(rgb, 0, 0, 640, 480, 640);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (rgb.size() == 640u * 480u * 3) {
        plat::Rgb8Image out;
        out.width = 640;
        out.height = 480;
        out.rgb = rgb;
        plat::WritePng(testsupport::OutputPath("e2e_velmora_window.png"), out);
    }
    EXPECT_TRUE(shown) << "the window shows no picture";

    // Close it as a window manager would.
    ASSERT_TRUE(x.Close(w));
    EXPECT_EQ(WaitExit(pid, 20), 0);
}

TEST(Velmora, FullScreenByDefaultWithTheAspectKept) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    x11test::Client x;
    ASSERT_TRUE(x.ok());
    pid_t pid = 0;
    unsigned long w = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithWindow(x, false, &pid, &w));
    int sw = 0, sh = 0, width = 0, height = 0;
    x.ScreenSize(&sw, &sh);
    bool covers = false;
    for (int i = 0; i < 250 && !covers; ++i) {
        covers = x.Size(w, &width, &height) && width == sw && height == sh;
        if (!covers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(covers) << width << "x" << height << " on " << sw << "x" << sh;
    // The picture as large as fits, centred, with black beside it.
    int vw = sw * 3 <= sh * 4 ? sw : sh * 4 / 3, vh = vw * 3 / 4;
    int vx = (sw - vw) / 2, vy = (sh - vh) / 2;
    std::vector<u8> rgb;
    bool shown = false;
    for (int i = 0; i < 500 && !shown && covers; ++i) {
        shown = x.Grab(w, sw, sh, &rgb) && ShowsAPicture(rgb, vx, vy, vw, vh, sw);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(shown) << "the screen shows no picture";
    ASSERT_TRUE(x.Close(w));
    EXPECT_EQ(WaitExit(pid, 20), 0);
}

TEST(Velmora, HeadlessRunFollowsItsScript) {
    std::string folder = SampleFolder();
    std::string shot = folder + "/frame.png";
    std::string script = folder + "/input.txt";
    testsupport::WriteBytes(script, "at 5000 shot " + shot + "\nat 6000 close\n");
    pid_t pid = StartVelmora(folder, {"VELMORA_BACKEND=headless", "VELMORA_INPUT_SCRIPT=" + script,
                                      "VELMORA_REGISTRY=" + folder + "/velmora.reg"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 60), 0);
    plat::Rgb8Image img;
    ASSERT_TRUE(plat::ReadPng(shot, &img));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    EXPECT_TRUE(ShowsAPicture(img.rgb, 0, 0, 640, 480, 640));
}
