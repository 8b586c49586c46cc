// Mouse polling and the routing of presses and releases above the status
// bar: the main menu's buttons and sliders, the pages by layout, and the
// drop of a dragged bag item over the game view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_state.h"
#include "core/editcfg.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "display/display_setup.h"
#include "net/game_socket.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "sound/sound_table.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"

namespace {

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

std::vector<std::vector<u8>> g_sent;

void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}
using Sent = std::vector<std::vector<u8>>;

class PollMouseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_NE(plat::CreateMainWindow("mouse", Proc), 0);
        g_mouseHeld = g_mouseLatch = g_mouseClick = 0;
    }
    void TearDown() override { plat::Shutdown(); }
    // A button goes down or up at (x, y) and the queue is dispatched, as the
    // message loop does before it draws and polls.
    void Button(bool right, bool down, int x = 100, int y = 100) {
        plat::headless::PushMouseButton(x, y, right, down);
        plat::Message m;
        while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
    }
    struct State {
        u8 held, latch, click;
        bool operator==(const State&) const = default;
    };
    State Poll() {
        PollMouse();
        return {g_mouseHeld, g_mouseLatch, g_mouseClick};
    }
};

TEST_F(PollMouseTest, APressIsLatchedOnItsButtonUntilEveryButtonIsUp) {
    Button(false, true, 123, 234);
    EXPECT_EQ(Poll(), (State{1, 1, 1}));
    EXPECT_EQ(g_mousePos.x, 123);
    EXPECT_EQ(g_mousePos.y, 234);
    g_mouseClick = 0;  // a handler acted on the press
    EXPECT_EQ(Poll(), (State{1, 1, 0}));
    // The right button joins while the left is held: held shows 2, the
    // latch stays on the left button and no new press is seen.
    Button(true, true);
    EXPECT_EQ(Poll(), (State{2, 1, 0}));
    Button(false, false);
    EXPECT_EQ(Poll(), (State{2, 1, 0}));
    Button(true, false);
    EXPECT_EQ(Poll(), (State{0, 0, 0}));

    // A press nobody consumes lasts until the poll after the release.
    Button(true, true);
    EXPECT_EQ(Poll(), (State{2, 2, 2}));
    Button(true, false);
    EXPECT_EQ(Poll(), (State{0, 0, 2}));
    EXPECT_EQ(Poll(), (State{0, 0, 0}));
}

// The handlers with the sound service and a private install folder.
class MouseRouting : public SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        SoundInit();
        plat::SoundClearLog();
        g_clock = CClock();
        g_clock.now = 500000;
        ClearPlayerBlock();
        g_mainMenuOpen = 0;
        g_panelLayout = 0;
        g_leftPanel = 0;
        g_rightPanel = 0;
        g_frameLevel = 50;
        g_sfxVolume = 100;
        g_musicVolume = 100;
        g_detectedDepth = 16;
        g_dragging = 0;
        g_draggedSlot = 0;
        g_bagScroll = 0;  // a bag cell names the slot of the first rows
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_numberBoxLimit = 0;
        g_inputMaxLength = 60;
        g_systemMessage = {};
        g_playPhase = 1;
        g_inWorld = 1;
        EndPressedLooks();
        g_sent.clear();
        net::SetSendHook(Capture);
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        g_inWorld = 0;
        g_mainMenuOpen = 0;
        SoundFixture::TearDown();
    }
    void PressAt(i32 x, i32 y) {
        g_mousePos = {x, y};
        HandleMousePress();
    }
    void ReleaseAt(i32 x, i32 y) {
        g_mousePos = {x, y};
        HandleMouseRelease();
    }
    std::vector<u8> EditCfg() const { return testsupport::ReadBytes(kit_ + "/edit.cfg"); }
    bool GoldBoxOpen() const {
        return g_inputEnabled == 1 && g_numberBoxPurpose == 1 && g_numberBoxLimit == 65000 &&
               g_inputMaxLength == 10;
    }
    // What CSoundManager::Play gives a sound of `volume` under the level.
    static std::string Heard(int id, int level, int volume) {
        const int master = level * 100 - 10000;
        return "sound play " + std::to_string(id) + " " +
               std::to_string(((master + 10000) / 100) * volume - 10000);
    }
};

