#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/frame.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_table.h"
#include "tests/support/support.h"
#include "ui/panels.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace {

class FrameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        ResetFrameStamps();
        g_clock = CClock();
        g_panelLayout = 0;
        g_frameLevel = 50;
        g_playPhase = 1;
    }
    void TearDown() override { plat::UseVirtualClock(false); }
    i32 Now() const { return static_cast<i32>(plat::TimeGetTime()); }
};

TEST_F(FrameDriverTest, ViewEdgesFollowThePanelLayout) {
    struct Case {
        u8 layout;
        i32 left, right;
    } cases[] = {{0, 0, 640}, {1, 320, 640}, {2, 0, 320}, {3, 640, 0}, {7, 640, 0}};
    for (const Case& c : cases) {  // 7 leaves the edges as they were
        g_panelLayout = c.layout;
        EXPECT_EQ(RunFrame(), 1);
        EXPECT_EQ(g_viewLeft, c.left) << int(c.layout);
        EXPECT_EQ(g_viewRight, c.right) << int(c.layout);
    }
}

TEST_F(FrameDriverTest, OneMessagePerCallIsHandedBack) {
    g_receiveState = 2;
    g_receiveStatus = 2;
    RunFrame();
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_EQ(g_receiveStatus, 0);
    g_receiveState = 1;  // a header only: not for the main thread yet
    RunFrame();
    EXPECT_EQ(g_receiveState.load(), 1);
    g_receiveState = 0;
}

// What a send made inside the dispatch saw of the mailbox.
std::vector<std::vector<u8>> g_sentInDispatch;
std::vector<int> g_stateAtSend;
void RecordSend(const u8* data, int length) {
    g_sentInDispatch.emplace_back(data, data + length);
    g_stateAtSend.push_back(g_receiveState.load());
}

// The keep-alive record's handler answers at once, so its send shows the
// mailbox as the dispatch has it: still full. The slot goes back to the
// receive thread only after the whole message was applied.
TEST_F(FrameDriverTest, TheMailboxStaysFullWhileItsMessageIsDispatched) {
    g_sentInDispatch.clear();
    g_stateAtSend.clear();
    net::SetSendHook(RecordSend);
    const u8 body[] = {44, 44};  // two keep-alive records
    std::memcpy(g_receiveBuffer, body, sizeof body);
    g_receiveBuffer[sizeof body] = 0;
    g_messageLength = sizeof body;
    g_receiveStatus = 2;
    g_receiveState = 2;
    RunFrame();
    net::SetSendHook(nullptr);
    const std::vector<u8> reply = {4, 0xFE, 44, 0, 0xFE, 0, 0, 0, 0, 0xFE};
    EXPECT_EQ(g_sentInDispatch, (std::vector<std::vector<u8>>{reply, reply}));
    EXPECT_EQ(g_stateAtSend, (std::vector<int>{2, 2}));
    EXPECT_EQ(g_receiveState.load(), 0);
    EXPECT_EQ(g_receiveStatus, 0);
}

TEST_F(FrameDriverTest, TicksAndFramesFireOnlyAfterMoreThanTheirPeriods) {
    RunFrame();  // every stamp is long past at the first call
    const i32 t = Now();
    EXPECT_EQ(g_tickStamp, t);
    EXPECT_EQ(g_renderStamp, t);
    EXPECT_EQ(g_pickGridStamp, t);
    EXPECT_EQ(g_ambientStamp, t);

    plat::AdvanceVirtualClock(5);  // exactly 5 ms: no tick
    RunFrame();
    EXPECT_EQ(g_tickStamp, t);
    plat::AdvanceVirtualClock(1);
    RunFrame();
    EXPECT_EQ(g_tickStamp, t + 6);

    // Frame level 50: frames at least 51 ms apart.
    plat::SetVirtualClock(static_cast<u32>(t + 50));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t);
    plat::SetVirtualClock(static_cast<u32>(t + 51));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 51);
    EXPECT_EQ(g_pickGridStamp, t);  // 200 ms for the pick grid

    g_frameLevel = 99;  // 2 ms apart
    plat::SetVirtualClock(static_cast<u32>(t + 52));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 51);
    plat::SetVirtualClock(static_cast<u32>(t + 53));
    RunFrame();
    EXPECT_EQ(g_renderStamp, t + 53);
}

TEST_F(FrameDriverTest, PhaseZeroReturnsToCharacterSelection) {
    g_playPhase = 0;
    g_mainMenuOpen = 1;
    RunFrame();
    // The return ran: without a game connection no character list comes,
    // so the program is to end.
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_EQ(g_mainMenuOpen, 0);
    g_playPhase = 1;
}

