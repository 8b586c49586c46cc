/*
 * Checks the SDL backend of the platform layer, from pure conversions up to a real window. The
 * first tests call the key, viewport and cursor helpers directly and need no display. The window
 * tests share a fixture that starts the backend and creates one main window. They push synthetic
 * SDL events, sync with the platform thread and compare the messages that come out, or present a
 * patterned work surface and compare the pixels read back. Settings reach the backend through
 * environment variables, so they must be in place before InitWith. The last tests start and stop
 * the backend themselves, once with no display that can be reached.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/cursor_images.h"
#include "platform/dialog.h"
#include "platform/dialog_paint.h"
#include "platform/image.h"
#include "platform/sdl_input.h"
#include "platform/sdl_testing.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"

using namespace plat;
using wintest::Drain;

// Several scancodes may share one code: both Shift keys give 16, and LANG1 and the right Alt both
// give 21. Zero means "no key", and it is also the answer for numbers outside SDL's range, such as
// -1 and 100000, so the lookup has to bound its argument.
TEST(SdlKeyTable, ScancodesBecomeVirtualKeys) {
    struct Case {
        int scancode;
        int vk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 65},
        {SDL_SCANCODE_M, 77},
        {SDL_SCANCODE_Z, 90},
        {SDL_SCANCODE_0, 48},
        {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_BACKSPACE, 8},
        {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_LSHIFT, 16},
        {SDL_SCANCODE_RSHIFT, 16},
        {SDL_SCANCODE_LCTRL, 17},
        {SDL_SCANCODE_RCTRL, 17},
        {SDL_SCANCODE_LALT, 18},
        {SDL_SCANCODE_CAPSLOCK, 20},
        {SDL_SCANCODE_LANG1, 21},
        {SDL_SCANCODE_RALT, 21},
        {SDL_SCANCODE_LANG2, 25},
        {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_LEFT, 37},
        {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_RIGHT, 39},
        {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_KP_0, 96},
        {SDL_SCANCODE_KP_1, 97},
        {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F4, 115},
        {SDL_SCANCODE_F10, 121},
        {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_SEMICOLON, 186},
        {SDL_SCANCODE_EQUALS, 187},
        {SDL_SCANCODE_COMMA, 188},
        {SDL_SCANCODE_MINUS, 189},
        {SDL_SCANCODE_PERIOD, 190},
        {SDL_SCANCODE_SLASH, 191},
        {SDL_SCANCODE_GRAVE, 192},
        {SDL_SCANCODE_LEFTBRACKET, 219},
        {SDL_SCANCODE_BACKSLASH, 220},
        {SDL_SCANCODE_RIGHTBRACKET, 221},
        {SDL_SCANCODE_APOSTROPHE, 222},
        // Keys the game does not use.
        {SDL_SCANCODE_LGUI, 0},
        {SDL_SCANCODE_F13, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_KP_PLUS, 0},
        {-1, 0},
        {100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdlinput::VirtualKeyFromScancode(c.scancode), c.vk) << "scancode " << c.scancode;
}

// The picture is 4:3 and centred, with bars on the longer side. At 1920x1080 the height limits it:
// 1080 * 4 / 3 = 1440 wide, with (1920 - 1440) / 2 = 240 left over on each side. At 800x1000 the
// width limits it: 600 high, 200 down. A 1x1 window must still give a 1x1 picture, although 1 * 3
// / 4 rounds down to 0.
TEST(SdlViewport, PictureKeepsItsAspect) {
    struct Case {
        int w, h;
        sdlinput::Viewport want;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1024, 768, {0, 0, 1024, 768}},
        {800, 1000, {0, 200, 800, 600}},    {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        sdlinput::Viewport v = sdlinput::FitViewport(c.w, c.h);
        EXPECT_EQ(v.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(v.h, c.want.h) << c.w << "x" << c.h;
    }
}

// The viewport's offset is taken off, the rest is scaled to 640x480 rounding down, and the result
// is clamped. In a 1920x1080 window, (100, 500) lies in the left bar, so x becomes 0, while y is
// 500 * 480 / 1080 = 222. Likewise x = 1679 gives 1439 * 640 / 1440 = 639, the last column.
TEST(SdlViewport, WindowPositionsBecomeClampedLogicalPixels) {
    struct Case {
        int winW, winH, x, y, lx, ly;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 0, 0},
        {640, 480, 639, 479, 639, 479},
        {640, 480, 700, -3, 639, 0},
        {1920, 1080, 240, 0, 0, 0},
        {1920, 1080, 100, 500, 0, 222},
        {1920, 1080, 1679, 1079, 639, 479},
        {1920, 1080, 1900, 540, 639, 240},
        {1280, 960, 641, 481, 320, 240},
    };
    for (const Case& c : cases) {
        // No clamped result can be -1, so an output that was never written fails the comparison.
        int lx = -1, ly = -1;
        sdlinput::WindowToLogical(sdlinput::FitViewport(c.winW, c.winH), c.x, c.y, &lx, &ly);
        EXPECT_EQ(lx, c.lx) << c.winW << " " << c.x << "," << c.y;
        EXPECT_EQ(ly, c.ly) << c.winH << " " << c.x << "," << c.y;
    }
}

TEST(CursorImages, FourDistinctPicturesWithHotSpotsInside) {
    // Holds the pictures of the earlier kinds, so each new one is compared with all before it.
    std::vector<std::vector<u32>> seen;
    for (int k = 0; k < 4; ++k) {
        CursorImage img = MakeCursorImage(static_cast<CursorKind>(k));
        // Fatal, because the hot spot check below indexes the pixels by width and height.
        ASSERT_EQ(img.argb.size(), static_cast<size_t>(img.width * img.height));
        EXPECT_GE(img.hotX, 0);
        EXPECT_LT(img.hotX, img.width);
        EXPECT_LT(img.hotY, img.height);
        // The hot spot is on the drawn shape, not on a transparent pixel.
        EXPECT_NE(img.argb[img.hotY * img.width + img.hotX], 0u) << k;
        for (const auto& s : seen) EXPECT_NE(s, img.argb);
        seen.push_back(img.argb);
        // A picture for a person to look at.
        Rgb8Image rgb;
        rgb.width = img.width;
        rgb.height = img.height;
        for (u32 p : img.argb) {
            // The top byte of a pixel is its alpha. Any non-zero alpha counts as drawn;
            // transparent pixels get a flat green, so that both black and white parts of a cursor
            // stand out in the PNG.
            bool on = p >> 24;
            rgb.rgb.push_back(on ? (p >> 16) & 0xFF : 96);
            rgb.rgb.push_back(on ? (p >> 8) & 0xFF : 160);
            rgb.rgb.push_back(on ? p & 0xFF : 96);
        }
        WritePng(testsupport::OutputPath("cursor" + std::to_string(k) + ".png"), rgb);
    }
}

namespace {

// Gives each test a running SDL backend and a main window whose display is still closed; a test
// that needs the display calls Open. Derived fixtures change the two flags in their constructors,
// which run before SetUp reads them.
class SdlWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unset and an empty DISPLAY both skip the test. GoogleTest still calls TearDown after
        // a skip, so Shutdown then runs without a preceding InitWith.
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        // Both variables are written or removed afresh for every test, so a value left by the
        // previous fixture cannot leak into this one.
        setenv("VELMORA_WINDOWED", windowed ? "1" : "0", 1);
        // The software renderer reads back exactly what it was given.
        if (softwareRenderer)
            setenv("SDL_RENDER_DRIVER", "software", 1);
        else
            unsetenv("SDL_RENDER_DRIVER");
        // The call log and the handler outlive a test. They are reset before the window is
        // created, because creation itself logs a message that one test counts.
        wintest::Calls().clear();
        wintest::Handler() = nullptr;
        ASSERT_TRUE(InitWith(Backend::Sdl));
        window = CreateMainWindow("벨모라", wintest::Proc);
        ASSERT_NE(window, 0);
    }
    void TearDown() override {
        Shutdown();
        // Done here rather than in the test that sets it, so that it also happens when an ASSERT
        // leaves that test early.
        unsetenv("VELMORA_PIXEL_FORMAT");
    }
    // Opens the display, limits input to pushed events and throws away the messages that opening
    // caused, so later counts start from nothing. A failed ASSERT leaves only this helper, not the
    // calling test.
    void Open() {
        ASSERT_TRUE(DisplayOpen(window));
        ASSERT_TRUE(sdltest::OnlyPushedEvents(true));
        Drain();
    }
    // Messages of the given kinds that arrived after the pushes so far.
    std::vector<Message> Take(std::initializer_list<u32> kinds) {
        // Sync comes first, so that the events pushed so far have become messages before the queue
        // is emptied. Messages of other kinds are dropped for good: kinds that must be compared
        // with each other belong in one call.
        EXPECT_TRUE(sdltest::Sync());
        std::vector<Message> out;
        for (const Message& m : Drain())
            for (u32 k : kinds)
                if (m.message == k) out.push_back(m);
        return out;
    }
    bool windowed = true;
    bool softwareRenderer = true;
    WindowId window = 0;
};

// Fills the work surface with values that vary along both axes, so a shifted or skewed picture
// shows up. The pitch counts pixels, so callers halve the byte pitch. For x = 3, y = 2 the value
// is 111 + 2062 + 1 * 7 = 2180. Sums beyond 16 bits are cut by the mask, and 0x7FFF also keeps the
// top bit clear for 555 pixels.
void Pattern(u16* px, int pitchPixels, u16 mask) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            px[y * pitchPixels + x] = static_cast<u16>((x * 37 + y * 1031 + (x ^ y) * 7) & mask);
}

}  // namespace

TEST_F(SdlWindow, CreateIsSynchronousAndTheWindowWaitsForTheDisplay) {
    // Read before anything pumps messages: the create message must already have reached the window
    // procedure, on this thread, when CreateMainWindow returned.
    ASSERT_EQ(wintest::Calls().size(), 1u);
    EXPECT_EQ(wintest::Calls()[0].message, kMsgCreate);
    EXPECT_EQ(wintest::Calls()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(sdltest::WindowShown());
    // Called directly instead of through Open, which would drain the size message checked at the
    // end.
    ASSERT_TRUE(DisplayOpen(window));
    EXPECT_TRUE(sdltest::WindowShown());
    EXPECT_FALSE(sdltest::WindowFullscreen());
    EXPECT_FALSE(sdltest::TextInputActive());
    int w = 0, h = 0;
    ASSERT_TRUE(sdltest::WindowSize(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    auto sizes = Take({kMsgSize});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].wParam, kSizeRestored);
}

TEST_F(SdlWindow, PresentedFrameReadsBackUnchanged) {
    Open();
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    Pattern(px, pitch / 2, 0xFFFF);
    // From another thread, as the loading screen does.
    std::thread t([] { EXPECT_EQ(Present(), SurfaceResult::Ok); });
    // The frame has to be handed over before it is read back, and px must not change until the
    // comparison is done.
    t.join();
    std::vector<u16> back;
    int w = 0, h = 0;
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    int wrong = 0;
    // Counts differences rather than expecting each pixel, so a bad frame gives one failure
    // instead of up to 307200. The single index fits both buffers as long as a row of the work
    // surface is 1280 bytes.
    for (int i = 0; i < 640 * 480; ++i) wrong += back[i] != px[i];
    EXPECT_EQ(wrong, 0);
}

TEST_F(SdlWindow, Rgb555FrameReadsBackUnchanged) {
    // SetUp has already started the backend with the default format, so it is stopped and started
    // again with the variable in place. The old window went with it, and a new one must be created
    // before Open.
    Shutdown();
    setenv("VELMORA_PIXEL_FORMAT", "555", 1);
    ASSERT_TRUE(InitWith(Backend::Sdl));
    window = CreateMainWindow("t", wintest::Proc);
    Open();
    EXPECT_EQ(DisplayFormat(), PixelFormat::Rgb555);
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    Pattern(px, pitch / 2, 0x7FFF);
    ASSERT_EQ(Present(), SurfaceResult::Ok);
    std::vector<u16> back;
    int w = 0, h = 0;
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));
    ASSERT_EQ(back.size(), 640u * 480u);
    int wrong = 0;
    // A 555 pixel uses 15 bits, so the top bit of what comes back is left out of the comparison.
    for (int i = 0; i < 640 * 480; ++i) wrong += (back[i] & 0x7FFF) != px[i];
    EXPECT_EQ(wrong, 0);
}

// Alt turns a key press into a system key message, and so does F10 even without Alt. The right Alt
// is the exception: it arrives as plain key 21 with no Alt bit, although its modifier is set.
TEST_F(SdlWindow, KeysBecomeTheRightMessages) {
    Open();
    struct Case {
        int scancode;
        bool down, repeat;
        int mod;
        u32 message;
        int vk;
        bool repeatBit, altBit;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, true, false, 0, kMsgKeyDown, 65, false, false},
        {SDL_SCANCODE_A, true, true, 0, kMsgKeyDown, 65, true, false},
        {SDL_SCANCODE_A, false, false, 0, kMsgKeyUp, 65, true, false},
        {SDL_SCANCODE_RALT, true, false, KMOD_RALT, kMsgKeyDown, 21, false, false},
        {SDL_SCANCODE_LANG2, true, false, 0, kMsgKeyDown, 25, false, false},
        {SDL_SCANCODE_KP_ENTER, true, false, 0, kMsgKeyDown, 13, false, false},
        {SDL_SCANCODE_LALT, true, false, KMOD_LALT, kMsgSysKeyDown, 18, false, true},
        {SDL_SCANCODE_F10, true, false, 0, kMsgSysKeyDown, 121, false, false},
        {SDL_SCANCODE_F4, true, false, KMOD_LALT, kMsgSysKeyDown, 115, false, true},
        {SDL_SCANCODE_1, true, false, KMOD_LALT, kMsgSysKeyDown, 49, false, true},
    };
    for (const Case& c : cases) {
        // One event at a time, so that the single message taken below can only belong to this row.
        ASSERT_TRUE(sdltest::PushKey(c.scancode, c.down, c.repeat, c.mod));
        auto ms = Take({kMsgKeyDown, kMsgKeyUp, kMsgSysKeyDown, kMsgSysKeyUp});
        ASSERT_EQ(ms.size(), 1u) << "scancode " << c.scancode;
        EXPECT_EQ(ms[0].message, c.message) << "scancode " << c.scancode;
        EXPECT_EQ(ms[0].wParam, static_cast<WParam>(c.vk)) << "scancode " << c.scancode;
        u64 l = static_cast<u64>(ms[0].lParam);
        // Bit 30 says that the key was already down, which holds for a repeat and for a release.
        // Bit 29 says that Alt is held, so the F10 row has a system message with this bit clear.
        EXPECT_EQ(((l >> 30) & 1) != 0, c.repeatBit) << "scancode " << c.scancode;
        EXPECT_EQ(((l >> 29) & 1) != 0, c.altBit) << "scancode " << c.scancode;
        // The only F4 row has Alt held, so Alt+F4 must be the one accelerator here; Alt+1 is a
        // system key but is not taken.
        EXPECT_EQ(TranslateAccelerator(ms[0]), c.scancode == SDL_SCANCODE_F4);
    }
    // A key the game does not use gives nothing.
    ASSERT_TRUE(sdltest::PushKey(SDL_SCANCODE_LGUI, true, false, 0));
    EXPECT_TRUE(Take({kMsgKeyDown, kMsgSysKeyDown}).empty());
}

TEST_F(SdlWindow, MouseEventsBecomeLogicalMessages) {
    Open();
    // The window is 640x480, so the viewport is the whole window and positions come through
    // unscaled.
    ASSERT_TRUE(sdltest::PushMouseMotion(100, 50));
    auto moves = Take({kMsgMouseMove});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(PointX(moves[0].lParam), 100);
    EXPECT_EQ(PointY(moves[0].lParam), 50);
    // The polled position must agree with the message, since callers may use either one.
    int x, y;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    // The arguments after the position are right button, pressed, and click count. A press with
    // count 2 becomes a double click message in place of a button down, while its release stays an
    // ordinary button up.
    ASSERT_TRUE(sdltest::PushMouseButton(10, 20, false, true, 1));
    ASSERT_TRUE(sdltest::PushMouseButton(10, 20, false, false, 1));
    ASSERT_TRUE(sdltest::PushMouseButton(10, 20, false, true, 2));
    ASSERT_TRUE(sdltest::PushMouseButton(10, 20, false, false, 2));
    // Far outside the window on both axes, to show that button positions are clamped as well: -40
    // becomes 0 and 900 becomes 479.
    ASSERT_TRUE(sdltest::PushMouseButton(-40, 900, true, true, 1));
    ASSERT_TRUE(sdltest::PushMouseButton(-40, 900, true, false, 1));
    auto ms = Take({kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, kMsgRButtonDown,
                    kMsgRButtonUp, kMsgRButtonDblClk});
    std::vector<u32> kinds;
    for (auto& m : ms) kinds.push_back(m.message);
    EXPECT_EQ(kinds, (std::vector<u32>{kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk,
                                       kMsgLButtonUp, kMsgRButtonDown, kMsgRButtonUp}));
    ASSERT_EQ(ms.size(), 6u);
    EXPECT_EQ(PointX(ms[0].lParam), 10);
    EXPECT_EQ(PointY(ms[0].lParam), 20);
    EXPECT_EQ(PointX(ms[4].lParam), 0);  // clamped
    EXPECT_EQ(PointY(ms[4].lParam), 479);
}

TEST_F(SdlWindow, WindowEventsBecomeCloseSizeAndButtonUps) {
    // Answers the close message itself, because the rest of the test still needs the window. All
    // other messages keep their default handling.
    wintest::Handler() = [](WindowId w, u32 m, WParam wp, LParam lp) -> LResult {
        return m == kMsgClose ? 0 : DefWindowProc(w, m, wp, lp);  // the window stays
    };
    Open();
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(Take({kMsgClose}).size(), 1u);

    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    auto s = Take({kMsgSize});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].wParam, kSizeMinimized);
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_RESTORED));
    s = Take({kMsgSize});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].wParam, kSizeRestored);

    // Hiding counts as minimizing and showing as restoring. Both events are pushed before one
    // Take, so their order is checked too.
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_HIDDEN));
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_SHOWN));
    s = Take({kMsgSize});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].wParam, kSizeMinimized);
    EXPECT_EQ(s[1].wParam, kSizeRestored);

    ASSERT_TRUE(sdltest::PushMouseButton(30, 30, false, true, 1));
    // Asks for no messages; it is called to get the press processed before the key state is read.
    Take({});
    // A negative state means that the button is down.
    EXPECT_LT(GetKeyState(kVkLButton), 0);
    // The real release may go to another window once focus is lost, so a button still held must
    // get its button up here, ahead of the minimize message. Otherwise it would seem to be held
    // for good.
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    auto ms = Take({kMsgLButtonUp, kMsgSize});
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].message, kMsgLButtonUp);
    EXPECT_EQ(ms[1].wParam, kSizeMinimized);
    EXPECT_EQ(GetKeyState(kVkLButton), 0);
    ASSERT_TRUE(sdltest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    s = Take({kMsgSize});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].wParam, kSizeRestored);
}

TEST_F(SdlWindow, CursorKindsShowOurImages) {
    Open();
    EXPECT_EQ(sdltest::ShownCursor(), 0);
    // The cursor starts as kind 0, so 0 comes last: each step is then a real change, and the
    // return to the first image is covered too.
    for (int k : {1, 2, 3, 0}) {
        SetCursor(static_cast<CursorKind>(k));
        ASSERT_TRUE(sdltest::Sync());
        EXPECT_EQ(sdltest::ShownCursor(), k);
    }
}

namespace {
// The dialog procedure captures nothing, so it passes what it saw to the test through these
// globals.
std::vector<u16> g_dialogPicture;
int g_dialogW = 0, g_dialogH = 0;
bool g_dialogWindowShown = false;
}  // namespace

TEST_F(SdlWindow, DialogShowsBeforeTheDisplayAndACancelClickEndsIt) {
    // Open is not used, because the display has to stay closed for this test.
    ASSERT_TRUE(sdltest::OnlyPushedEvents(true));
    EXPECT_FALSE(sdltest::WindowShown());
    // Runs the whole exchange from inside the dialog: the init message sets the two progress bars,
    // the paint message takes the picture and pushes a click on Cancel, and the command caused by
    // that click ends the dialog. Without the command DialogRun would not return.
    auto proc = [](WindowId d, u32 m, WParam wp, LParam) -> LResult {
        if (m == kMsgInitDialog) {
            SendMessage(DialogItem(d, 1010), kMsgProgressSetPos, 40, 0);
            SendMessage(DialogItem(d, 1011), kMsgProgressSetPos, 75, 0);
        }
        if (m == kMsgPaint) {
            // Lets the platform thread catch up, so that the window state and the pixels read next
            // belong to this paint.
            sdltest::Sync();
            g_dialogWindowShown = sdltest::WindowShown();
            sdltest::ReadBack(&g_dialogPicture, &g_dialogW, &g_dialogH);
            // The Cancel button of dialog 103, in the middle of a 640x480 window.
            int x = (640 - 360) / 2 + 68 * 2 + 48, y = (480 - 310) / 2 + 20 + 124 * 2 + 12;
            // The click lands at (324, 365), from 140 + 136 + 48 and 85 + 20 + 248 + 12.
            sdltest::PushMouseButton(x, y, false, true, 1);
            sdltest::PushMouseButton(x, y, false, false, 1);
        }
        if (m == kMsgCommand && wp == 1004) DialogEnd(d, 1004);
        return 0;
    };
    EXPECT_EQ(DialogRun(103, window, proc), 1004);
    EXPECT_TRUE(g_dialogWindowShown);
    ASSERT_EQ(g_dialogW, 640);
    ASSERT_EQ(g_dialogPicture.size(), 640u * 480u);
    auto at = [](int x, int y) { return g_dialogPicture[y * 640 + x]; };
    EXPECT_EQ(at(10, 10), 0);  // no display yet: black around the dialog
    // The dialog's grey packed as 565: the channels shrink to 26, 52 and 25, which gives 0xD699.
    // The shifts bind tighter than the ors, so no brackets are needed around them.
    const u16 face = (0xD4 >> 3) << 11 | (0xD0 >> 2) << 5 | (0xC8 >> 3);
    EXPECT_EQ(at(145, 390), face);
    Rgb8Image img = ToRgb8(g_dialogPicture.data(), 640, 480, 640, PixelFormat::Rgb565);
    WritePng(testsupport::OutputPath("sdl_dialog_103.png"), img);
    // The window goes again with the dialog while the display is not up.
    ASSERT_TRUE(sdltest::Sync());
    EXPECT_FALSE(sdltest::WindowShown());
}

namespace {
std::vector<u16> g_updateDialog;
}  // namespace

// The update check's two dialogs, as the player sees them before the display
// is up: their texts in a TrueType font that covers Korean.
TEST_F(SdlWindow, UpdateDialogsShowTheirKoreanTexts) {
    ASSERT_TRUE(sdltest::OnlyPushedEvents(true));
    // An empty name means that no suitable font was found. That fails the test rather than
    // skipping it, since the pictures below depend on the glyphs.
    ASSERT_NE(DialogFontFile(), "") << "no installed font covers Korean";
    // Keeps a copy for each dialog, because the second run overwrites the global picture and the
    // pixel checks come after both.
    std::map<int, std::vector<u16>> shots;
    for (int id : {155, 103}) {
        auto proc = [](WindowId d, u32 m, WParam, LParam) -> LResult {
            if (m == kMsgInitDialog) {
                SendMessage(DialogItem(d, 1010), kMsgProgressSetPos, 40, 0);
                SendMessage(DialogItem(d, 1011), kMsgProgressSetPos, 75, 0);
            }
            if (m == kMsgPaint) {
                sdltest::Sync();
                int w = 0, h = 0;
                sdltest::ReadBack(&g_updateDialog, &w, &h);
                // Ends the dialog at its first paint, with the 0 that DialogRun is expected to
                // return.
                DialogEnd(d, 0);
            }
            return 0;
        };
        // Without this, a dialog that never painted would pass the size check with the picture of
        // the one before.
        g_updateDialog.clear();
        EXPECT_EQ(DialogRun(id, window, proc), 0);
        ASSERT_EQ(g_updateDialog.size(), 640u * 480u) << id;
        shots[id] = g_updateDialog;
        testsupport::ExpectGoldenPicture(
            ToRgb8(g_updateDialog.data(), 640, 480, 640, PixelFormat::Rgb565), "platform",
            "sdl_dialog_" + std::to_string(id));
    }
    // Strokes of two syllables by hand: ink where the glyph has a stroke, the
    // dialog's face between them (a font without Hangul draws hollow boxes).
    const u16 face = (0xD4 >> 3) << 11 | (0xD0 >> 2) << 5 | (0xC8 >> 3);
    // Ink is a pixel with every channel below a quarter of its range: under 8 of 32 for red and
    // blue, under 16 of 64 for green. Pixels without ink must equal the face exactly, so a
    // half-blended edge fails either check.
    auto ink = [](u16 p) { return (p >> 11) < 8 && ((p >> 5) & 63) < 16 && (p & 31) < 8; };
    struct Pixel {
        int dialog, x, y;
        bool inked;
    } pixels[] = {
        // 벨 of the title 벨모라: the two strokes and the bar of its ㅂ, its
        // ㅔ, the ㄹ below, and the face inside the ㅂ and between the ㄹ's bars.
        {155, 298, 188, true},
        {155, 298, 192, true},
        {155, 304, 188, true},
        {155, 304, 192, true},
        {155, 301, 190, true},
        {155, 306, 190, true},
        {155, 303, 194, true},
        {155, 306, 195, true},
        {155, 303, 196, true},
        {155, 300, 189, false},
        {155, 300, 191, false},
        {155, 303, 195, false},
        {155, 298, 195, false},
        // 파 of 파일을: the ㅍ's top and bottom bars and its two strokes, the
        // face between the strokes and left of them.
        {103, 276, 138, true},
        {103, 277, 141, true},
        {103, 280, 141, true},
        {103, 278, 145, true},
        {103, 278, 141, false},
        {103, 275, 141, false},
    };
    for (const Pixel& p : pixels) {
        const u16 v = shots[p.dialog][p.y * 640 + p.x];
        if (p.inked)
            EXPECT_TRUE(ink(v)) << p.dialog << " (" << p.x << ", " << p.y << ") " << v;
        else
            EXPECT_EQ(v, face) << p.dialog << " (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(SdlWindow, ShellStartsAProgramOfTheCurrentFolderWithoutAShell) {
    std::string dir = testsupport::TempDir();
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The program is named without a folder, so the test moves to where it lies. The script also
    // writes its output file to the current folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // A name with a space and a semicolon reaches exec as it is.
    testsupport::WriteBytes(dir + "/Patch er;.exe",
                            std::string_view("#!/bin/sh\necho \"$0\" > started\n"));
    chmod((dir + "/Patch er;.exe").c_str(), 0755);
    // A shell would split this name at the space and end the command at the semicolon.
    bool started = ShellOpen("Patch er;.exe");
    bool missing = ShellOpen("NoSuchProgram.exe");
    std::vector<u8> out;
    // The started program runs on its own, so its output is polled for: at most 250 turns of 20
    // ms, about 5 seconds, ending as soon as there is something to read.
    for (int i = 0; i < 250 && out.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = testsupport::ReadBytes(dir + "/started");
    }
    // The folder belongs to the whole process, so it is put back before the results are checked.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(started);
    EXPECT_FALSE(missing);
    EXPECT_EQ(std::string(out.begin(), out.end()), "./Patch er;.exe\n");  // the path run
}

TEST_F(SdlWindow, DestroyingTheWindowEndsThePresents) {
    // The display is opened first, so the failed Present below comes from the destroyed window and
    // not from a display that was never up.
    Open();
    DestroyWindow(window);
    EXPECT_FALSE(sdltest::WindowShown());
    EXPECT_EQ(Present(), SurfaceResult::Failed);
}

// The still login screen presents the same picture every 10 ms: only a
// changed frame is uploaded, and the platform thread sleeps in between.
TEST_F(SdlWindow, AStillFrameIsUploadedOnceAndTheIdleThreadSleeps) {
    Open();
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    Pattern(px, pitch / 2, 0xFFFF);
    std::vector<u16> back;
    int w = 0, h = 0;
    ASSERT_EQ(Present(), SurfaceResult::Ok);
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));  // uploads what waits first
    // Taken after the read back, which has flushed the first frame; taken earlier, the count could
    // still rise by that frame.
    const u64 first = sdltest::FrameUploads();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Present(), SurfaceResult::Ok);
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));
    EXPECT_EQ(sdltest::FrameUploads(), first);
    // Flips one low bit in each colour channel, so the value is sure to change, but only slightly.
    // Even that must cause exactly one upload.
    px[123 * (pitch / 2) + 45] ^= 0x0841;  // one pixel changes
    ASSERT_EQ(Present(), SurfaceResult::Ok);
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));
    EXPECT_EQ(sdltest::FrameUploads(), first + 1);
    ASSERT_EQ(back.size(), 640u * 480u);
    EXPECT_EQ(back[123 * 640 + 45], px[123 * (pitch / 2) + 45]);

    // Idle: a few turns in 600 ms (a thread that polled every 4 ms made 150).
    const u64 turns = sdltest::PlatformTurns();
    plat::Sleep(600);
    // A thread that sleeps up to 250 ms at a time needs about three turns here; 20 leaves room for
    // stray wake-ups.
    EXPECT_LE(sdltest::PlatformTurns() - turns, 20u);

    // A new frame from another thread wakes it at once: ten frames, each
    // waited for, take far less than the 250 ms the thread sleeps at most.
    const u32 start = plat::TimeGetTime();
    for (int i = 0; i < 10; ++i) {
        // Read before presenting, so that an upload finishing before the wait begins is still
        // noticed.
        const u64 before = sdltest::FrameUploads();
        // Each frame must differ from the last or it would not be uploaded. The pattern's first
        // pixel is 0, so the values start from 1.
        px[0] = static_cast<u16>(i + 1);
        std::thread([] { Present(); }).join();
        // The 5000 ms limit covers all ten frames together, since the start time is taken once. It
        // keeps a lost wake-up from hanging the test.
        while (sdltest::FrameUploads() == before && plat::TimeGetTime() - start < 5000)
            plat::Sleep(1);
    }
    // Ten full sleeps would take 2500 ms, so staying under 1500 shows that new frames cut the
    // sleep short.
    EXPECT_LT(plat::TimeGetTime() - start, 1500u);
}

// Where OpenGL draws on the processor (Mesa without a graphics driver, as
// under Xvfb), the picture is shown with SDL's software renderer instead,
// whose share of the processor is a fraction of OpenGL's there; a real
// graphics driver keeps SDL's first choice.
class SdlRendererChoice : public SdlWindow {
  protected:
    // Makes SetUp remove SDL_RENDER_DRIVER, so that the backend has a real choice to make.
    SdlRendererChoice() { softwareRenderer = false; }
};

TEST_F(SdlRendererChoice, OpenGlOnTheProcessorIsPassedOverForTheSoftwareRenderer) {
    Open();
    std::string name, firstGl;
    ASSERT_TRUE(sdltest::Renderer(&name, &firstGl));
    // These are the names of Mesa's software rasterizers. When no OpenGL renderer was reported the
    // string is empty, and neither expectation on the chosen renderer applies.
    const bool onProcessor = firstGl.find("llvmpipe") != std::string::npos ||
                             firstGl.find("softpipe") != std::string::npos ||
                             firstGl.find("swrast") != std::string::npos;
    if (onProcessor)
        EXPECT_EQ(name, "software") << firstGl;
    else if (!firstGl.empty())
        EXPECT_NE(name, "software") << firstGl;
    // What was presented is what the renderer shows.
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    Pattern(px, pitch / 2, 0x1234);
    ASSERT_EQ(Present(), SurfaceResult::Ok);
    std::vector<u16> back;
    int w = 0, h = 0;
    ASSERT_TRUE(sdltest::ReadBack(&back, &w, &h));
    ASSERT_EQ(back.size(), 640u * 480u);
    // Samples 13 rows and 16 columns, 208 pixels in all. The steps are odd, so both even and odd
    // positions are covered.
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 640; x += 41) ASSERT_EQ(back[y * 640 + x], px[y * (pitch / 2) + x]);
}

class SdlFullScreen : public SdlWindow {
  protected:
    SdlFullScreen() { windowed = false; }
};

TEST_F(SdlFullScreen, FillsTheScreenWithTheAspectKept) {
    Open();
    EXPECT_TRUE(sdltest::WindowFullscreen());
    int w = 0, h = 0;
    ASSERT_TRUE(sdltest::WindowSize(&w, &h));
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    Pattern(px, pitch / 2, 0xFFFF);
    Present();
    std::vector<u16> back;
    int bw = 0, bh = 0;
    ASSERT_TRUE(sdltest::ReadBack(&back, &bw, &bh));
    // The expected size is worked out from the actual window, because the screen size depends on
    // the machine. The picture read back covers only the viewport, without the bars.
    sdlinput::Viewport v = sdlinput::FitViewport(w, h);
    EXPECT_EQ(bw, v.w);
    EXPECT_EQ(bh, v.h);
    // Checks 4:3 by cross multiplication, without division: at 1920x1080 that is 1440 * 3 = 1080 *
    // 4 = 4320.
    EXPECT_EQ(bw * 3, bh * 4);
    // The middle of the screen is the middle of the picture.
    ASSERT_TRUE(sdltest::PushMouseMotion(v.x + v.w / 2, v.y + v.h / 2));
    auto moves = Take({kMsgMouseMove});
    ASSERT_EQ(moves.size(), 1u);
    // Halving the viewport and scaling down both round, so the centre may be off by one pixel.
    EXPECT_NEAR(PointX(moves[0].lParam), 320, 1);
    EXPECT_NEAR(PointY(moves[0].lParam), 240, 1);
}

TEST(SdlStart, RestartsAfterShutdown) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    setenv("VELMORA_WINDOWED", "1", 1);
    // The second round is the point of the test: Shutdown must leave nothing behind that stops a
    // new start, window or display.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(InitWith(Backend::Sdl));
        EXPECT_EQ(CurrentBackend(), Backend::Sdl);
        WindowId w = CreateMainWindow("t", DefWindowProc);
        ASSERT_NE(w, 0);
        EXPECT_TRUE(DisplayOpen(w));
        Shutdown();
        EXPECT_FALSE(IsInitialised());
    }
}

TEST(SdlStart, FailsWithoutADisplay) {
    const char* d = std::getenv("DISPLAY");
    // Copied, because changing the environment may invalidate the pointer from getenv. From here
    // on d only tells whether the variable was set at all.
    std::string saved = d ? d : "";
    setenv("DISPLAY", ":9876", 1);  // no server there
    // With this set, SDL could reach a Wayland display instead, and the start would not have to
    // fail.
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(InitWith(Backend::Sdl));
    EXPECT_FALSE(IsInitialised());
    std::string err = ::testing::internal::GetCapturedStderr();
    // It says so and names the way out, without the Wayland library's
    // complaint about its runtime folder.
    EXPECT_NE(err.find("the display :9876 cannot be opened"), std::string::npos) << err;
    EXPECT_NE(err.find("VELMORA_BACKEND=headless"), std::string::npos) << err;
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    // The second case: with neither variable set, the message must name both of them instead of a
    // display that cannot be opened.
    unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(InitWith(Backend::Sdl));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << err;
    EXPECT_NE(err.find("VELMORA_BACKEND=headless"), std::string::npos) << err;
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    // An unset DISPLAY is not the same as an empty one, so it is removed again rather than set to
    // the empty copy.
    if (d)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
