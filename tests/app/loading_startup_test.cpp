// The loading screen inside the program's start-up: a close of the window
// while the data load ends the loading thread and the program, and no later
// screen starts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame.h"
#include "app/startup.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "net/receive.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screens/loading.h"
#include "tests/app/startup_fixture.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"
#include "ui/modal.h"

namespace {

using LoadingStartupTest = StartupFixture;

TEST_F(LoadingStartupTest, ClosedDuringLoadingEndsBothThreadsAndTheProgram) {
    // The close is queued before the data have loaded.
    const std::string script = kit_ + "/input.txt";
    testsupport::WriteBytes(script, "at 1 close\n");
    ASSERT_TRUE(plat::headless::LoadInputScript(script));
    EXPECT_EQ(RunStartup(), 0);
    EXPECT_FALSE(plat::WindowExists(g_hwnd));
    EXPECT_FALSE(LoadingScreenRunning());
    EXPECT_EQ(g_loadingState.load(), 2);
    // The fade was cut short, and the login screen never began: the
    // backdrop still holds the title picture, not login.bmp.
    EXPECT_NE(g_fadeMode.load(), kFadeLoadingEnded);
    CSprite title;
    g_bmpLoader.LoadBmp(InstallFile("\\title.bmp"), &title);
    ASSERT_EQ(title.width, 640);
    ASSERT_EQ(g_backdrop.width, 640);
    EXPECT_EQ(std::memcmp(g_backdrop.pixels, title.pixels, 640 * 480 * 2), 0);
    EXPECT_FALSE(ReceiveThreadRunning());
    EXPECT_TRUE(testsupport::ReadBytes(kit_ + "/check.txt").empty());
}

}  // namespace
