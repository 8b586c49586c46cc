// The return from the world to character selection against the game
// server: the leave, the wipe of the world and the player block, the fade of
// the last frame, the selection again over the same connection and the
// re-entry with the faction's music; a stray message behind the leave
// record, a fade already running, a list that does not come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "net/dispatch.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "screens/return_select.h"
#include "screens/world_entry.h"
#include "tests/screens/screen_fixture.h"
#include "ui/input_state.h"
#include "ui/panels.h"
#include "world/map.h"

namespace {

using nettest::RealMs;

constexpr u16 kWhite = 0xFFFF;

class ReturnTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();  // sound on, for the music
        g_savedFrame.Recreate(640, 480);
        LoadGuildNames();  // as the start-up does
        g_playPhase = 1;
    }
    void TearDown() override {
        StopReceiveThread();
        net::ResetReceiveState();
        g_inWorld = 0;
        g_playPhase = 1;
        ScreenTest::TearDown();
    }

    // The game server with a script of world messages.
    void Serve(const std::vector<std::string>& switches, const std::string& script = "") {
        game_ = std::make_unique<nettest::GameServer>(switches, script, "");
        ASSERT_GT(game_->Port(), 0);
        g_gameServerPort = static_cast<u16>(game_->Port());
    }

    // Logs in, enters the world with slot 0 (바람검객, faction 0) as the
    // start-up does, asks to leave and plays the frame driver's side of the
    // mailbox until the server's leave record has set the play phase to 0.
    void EnterAndLeave() {
        ASSERT_EQ(GameLogin(), kVerdictEntered);
        SendLobbyRequest(kLobbyStart, 0);
        ASSERT_EQ(ReceiveOwnCharacter(), 1);
        ASSERT_EQ(ReceiveNearbyCharacters(), 1);
        ASSERT_EQ(g_myFaction, 0);
        g_receiveState = 0;
        g_receivePartial = 0;
        g_receiveStatus = 0;
        ASSERT_TRUE(StartReceiveThread());
        g_inWorld = 1;
        const u8 leave[10] = {3, 0xFE, 0, 0, 0xFE, 0, 0, 0, 0, 0xFE};
        SendRaw(leave, sizeof leave);
        const long long end = RealMs() + 5000;
        while (g_playPhase.load() != 0 && RealMs() < end) {
            if (g_receiveState.load(std::memory_order_acquire) == 2) {
                DispatchServerMessages(g_receiveBuffer, g_messageLength);
                g_receiveStatus = 0;
                g_receiveState.store(0, std::memory_order_release);
            }
            plat::Sleep(1);
        }
        ASSERT_EQ(g_playPhase.load(), 0);
        ASSERT_EQ(g_inWorld.load(), 0);
    }

    // What the stay left behind, for the return to wipe.
    void LeaveTraces() {
        std::strcpy(g_chatLines[0], "chat");
        std::strcpy(g_noticeLines[0], "notice");
        g_noticePresent = 1;
        g_inventory[kBagBase + 5] = 0x0103;
        g_quickSlots[0] = 5;
        for (int i = 0; i < 4; ++i) g_spellQuickSlots[i] = static_cast<u16>(i + 1);
        g_gold = 777;
        std::memset(g_guildNames, 'x', sizeof g_guildNames);
        g_characters[500].active = 1;
        g_characters[1999].active = 1;
        g_monsters[7].active = 1;
        g_monsters[4999].active = 1;
        g_groundItems[0].used = 1;
        g_groundItems[64999].used = 1;
        const size_t cells = static_cast<size_t>(g_map.width) * g_map.height;
        ASSERT_GT(cells, 0u);
        g_map.actorGrid[0] = 0x12345;
        g_map.actorGrid[cells - 1] = 7;
        g_map.groundItemGrid[0] = 3;
        g_map.groundItemGrid[cells - 1] = 4;
        g_runMode = 1;
        g_mainMenuOpen = 1;
        // The last frame drawn: the title picture on the left, white on the
        // right, a black band across.
        CSprite title;
        g_bmpLoader.LoadBmp(InstallFile("\\title.bmp"), &title);
        ASSERT_EQ(title.width, 640);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                g_workPixels[y * g_workPitchPixels + x] = (y >= 200 && y < 240) ? 0
                                                          : x < 320 ? title.pixels[y * 640 + x]
                                                                    : kWhite;
    }

    // The guild names mun.txt gives, as the start-up loaded them.
    std::vector<std::string> GuildNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < kGuildNameCount; ++i) out.push_back(g_guildNames[i]);
        return out;
    }

    // Nothing of the world is left but the characters the new world entry
    // named (the own one and those near it).
    bool WorldWiped(const std::vector<int>& entered) const {
        const size_t cells = static_cast<size_t>(g_map.width) * g_map.height;
        for (size_t i = 0; i < cells; ++i)
            if (g_map.actorGrid[i] != 0 || g_map.groundItemGrid[i] != 0) return false;
        for (int i = 1; i < g_characterCapacity; ++i)
            if (g_characters[i].active &&
                std::find(entered.begin(), entered.end(), i) == entered.end())
                return false;
        for (int i = 1; i < g_monsterCapacity; ++i)
            if (g_monsters[i].active) return false;
        for (const GroundItem& g : g_groundItems)
            if (g.used) return false;
        return true;
    }

    // Double click on slot 1 (하늘궁수, faction 2) once the selection runs.
    void ChooseSlotOne() {
        Script(
            "at 400 press left 400 150\nat 430 release left 400 150\n"
            "at 500 press left 400 150\nat 530 release left 400 150\n");
    }

    bool MusicPlayed(const std::string& name) const {
        for (const std::string& l : Logged("music play"))
            if (l.find(name) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ReturnTest, LeaveAndComeBackWithAnotherCharacter) {
    // The script's message follows every world entry.
    Serve({}, "at 200 hex 2C\n");
    EnterAndLeave();
    const std::vector<std::string> guilds = GuildNames();
    LeaveTraces();
    SetFade(120, kFadeToBlack);  // a fade of the world under way
    ChooseSlotOne();
    plat::headless::ClearLog();
    ReturnToCharacterSelect();

    EXPECT_EQ(g_playPhase.load(), 1);
    EXPECT_EQ(g_inWorld.load(), 1);
    EXPECT_EQ(g_mainMenuOpen, 0);
    EXPECT_EQ(g_runMode, 0);
    // The new character, faction 2, with its music.
    EXPECT_EQ(g_myCharIndex, 2);
    EXPECT_EQ(g_myFaction, 2);
    EXPECT_TRUE(MusicPlayed(screentest::U(u8"가루다-배경음악.mp3")));
    // The previous stay is gone; the guild names are back.
    EXPECT_EQ(g_chatLines[0][0], 0);
    EXPECT_EQ(g_noticePresent, 0);
    EXPECT_EQ(g_noticeLines[0][0], 0);
    EXPECT_EQ(g_inventory[kBagBase + 5], 0);
    EXPECT_EQ(g_quickSlots[0], 0);
    EXPECT_EQ(GuildNames(), guilds);
    EXPECT_TRUE(WorldWiped({2, 10, 11}));
    // The world fades in from black; typing is off, for chat lines of 60.
    EXPECT_EQ(g_fadeMode.load(), kFadeFromBlack);
    EXPECT_EQ(g_fadeAlpha.load(), 255);
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_EQ(g_inputMaxLength, 60);
    // One connection: the leave, the list and the start on it.
    EXPECT_TRUE(game_->WaitForLog("leave 0"));
    EXPECT_TRUE(game_->WaitForLog("start slot 1"));
    for (const std::string& l : game_->Log()) EXPECT_EQ(l.find("conn 2"), std::string::npos) << l;
    // The receive thread reads the socket again: the script's message.
    std::vector<u8> body;
    const long long end = RealMs() + 5000;
    while (g_receiveState.load(std::memory_order_acquire) != 2 && RealMs() < end) plat::Sleep(1);
    ASSERT_EQ(g_receiveState.load(), 2);
    EXPECT_EQ(g_messageLength, 1);
    EXPECT_EQ(g_receiveBuffer[0], 0x2C);
}

TEST_F(ReturnTest, StrayMessagesBehindTheLeaveRecordAreDropped) {
    Serve({"--after-leave", "3"});
    EnterAndLeave();
    ChooseSlotOne();
    ReturnToCharacterSelect();
    EXPECT_EQ(g_playPhase.load(), 1);
    EXPECT_EQ(g_myCharIndex, 2);
    EXPECT_EQ(g_receiveState.load(), 0);  // nothing was left for the thread
}

TEST_F(ReturnTest, NoListAfterTheFadeEndsTheProgram) {
    // The list request gets half a reply, then the connection closes.
    Serve({"--on", "1", "--close-in-reply"});
    EnterAndLeave();
    LeaveTraces();
    SetFade(100, kFadeFromBlack);
    const u64 before = plat::headless::PresentCount();
    const u32 start = plat::TimeGetTime();
    ReturnToCharacterSelect();
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_EQ(g_inWorld.load(), 0);
    EXPECT_EQ(g_mainMenuOpen, 0);
    EXPECT_EQ(g_runMode, 0);
    // Wiped all the same; the spell quick slots are empty (255).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_spellQuickSlots[i], 255);
    EXPECT_EQ(g_gold, 0);
    EXPECT_EQ(g_myCharIndex, 0);
    EXPECT_TRUE(WorldWiped({}));
    // The fade: 26 steps of 10 from 0, each more than 4 ms after the one
    // before, over the still last frame; its own alpha, not the world's fade.
    EXPECT_GE(plat::TimeGetTime() - start, 125u);
    EXPECT_GE(plat::headless::PresentCount() - before, 26u);
    EXPECT_EQ(g_fadeMode.load(), kFadeFromBlack);
    EXPECT_EQ(g_fadeAlpha.load(), 100);
    // The last frame presented is the saved one at 250: white becomes
    // 0x0821, black stays black.
    const std::vector<u16> f = Frame();
    ASSERT_EQ(f.size(), 640u * 480u);
    EXPECT_EQ(f[100 * 640 + 320], 0x0821);
    EXPECT_EQ(f[220 * 640 + 320], 0x0000);
    EXPECT_EQ(f[479 * 640 + 639], 0x0821);
    ExpectGolden("return_fade_last");
    // The saved frame is the picture as it was.
    EXPECT_EQ(g_savedFrame.pixels[100 * 640 + 320], kWhite);
    EXPECT_EQ(g_savedFrame.pixels[220 * 640 + 320], 0);
    EXPECT_NE(g_savedFrame.pixels[100 * 640 + 100], kWhite);
}

TEST_F(ReturnTest, ExitOnTheSelectionEndsTheProgram) {
    Serve({});
    EnterAndLeave();
    // The exit button, pressed and released.
    Script("at 400 press left 320 410\nat 430 release left 320 410\n");
    ReturnToCharacterSelect();
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_EQ(g_inWorld.load(), 0);
    EXPECT_EQ(g_mainMenuOpen, 0);
}

TEST(FactionMusic, FourFactionsAndNoOther) {
    EXPECT_STREQ(FactionMusic(0), "청비-배경음악.mp3");
    EXPECT_STREQ(FactionMusic(1), "아수라-배경음악.mp3");
    EXPECT_STREQ(FactionMusic(2), "가루다-배경음악.mp3");
    EXPECT_STREQ(FactionMusic(3), "시바-배경음악.mp3");
    EXPECT_EQ(FactionMusic(4), nullptr);
    EXPECT_EQ(FactionMusic(255), nullptr);
}

}  // namespace
