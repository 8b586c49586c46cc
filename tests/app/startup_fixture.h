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
#include "core/game_state.h"
#include "display/fade.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"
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
        g_fadeStamp = 0;  // an earlier test's clock may lie far ahead of this one's
        g_playPhase = 1;
        g_inWorld = 0;
        g_windowActive = 0;
    }
    void TearDown() override {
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
