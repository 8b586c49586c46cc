// A start-up test's world: a copy of the datakit folder as the install and
// current folder, an update server that knows the sample's version (the
// update check reads Update.ini and Login.ini from the current folder), and
// the headless back end with the program's start-up state reset.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "app/frame.h"
#include "app/startup.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "display/fade.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "sound/sound_table.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/modal.h"

class StartupFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        updates_ = std::make_unique<testsupport::UpdateServer>();
        ASSERT_TRUE(updates_->WriteIni(kit_));
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        oldDir_ = cwd;
        ASSERT_EQ(chdir(kit_.c_str()), 0);
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ResetMessageState();
        ResetFrameStamps();
        // The clock and the fade start from their first values, as in a new
        // process: this case's clock may start behind the one before it.
        g_clock = CClock();
        g_fadeStamp = 0;
        SetFade(0, kFadeNone);
        // Nothing typed and no text entry on, as at the program's start.
        g_inputEnabled = 0;
        g_lastKey = 0;
        g_loginField = 0;
        g_loginId[0] = g_loginPassword[0] = 0;
        g_hangulInput.Reset();
        g_playPhase = 1;
        g_inWorld = 0;
        g_windowActive = 0;
    }
    void TearDown() override {
        // A start that failed after the sound start-up leaves it running; the
        // next start-up would make new players over it.
        SoundShutdown();
        plat::Shutdown();
        ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    }
    // Writes the input script into the install folder and loads it.
    void Script(const std::string& text) {
        const std::string path = kit_ + "/input.txt";
        testsupport::WriteBytes(path, text);
        ASSERT_TRUE(plat::headless::LoadInputScript(path));
    }
    std::string kit_;
    std::string oldDir_;
    std::unique_ptr<testsupport::UpdateServer> updates_;
};
