// Display set-up, edit.cfg and the present sequence on the headless back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "display/display_setup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/support.h"

namespace {

// Runs display set-up on the headless back end and checks the globals it leaves, the three bytes
// it writes to edit.cfg (format, effects level, music level), and how locking and presenting
// handle injected failures. Set-up reads edit.cfg, so a test that needs particular contents writes
// them before calling Start. Depth and levels are process-wide globals, so the fixture resets them
// before each test.
plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// 255 lies outside the 0 to 100 level range, so finding it afterwards proves the sink was not
// called.
u8 g_sinkSfx = 255, g_sinkMusic = 255;
void Sink(u8 sfx, u8 music) {
    g_sinkSfx = sfx;
    g_sinkMusic = music;
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        ::unsetenv("VELMORA_PIXEL_FORMAT");
        g_colorDepth = 16;
        // Starting from 0 means a later 100 can only have come from set-up.
        g_sfxVolume = g_musicVolume = 0;
        g_sinkSfx = g_sinkMusic = 255;
        display::SetLevelSink(Sink);
    }
    void TearDown() override {
        display::SetLevelSink(nullptr);
        plat::Shutdown();
        ::unsetenv("VELMORA_PIXEL_FORMAT");
    }
    // Starts the back end, creates the window and sets the display up.
    void Start(bool rgb555 = false) {
        // Must precede InitWith. Without it the tests expect a detected depth of 16, with it 15.
        if (rgb555) ::setenv("VELMORA_PIXEL_FORMAT", "555", 1);
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        plat::WindowId w = 0;
        ASSERT_EQ(CreateMainWindow(Proc, &w), kOk);
        ASSERT_EQ(InitDisplay(w), kOk);
        ASSERT_TRUE(LockSurfaces());
    }
    std::vector<u8> EditCfg() { return testsupport::ReadBytes(kit_ + "/edit.cfg"); }
    void SetEditCfg(const std::string& bytes) {
        testsupport::WriteBytes(kit_ + "/edit.cfg", bytes);
    }
    std::string kit_;
};

TEST_F(DisplayTest, NoEditCfgUsesTheDetectedFormatAndFullLevels) {
    std::remove((kit_ + "/edit.cfg").c_str());
    Start();
    EXPECT_EQ(g_colorDepth, 16);
    EXPECT_EQ(g_sfxVolume, 100);
    EXPECT_EQ(g_musicVolume, 100);
    EXPECT_EQ(g_sinkSfx, 255);  // not applied: the sound objects start at full volume
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 100, 100}));
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_workPitchPixels, 640);
}

TEST_F(DisplayTest, OneByteFileKeepsTheStoredFormatAndSilentLevels) {
    // The explicit length makes a file of the single byte 15. Missing level bytes count as 0,
    // unlike a missing file, which gives 100.
    SetEditCfg(std::string("\x0F", 1));
    Start();
    EXPECT_EQ(g_colorDepth, 15);     // the stored format governs this run
    EXPECT_EQ(g_detectedDepth, 16);  // the map keeps the detected one
    EXPECT_EQ(g_sfxVolume, 0);
    EXPECT_EQ(g_musicVolume, 0);
    EXPECT_EQ(g_sinkSfx, 0);
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 0, 0}));
}

TEST_F(DisplayTest, StoredRgb565OnAnRgb555Display) {
    // The bytes are 16, 50 and 70 in decimal.
    SetEditCfg(std::string("\x10\x32\x46", 3));
    Start(true);
    EXPECT_EQ(g_colorDepth, 16);
    EXPECT_EQ(g_detectedDepth, 15);
    EXPECT_EQ(g_sinkSfx, 50);
    EXPECT_EQ(g_sinkMusic, 70);
    EXPECT_EQ(EditCfg(), (std::vector<u8>{15, 50, 70}));  // the next run is consistent
}

TEST_F(DisplayTest, LevelsAbove100AreClamped) {
    // Levels 200 and 101: one far above the limit, one just past it.
    SetEditCfg(std::string("\x10\xC8\x65", 3));
    Start();
    EXPECT_EQ(g_sfxVolume, 100);
    EXPECT_EQ(g_musicVolume, 100);
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 100, 100}));
    EXPECT_EQ(LevelToVolume(200), 0);
}

TEST_F(DisplayTest, SaveSettingsStoresTheDetectedFormatAndTheLevels) {
    SetEditCfg(std::string("\x10\x64\x64", 3));
    Start(true);
    g_sfxVolume = 30;
    g_musicVolume = 40;
    // The depth in use is 16 here but the detected one is 15, and the file must get the 15.
    SaveSettings();
    EXPECT_EQ(EditCfg(), (std::vector<u8>{15, 30, 40}));
}

TEST_F(DisplayTest, LostPresentDropsTheFrameAndTheNextOneShows) {
    Start();
    // Counts are compared with this baseline, so presents made during set-up don't matter.
    const u64 before = plat::headless::PresentCount();
    for (int i = 0; i < 640 * 480; ++i) g_workPixels[i] = 0x1111;
    plat::headless::InjectPresent(plat::SurfaceResult::Lost, 1);
    PresentWorkSurface();
    EXPECT_EQ(plat::headless::PresentCount(), before);
    EXPECT_NE(g_workPixels, nullptr);  // fetched again after the restore
    // Written through the pointer fetched after the loss; a different value tells this frame from
    // the dropped one.
    for (int i = 0; i < 640 * 480; ++i) g_workPixels[i] = 0x2222;
    // Three busy answers are absorbed within one call, so the count rises by one, not four.
    plat::headless::InjectPresent(plat::SurfaceResult::Busy, 3);  // busy repeats
    PresentWorkSurface();
    EXPECT_EQ(plat::headless::PresentCount(), before + 1);
    std::vector<u16> frame = plat::headless::LastFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    EXPECT_EQ(frame[0], 0x2222);
    EXPECT_EQ(frame[640 * 480 - 1], 0x2222);
}

TEST_F(DisplayTest, LockRetriesAreBounded) {
    Start();
    plat::headless::InjectLock(plat::SurfaceResult::Lost, 3);
    EXPECT_TRUE(LockSurfaces());
    // Far more losses than the retry limit, so the call gives up and clears the pointer and pitch.
    plat::headless::InjectLock(plat::SurfaceResult::Lost, 100000);
    EXPECT_FALSE(LockSurfaces());
    EXPECT_EQ(g_workPixels, nullptr);
    EXPECT_EQ(g_workPitch, 0);
    // Clears the losses still queued, which would otherwise fail the next lock too.
    plat::headless::InjectLock(plat::SurfaceResult::Ok, 0);
    EXPECT_TRUE(LockSurfaces());
}

TEST_F(DisplayTest, WindowCreationFailsWithoutAPlatform) {
    // Nothing was started here, and TearDown calls Shutdown again, so it has to tolerate both.
    plat::Shutdown();
    plat::WindowId w = 0;
    EXPECT_EQ(CreateMainWindow(Proc, &w), kFail);
}

}  // namespace