TEST_F(MouseRouting, SlidersSetTheirLevelFromTheColumnAndApplyTheVolumes) {
    struct Slider {
        const char* name;
        i32 y;
    } sliders[] = {{"frame", 240}, {"sound", 278}, {"music", 328}};
    struct Column {
        i32 x;
        int level;  // -1: nothing changes
    } columns[] = {{220, -1}, {221, 0}, {222, 1}, {223, 1}, {320, 50}, {419, 99}, {420, -1}};
    for (const Slider& s : sliders) {
        for (const Column& c : columns) {
            g_mainMenuOpen = 1;
            g_frameLevel = 77;
            g_sfxVolume = 77;
            g_musicVolume = 77;
            ASSERT_TRUE(plat::MusicSetVolume(-2300));
            g_sound->masterVolume = -2300;
            plat::SoundClearLog();
            PressAt(c.x, s.y);
            const std::string what = std::string(s.name) + " x " + std::to_string(c.x);
            const int want = c.level < 0 ? 77 : c.level;
            const std::string slider = s.name;
            EXPECT_EQ(g_frameLevel, slider == "frame" ? want : 77) << what;
            EXPECT_EQ(g_sfxVolume, slider == "sound" ? want : 77) << what;
            EXPECT_EQ(g_musicVolume, slider == "music" ? want : 77) << what;
            const bool changesSound = slider == "sound" && c.level >= 0;
            const bool changesMusic = slider == "music" && c.level >= 0;
            EXPECT_EQ(g_sound->masterVolume, changesSound ? want * 100 - 10000 : -2300) << what;
            EXPECT_EQ(plat::MusicGetVolume(), changesMusic ? want * 100 - 10000 : -2300) << what;
            // The sound and music sliders click at volume 90 under the
            // effect level in force; the frame slider is silent.
            std::vector<std::string> heard;
            if (changesSound) heard = {Heard(83, want, 90)};
            if (changesMusic) heard = {Heard(83, 77, 90)};
            EXPECT_EQ(plat::SoundLog(), heard) << what;
        }
    }
    // The boxes' rows: 221..264, 271..284, 321..334.
    struct Edge {
        i32 y;
        bool frame, sound, music;
    } edges[] = {
        {220, false, false, false}, {221, true, false, false},  {264, true, false, false},
        {265, false, false, false}, {270, false, false, false}, {271, false, true, false},
        {284, false, true, false},  {285, false, false, false}, {320, false, false, false},
        {321, false, false, true},  {334, false, false, true},  {335, false, false, false}};
    for (const Edge& e : edges) {
        g_frameLevel = g_sfxVolume = g_musicVolume = 77;
        PressAt(300, e.y);
        EXPECT_EQ(g_frameLevel == 40, e.frame) << e.y;
        EXPECT_EQ(g_sfxVolume == 40, e.sound) << e.y;
        EXPECT_EQ(g_musicVolume == 40, e.music) << e.y;
    }
    // The levels are saved only when the menu is closed.
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 100, 100}));
}

TEST_F(MouseRouting, MenuButtonsShowTheirPressedLookAndClick) {
    g_mainMenuOpen = 1;
    g_sfxVolume = 100;
    g_sound->masterVolume = 0;
    struct Case {
        i32 x, y;
        int look;  // 0..2 a menu button, 15 the close button, -1 none
        int sound;
    } cases[] = {{418, 375, 15, 85}, {446, 394, 15, 85}, {417, 380, -1, 0}, {447, 380, -1, 0},
                 {430, 374, -1, 0},  {430, 395, -1, 0},  {271, 76, 0, 83},  {369, 96, 0, 83},
                 {270, 80, -1, 0},   {300, 97, -1, 0},   {300, 126, 1, 83}, {300, 196, 2, 83},
                 {300, 175, -1, 0}};
    for (const Case& c : cases) {
        EndPressedLooks();
        plat::SoundClearLog();
        PressAt(c.x, c.y);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_menuButtonPressed[i], c.look == i ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(g_buttonPressed[15], c.look == 15 ? 1 : 0) << c.x << "," << c.y;
        std::vector<std::string> heard;
        if (c.sound) heard = {Heard(c.sound, 100, 100)};
        EXPECT_EQ(plat::SoundLog(), heard) << c.x << "," << c.y;
        EXPECT_EQ(g_mainMenuOpen, 1);
    }
}

