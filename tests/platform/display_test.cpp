/*
 * Checks the headless display, a 640x480 surface of 16-bit pixels. A caller opens the display on a
 * window, locks the surface for a pointer and pitch, draws, and calls Present, which copies the
 * pixels into a separate last frame and counts it. Injected results make a lock or present report
 * busy or lost, to show what survives a failure. The saved PNG and PPM files are made from the
 * last presented frame, not from the surface.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/image.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/support.h"

using namespace plat;
using wintest::HeadlessWindow;

namespace {

// Takes the pitch in pixels, while LockWorkSurface gives it in bytes, so callers pass pitch / 2
// (1280 / 2 = 640). The values change along rows and columns, so a shifted copy shows.
void Fill(u16* px, int pitchPixels, u16 seed) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            px[y * pitchPixels + x] = static_cast<u16>(x * 7 + y * 13 + seed);
}

}  // namespace

TEST_F(HeadlessWindow, NoSurfaceBeforeTheDisplay) {
    // Starts as a non-null pointer, and the pitch as 1, so the checks prove that a failed lock
    // clears both.
    u16* px = reinterpret_cast<u16*>(1);
    int pitch = 1;
    EXPECT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Failed);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(Present(), SurfaceResult::Failed);
    EXPECT_FALSE(DisplayOpen(0));
    EXPECT_FALSE(DisplayIsOpen());
}

// The pointer stays the same across a present, and the pitch is 640 pixels of 2 bytes with no
// padding at the row ends. The plain index up to 640 * 480 - 1 depends on that.
TEST_F(HeadlessWindow, WorkSurfaceKeepsItsPointerAndPitch) {
    OpenDisplay();
    u16* a = nullptr;
    u16* b = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&a, &pitch), SurfaceResult::Ok);
    EXPECT_EQ(pitch, 1280);
    Present();
    ASSERT_EQ(LockWorkSurface(&b, &pitch), SurfaceResult::Ok);
    EXPECT_EQ(a, b);
    // The whole surface is writable.
    a[0] = 1;
    a[640 * 480 - 1] = 2;
}

TEST_F(HeadlessWindow, PresentCopiesTheWholeSurface) {
    OpenDisplay();
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    Fill(px, pitch / 2, 5);
    EXPECT_EQ(headless::PresentCount(), 0u);
    EXPECT_TRUE(headless::LastFrame().empty());
    ASSERT_EQ(Present(), SurfaceResult::Ok);
    std::vector<u16> frame = headless::LastFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    EXPECT_EQ(frame, std::vector<u16>(px, px + 640 * 480));
    // Drawing after the present does not change the frame presented.
    px[1000] ^= 0xFFFF;
    EXPECT_NE(headless::LastFrame()[1000], px[1000]);
    EXPECT_EQ(headless::PresentCount(), 1u);
}

TEST_F(HeadlessWindow, InjectedBusyAndLostThenOk) {
    OpenDisplay();
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    // The next two presents report busy and leave the count alone, so three calls give a count of
    // 1.
    headless::InjectPresent(SurfaceResult::Busy, 2);
    EXPECT_EQ(Present(), SurfaceResult::Busy);
    EXPECT_EQ(Present(), SurfaceResult::Busy);
    EXPECT_EQ(Present(), SurfaceResult::Ok);
    EXPECT_EQ(headless::PresentCount(), 1u);
    headless::InjectPresent(SurfaceResult::Lost, 1);
    px[0] = 0x1234;
    EXPECT_EQ(Present(), SurfaceResult::Lost);
    EXPECT_NE(headless::LastFrame()[0], 0x1234);  // a lost present keeps no frame
    EXPECT_TRUE(RestoreDisplay());
    EXPECT_EQ(Present(), SurfaceResult::Ok);
    // The pixel drawn before the lost present is still on the surface after the restore, so the
    // retry shows it without drawing again.
    EXPECT_EQ(headless::LastFrame()[0], 0x1234);

    headless::InjectLock(SurfaceResult::Lost, 1);
    EXPECT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Lost);
    // A lost lock nulls the caller's pointer; it has to be locked again before any drawing.
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    EXPECT_NE(px, nullptr);
}

TEST_F(HeadlessWindow, NoPresentAfterTheWindowIsGone) {
    OpenDisplay();
    u16* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockWorkSurface(&px, &pitch), SurfaceResult::Ok);
    DestroyWindow(window);
    EXPECT_FALSE(DisplayIsOpen());
    EXPECT_EQ(Present(), SurfaceResult::Failed);
    EXPECT_EQ(headless::PresentCount(), 0u);
    px[0] = 1;  // the memory itself stays valid
}

TEST_F(HeadlessWindow, AnotherThreadMayPresent) {
    OpenDisplay();
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    Fill(px, pitch / 2, 9);
    std::thread t([] {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Present(), SurfaceResult::Ok);
    });
    t.join();
    EXPECT_EQ(headless::PresentCount(), 10u);
    // The pixel at x = 3, y = 2, where Fill put 21 + 26 + 9 = 56.
    EXPECT_EQ(headless::LastFrame()[640 * 2 + 3], px[640 * 2 + 3]);
}

TEST(DisplayFormat, Rgb565ByDefaultRgb555BySetting) {
    struct Case {
        const char* value;
        PixelFormat format;
        u32 green;
    };
    const Case cases[] = {{nullptr, PixelFormat::Rgb565, 0x07E0},
                          {"555", PixelFormat::Rgb555, 0x03E0},
                          {"565", PixelFormat::Rgb565, 0x07E0},
                          {"bogus", PixelFormat::Rgb565, 0x07E0}};
    // Each case sets the variable before starting the platform and shuts it down again, so the
    // format is chosen anew every time. Green tells the formats apart: six bits in 565, five in
    // 555. An unknown value counts as unset.
    for (const Case& c : cases) {
        if (c.value)
            setenv("VELMORA_PIXEL_FORMAT", c.value, 1);
        else
            unsetenv("VELMORA_PIXEL_FORMAT");
        ASSERT_TRUE(InitWith(Backend::Headless));
        WindowId w = CreateMainWindow("t", DefWindowProc);
        ASSERT_TRUE(DisplayOpen(w));
        EXPECT_EQ(DisplayFormat(), c.format) << (c.value ? c.value : "unset");
        EXPECT_EQ(DisplayGreenMask(), c.green);
        Shutdown();
    }
    unsetenv("VELMORA_PIXEL_FORMAT");
}

TEST_F(HeadlessWindow, SavesTheLastFrameAsPngAndPpm) {
    OpenDisplay();
    u16* px = nullptr;
    int pitch = 0;
    LockWorkSurface(&px, &pitch);
    std::string dir = testsupport::TempDir();
    EXPECT_FALSE(headless::SaveLastFramePng(dir + "/none.png"));  // nothing presented yet
    for (int i = 0; i < 640 * 480; ++i) px[i] = 0;
    px[0] = 0xF800;                // red
    px[1] = 0x07E0;                // green
    px[640 * 479 + 639] = 0x001F;  // blue
    Present();
    ASSERT_TRUE(headless::SaveLastFramePng(dir + "/f.png"));
    Rgb8Image img;
    ASSERT_TRUE(ReadPng(dir + "/f.png", &img));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    EXPECT_EQ(img.rgb[0], 255);
    EXPECT_EQ(img.rgb[1], 0);
    // Three bytes a pixel, so index 4 is the green of the second pixel. The full 6-bit green has
    // to widen to 255, not 252.
    EXPECT_EQ(img.rgb[4], 255);
    // The last pixel starts at byte 307199 * 3 = 921597, and its blue is the final byte of the
    // image.
    std::size_t last = (640u * 480u - 1) * 3;
    EXPECT_EQ(img.rgb[last + 2], 255);
    ASSERT_TRUE(headless::SaveLastFramePpm(dir + "/f.ppm"));
    std::vector<u8> ppm = testsupport::ReadBytes(dir + "/f.ppm");
    std::string head = "P6\n640 480\n255\n";
    ASSERT_EQ(ppm.size(), head.size() + 640u * 480u * 3);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + head.size()), head);
    EXPECT_EQ(ppm[head.size()], 255);
}
