// A private copy of the sample install folder as the install and current
// folder, the headless play log, and helpers to read SDL disk recordings.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "sound/sound_table.h"
#include "tests/support/disk_audio.h"
#include "tests/support/support.h"

class SoundFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        ASSERT_EQ(::chdir(kit_.c_str()), 0);
        setenv("VELMORA_BACKEND", "headless", 1);
        g_colorDepth = 16;
        g_sfxVolume = 0;
        g_musicVolume = 0;
        // The music's gain outlives the device: back to full, as at the start.
        plat::MusicSetVolume(0);
        plat::SoundClearLog();
    }
    void TearDown() override {
        SoundShutdown();
        plat::MusicClose();
        plat::AudioClose();
        plat::UseVirtualClock(false);
        plat::SoundClearLog();
        if (!oldCwd_.empty()) (void)::chdir(oldCwd_.c_str());
    }
    std::string Audio(const std::string& utf8Name) const { return kit_ + "/audio/" + utf8Name; }
    // The SDL back end recording into a file; call before anything opens audio.
    std::string UseDiskDevice() {
        std::string path = testsupport::TempDir() + "/out.raw";
        setenv("VELMORA_BACKEND", "sdl", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        return path;
    }
    static std::vector<std::string> LogSince(std::size_t from) {
        std::vector<std::string> log = plat::SoundLog();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(from, log.size())),
                                        log.end());
    }

    std::string kit_;
    std::string oldCwd_;
};

using testsupport::Burst;
using testsupport::Bursts;