TEST_F(MouseRouting, MenuReleasesCloseAndSaveLeaveOrQuit) {
    struct Case {
        const char* what;
        i32 x, y;
        bool saved;
        u8 phase;  // g_playPhase afterwards
        Sent sent;
    } cases[] = {
        {"close button", 430, 380, true, 1, {}},
        {"third button", 300, 180, true, 1, {}},
        {"first button: leave", 300, 80, false, 1, {{3, 0xFE, 0, 0, 0xFE, 0, 0, 0, 0, 0xFE}}},
        {"second button: quit", 300, 130, false, 2, {{3, 0xFE, 1, 0, 0xFE, 0, 0, 0, 0, 0xFE}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::WriteBytes(kit_ + "/edit.cfg", std::string("\x10\x64\x64", 3)));
        g_mainMenuOpen = 1;
        g_playPhase = 1;
        g_inWorld = 1;
        g_sfxVolume = 12;
        g_musicVolume = 34;
        g_combatLockUntil = g_clock.now - 1;
        g_sent.clear();
        ReleaseAt(c.x, c.y);
        EXPECT_EQ(g_sent, c.sent) << c.what;
        EXPECT_EQ(g_mainMenuOpen, 0) << c.what;
        const std::vector<u8> want =
            c.saved ? std::vector<u8>{16, 12, 34} : std::vector<u8>{16, 100, 100};
        EXPECT_EQ(EditCfg(), want) << c.what;
        EXPECT_EQ(g_playPhase.load(), c.phase) << c.what;
        EXPECT_EQ(g_systemMessage.shown, 0) << c.what;
    }
    // Anywhere else the menu stays open.
    g_mainMenuOpen = 1;
    ReleaseAt(300, 240);
    ReleaseAt(417, 380);
    EXPECT_EQ(g_mainMenuOpen, 1);
}

TEST_F(MouseRouting, AReleaseWhileTheMenuIsOpenNeverDrops) {
    for (u16 slot : {u16{0}, u16{7}}) {
        g_mainMenuOpen = 1;
        g_dragging = 1;
        g_draggedSlot = slot;
        ReleaseAt(100, 100);
        EXPECT_FALSE(GoldBoxOpen());
        EXPECT_EQ(g_inputEnabled, 0);
        EXPECT_TRUE(g_sent.empty());
    }
    // The window procedure ends the drag afterwards.
    EXPECT_EQ(g_dragging, 1);
}

// Whether a release drops the dragged gold slot (the amount box opens)
// depends on the layout and the half the cursor is in.
TEST_F(MouseRouting, ReleasesDropOverTheUncoveredViewByLayout) {
    struct Case {
        int layout;
        i32 x;
        bool drops;
    } cases[] = {{0, 10, true},   {0, 630, true}, {1, 319, false}, {1, 320, true}, {1, 600, true},
                 {2, 321, false}, {2, 320, true}, {2, 10, true},   {3, 10, false}, {3, 320, false},
                 {3, 600, false}, {4, 10, false}, {255, 10, false}};
    for (const Case& c : cases) {
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_numberBoxLimit = 0;
        g_inputMaxLength = 60;
        g_panelLayout = static_cast<u8>(c.layout);
        g_dragging = 1;
        g_draggedSlot = 0;
        ReleaseAt(c.x, 200);
        EXPECT_EQ(GoldBoxOpen(), c.drops) << c.layout << " " << c.x;
        EXPECT_EQ(g_dragging, 0) << c.layout << " " << c.x;
    }
    // Nothing dragged, nothing dropped.
    g_panelLayout = 0;
    g_inputEnabled = 0;
    g_numberBoxPurpose = 0;
    g_dragging = 0;
    ReleaseAt(100, 100);
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_EQ(g_numberBoxPurpose, 0);
}

// The amount box opens for the gold slot being dragged, whatever bag slot
// is selected: a right press on another cell during the drag changes the
// selection, not what is dropped.
TEST_F(MouseRouting, TheGoldBoxFollowsTheDraggedSlotNotTheSelection) {
    struct Case {
        u16 dragged;
        u8 selected;
        bool goldBox;
    } cases[] = {{0, 0, true}, {0, 7, true}, {7, 0, false}, {7, 7, false}, {89, 0, false}};
    for (const Case& c : cases) {
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_dragging = 1;
        g_draggedSlot = c.dragged;
        g_selectedBagSlot = c.selected;
        g_dropGoldAmount = 500;  // left from an earlier gold drop
        g_sent.clear();
        ReleaseAt(100, 100);
        const std::string what = std::to_string(c.dragged) + " " + std::to_string(c.selected);
        EXPECT_EQ(GoldBoxOpen(), c.goldBox) << what;
        // Gold waits for its amount; an item goes at once, as the dragged slot.
        const Sent drop = {{2, 0xFE, 34, static_cast<u8>(c.dragged), 0xFE, 0xF4, 0x01, 0, 0, 0xFE}};
        EXPECT_EQ(g_sent, c.goldBox ? Sent{} : drop) << what;
        if (!c.goldBox) EXPECT_EQ(g_inputEnabled, 0) << what;
    }
}

}  // namespace

namespace {

// Presses reach the pages by layout: the character window's close button
// (left page) and a bag cell (right page) show which handler saw them.
TEST_F(MouseRouting, PressesReachThePagesByLayout) {
    struct Case {
        int layout;
        bool menuOpen;
        bool left, right;
    } cases[] = {{0, false, false, false}, {1, false, true, false}, {2, false, false, true},
                 {3, false, true, true},   {3, true, false, false}, {9, false, false, false}};
    for (const Case& c : cases) {
        g_panelLayout = static_cast<u8>(c.layout);
        g_leftPanel = 0;
        g_rightPanel = 0;
        g_mainMenuOpen = c.menuOpen ? 1 : 0;
        EndPressedLooks();
        g_selectedBagSlot = 50;
        PressAt(270, 380);  // character window close
        PressAt(450, 240);  // bag cell of column 1, row 0: slot 1
        EXPECT_EQ(g_buttonPressed[8], c.left ? 1 : 0) << c.layout << " " << c.menuOpen;
        EXPECT_EQ(g_selectedBagSlot, c.right ? 1 : 50) << c.layout << " " << c.menuOpen;
    }
}

}  // namespace