// The frame driver with the sample folder's sounds loaded on the headless
// back end, whose log records every play with its slot and volume.
class FrameSoundTest : public FrameDriverTest {
  protected:
    void SetUp() override {
        FrameDriverTest::SetUp();
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        ASSERT_EQ(::chdir(kit_.c_str()), 0);
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        SoundInit();
        ASSERT_NE(g_sound, nullptr);
        g_sound->masterVolume = 0;  // volume 100 then plays at 0 hundredths of a decibel
        plat::SoundClearLog();
    }
    void TearDown() override {
        SoundShutdown();
        plat::Shutdown();
        if (!oldCwd_.empty()) (void)::chdir(oldCwd_.c_str());
        FrameDriverTest::TearDown();
    }
    // The effect plays since the last call ("sound play SLOT VOLUME").
    static std::vector<std::string> Plays() {
        std::vector<std::string> plays;
        for (const std::string& line : plat::SoundLog())
            if (line.rfind("sound play ", 0) == 0) plays.push_back(line);
        plat::SoundClearLog();
        return plays;
    }
    // One call at `at` whose logic tick surely runs.
    void TickAt(i32 at) {
        plat::SetVirtualClock(static_cast<u32>(at));
        g_tickStamp = at - 6;
        RunFrame();
    }
    std::string kit_, oldCwd_;
};

TEST_F(FrameSoundTest, AmbientSoundAtMostOncePerThirtySecondsAtVolume100) {
    TickAt(3000000);  // the stamp starts at 0: the first tick plays at once
    const i32 t = g_ambientStamp;
    EXPECT_EQ(t, 3000000);
    std::vector<std::string> first = Plays();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0] == "sound play 14 0" || first[0] == "sound play 15 0" ||
                first[0] == "sound play 16 0")
        << first[0];
    TickAt(t + 29999);
    TickAt(t + 30000);  // exactly 30 seconds: not yet
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(g_ambientStamp, t);
    TickAt(t + 30001);
    EXPECT_EQ(Plays().size(), 1u);
    EXPECT_EQ(g_ambientStamp, t + 30001);
    // Without a tick (5 ms or less since the last) nothing is played however
    // long the ambient interval has run.
    plat::SetVirtualClock(static_cast<u32>(t + 90000));
    g_tickStamp = t + 90000 - 5;
    RunFrame();
    EXPECT_TRUE(Plays().empty());
}

TEST_F(FrameSoundTest, AmbientSoundIsOneOfTheThreeAmbientIdsChosenEvenly) {
    SeedRandom(12345);
    std::map<std::string, int> count;
    i32 at = 3000000;
    const int n = 300;
    for (int i = 0; i < n; ++i, at += 30001) {
        TickAt(at);
        for (const std::string& line : Plays()) ++count[line];
    }
    // 14, 15 and 16 only, each near a third, always at volume 100, once
    // (not looping: a minute later every one has stopped).
    ASSERT_EQ(count.size(), 3u);
    for (const char* id : {"sound play 14 0", "sound play 15 0", "sound play 16 0"}) {
        EXPECT_GT(count[id], n / 3 - 30) << id;
        EXPECT_LT(count[id], n / 3 + 30) << id;
    }
    plat::AdvanceVirtualClock(60000);
    for (int slot = 14; slot <= 16; ++slot)
        EXPECT_FALSE(plat::SoundIsPlaying(g_sound->slots[slot].buffer)) << slot;
}

class FrameCameraTest : public FrameDriverTest {
  protected:
    void SetUp() override {
        FrameDriverTest::SetUp();
        ResetRecordTables();
        ASSERT_TRUE(g_map.Resize(64));
        g_myCharIndex = 7;
        g_map.ownCharIndex = 7;  // as the world entry sets it
        CharInfo& me = g_characters[7];
        me.active = me.present = 1;
        me.tileX = 10;
        me.tileY = 20;
        me.offX = 5;
        me.offY = -3;
    }
    void TearDown() override {
        g_myCharIndex = 0;
        g_map.ownCharIndex = 0;
        ResetRecordTables();
        g_panelLayout = 0;
        FrameDriverTest::TearDown();
    }
};

TEST_F(FrameCameraTest, CameraFollowsTheOwnCharacterAndShiftsBy160ForOneSidePanel) {
    // The own cell's left vertex lands at (288, 208); the middle of its
    // diamond (32 to the right) is the middle of the uncovered view: 320 with
    // no panel or both, 480 with the left panel, 160 with the right.
    struct Case {
        u8 layout;
        i32 diamondMiddleX;
    } cases[] = {{0, 320}, {1, 480}, {2, 160}, {3, 320}};
    for (const Case& c : cases) {
        g_panelLayout = c.layout;
        plat::AdvanceVirtualClock(7);
        RunFrame();
        const CharInfo& me = g_characters[7];
        const i32 wx = (me.tileX + me.tileY) * 32 + me.offX;
        const i32 wy = g_map.originY + (me.tileY - me.tileX) * 16 + me.offY;
        EXPECT_EQ(wx - static_cast<i32>(g_cameraX) + 32, c.diamondMiddleX) << int(c.layout);
        EXPECT_EQ(wy - static_cast<i32>(g_cameraY), 208) << int(c.layout);
    }
    // By hand: (10 + 20) x 32 + 5 - 288 = 677, less 160 for the left panel.
    g_panelLayout = 1;
    RunFrame();
    EXPECT_EQ(g_cameraX, 517.0f);
    EXPECT_EQ(g_cameraY, static_cast<float>(g_map.originY + 10 * 16 - 3 - 208));
}

}  // namespace
