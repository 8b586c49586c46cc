// What the panel and status-bar tests share: the headless display with the
// sample install folder's interface sprite sets, fonts, colour bar and
// definition files; a player with sample items and spells; the requests
// sent (captured through the send hook), the hot keys replayed and the
// sounds played; golden pictures (tests/ui/golden; VELMORA_UPDATE_GOLDEN=1
// rewrites them, tools/golden/png_diff.py shows a difference).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/editcfg.h"
#include "core/game_clock.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "net/commands.h"
#include "net/game_socket.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "sound/sound_table.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "ui/hover.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/map_files.h"
#include "world/view_panel.h"

namespace paneltest {

constexpr i32 kW = 640, kH = 480;

// Sample item codes (kind | number << 8).
constexpr u16 kRedPotion = 0x0001, kBigRedPotion = 0x0101, kBluePotion = 0x0002;
// The low byte is the kind and the high byte the number, so 0x0103 is number 1 of kind 3.
constexpr u16 kDagger = 0x0003, kLongSword = 0x0103, kLegendSword = 0x0203;
constexpr u16 kBow = 0x0004, kFireStaff = 0x0006, kArrows = 0x000D;
constexpr u16 kFireBook = 0x010E, kReturnScroll = 0x000F;

// A static inside an inline function gives every test source the same log, and the returned
// reference lets tests clear it.
inline std::vector<std::vector<u8>>& SentLog() {
    static std::vector<std::vector<u8>> log;
    return log;
}
// The bytes are copied, so a logged request stays intact when the sender reuses its buffer.
inline void CaptureSend(const u8* data, int length) {
    SentLog().emplace_back(data, data + length);
}
inline std::vector<int>& KeyLog() {
    static std::vector<int> log;
    return log;
}
inline void CaptureKey(int vk) {
    KeyLog().push_back(vk);
}

// A 10-byte command as the senders build it.
inline std::vector<u8> Command(u8 group, u8 code, u8 arg, u8 b5 = 0, u8 b6 = 0, u8 b7 = 0,
                               u8 b8 = 0) {
    // Bytes 1, 4 and 9 are fixed at 0xFE and unused arguments stay 0: Command(4, 14, 12, 2, 0)
    // gives 4, FE, 14, 12, FE, 2, 0, 0, 0, FE.
    return {group, 0xFE, code, arg, 0xFE, b5, b6, b7, b8, 0xFE};
}

class PanelFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit_ = new std::string(testsupport::CopyDatakit());
        testsupport::UseSettingsOf(*kit_);
        ::unsetenv("VELMORA_PIXEL_FORMAT");
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_EQ(CreateMainWindow(Proc, &window_), kOk);
        ASSERT_EQ(InitDisplay(window_), kOk);
        ASSERT_TRUE(LockSurfaces());
        ResetSpriteSets();
        LoadObjectList();
        g_font.LoadFonts();
        LoadCodeTable();
        BuildCodeTableInverse();
        g_bmpLoader.LoadBmp(InstallFile("\\colorbar.bmp"), &g_colorBar);
        ResetRecordTables();
        LoadGameTables();
        BuildLevelTable();
    }
    static void TearDownTestSuite() {
        ResetSpriteSets();
        ResetRecordTables();
        plat::Shutdown();
        delete kit_;
    }

    void SetUp() override {
        // Player() writes just the slots its sample uses, so the old contents must be cleared
        // before it runs.
        ClearPlayerBlock();
        for (i32 i = 0; i < g_characterCapacity; ++i) g_characters[i].Reset();
        Player();
        g_panelLayout = 0;
        g_leftPanel = g_rightPanel = 0;
        g_mainMenuOpen = 0;
        g_menuPopupOpen = 0;
        g_runMode = 0;
        g_chatMode = 0;
        g_bagScroll = 0;
        g_frameLevel = 50;
        EndPressedLooks();
        g_draggedSlot = 0;
        g_rightClick = 0;
        g_cursorKind = 0;
        g_shownCursorKind = 0;
        g_mousePos = {0, 0};
        SentLog().clear();
        KeyLog().clear();
        net::SetSendHook(CaptureSend);
        ui::SetHotKeyHook(CaptureKey);
        ASSERT_EQ(sound_.Init(), 1);
        // Each slot gets a silent buffer of 64 samples named after its id; Sounds() later reads
        // that id back from the log line.
        for (int id = 0; id < kSoundSlotCount; ++id) {
            static const short kSample[64] = {};
            sound_.slots[id].buffer = plat::SoundCreate(plat::PcmFormat{1, 16, 22050}, kSample,
                                                        sizeof kSample, std::to_string(id).c_str());
        }
        // The manager is a member of the test object, and googletest makes a new object for each
        // test, so this pointer must not outlive TearDown.
        g_sound = &sound_;
        plat::SoundClearLog();
        Clear();
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        ui::SetHotKeyHook(nullptr);
        // Detached before the buffers go, so nothing can play through g_sound while they are
        // destroyed.
        g_sound = nullptr;
        for (auto& s : sound_.slots) {
            plat::SoundDestroy(s.buffer);
            s.buffer = 0;
        }
    }

    // A level-12 character of faction 0 with the sample's items: a worn
    // long sword and bow in the bag, potions, arrows, a spell book, a
    // scroll, and two spells of each school learnt.
    static void Player() {
        std::snprintf(g_myName, sizeof g_myName, "%s", "벨모라용사");
        g_myCharIndex = 1;
        CharInfo& me = g_characters[1];
        me.active = 1;
        me.present = 1;
        me.tileX = 31;
        me.tileY = 47;
        g_myFaction = 0;
        g_level = 12;
        // Halfway between the table's entries for levels 12 and 13.
        g_exp = (g_levelTable[12] + g_levelTable[13]) / 2;
        for (int i = 0; i < 4; ++i) g_baseStats[i] = static_cast<u16>(14 + 3 * i);
        g_stamina = 40;
        g_magicPower = 3;
        // The position in this array is the bag slot: 3 and 4 hold red potions, 12 the fire staff.
        // Tests and golden pictures rely on these numbers, so add new items in other slots rather
        // than reordering.
        const u16 bag[] = {0,          kLongSword,    kBow,        kRedPotion,
                           kRedPotion, kBigRedPotion, kBluePotion, kArrows,
                           kFireBook,  kReturnScroll, kDagger,     kLegendSword,
                           kFireStaff};
        for (size_t s = 0; s < std::size(bag); ++s) g_inventory[kBagBase + s] = bag[s];
        g_inventory[kBagChargeBase + 7] = 87;   // arrows
        g_inventory[kBagChargeBase + 12] = 14;  // staff charges
        g_inventory[kBagBase + 31] = kBluePotion;
        g_inventory[kBagBase + 65] = kDagger;
        // The value is a bag slot, not an item code: slot 1 holds the long sword.
        g_inventory[3] = 1;  // the long sword in the weapon hand
        for (int s : {0, 1, 50, 51, 100, 101, 150, 151}) g_inventory[kSpellLevelBase + s] = 1;
        g_gold = 123456;
        g_statPoints = 3;
        g_spellPoints = 2;
        for (int i = 0; i < 4; ++i) {
            g_figurePairs[0][i] = static_cast<u16>(5 * i + 3);
            g_figurePairs[1][i] = static_cast<u16>(10 * i + 20);
        }
        const u8 skills[5] = {12, 3, 0, 7, 1};
        std::memcpy(g_weaponSkills, skills, 5);
        // Needs the stats, items and skills set above, and must come before the next two lines,
        // which take three quarters and half of the maxima.
        RecalcPlayerStats();
        g_hp = static_cast<i16>(g_maxHp * 3 / 4);
        g_mp = static_cast<i16>(g_maxMp / 2);
        // Quick slots name a bag slot and a count of that item: slots 3 and 4 give two red
        // potions, slots 6 and 31 two blue ones.
        g_quickSlots[0] = 3;
        g_quickSlotCounts[0] = 2;
        g_quickSlots[1] = 6;
        g_quickSlotCounts[1] = 2;
        // Spell 0 is one of those learnt above, so 0 can't stand for an unused slot here; 255
        // does.
        for (int q = 0; q < 4; ++q) g_spellQuickSlots[q] = 255;
        g_spellQuickSlots[0] = 1;
        g_spellQuickSlots[2] = 51;
        g_selectedSpell = 1;
        g_selectedBagSlot = 1;
    }

    // The default is close to black but not 0, so black drawing still shows against it. Tests
    // compare with 0x0841 to find untouched pixels.
    static void Clear(u16 colour = 0x0841) {
        for (i32 y = 0; y < kH; ++y)
            for (i32 x = 0; x < kW; ++x) g_workPixels[y * g_workPitchPixels + x] = colour;
    }
    static u16 At(i32 x, i32 y) { return g_workPixels[y * g_workPitchPixels + x]; }
    // The right and bottom edges are excluded: x from 127 to 193 covers 66 columns.
    static i32 Count(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
        i32 n = 0;
        for (i32 y = y0; y < y1; ++y)
            for (i32 x = x0; x < x1; ++x) n += At(x, y) == colour;
        return n;
    }
    // The work surface as it stands.
    static std::vector<u16> Surface() {
        // Rows are copied one by one because the surface's pitch may exceed kW; the result is
        // packed, with pixel (x, y) at y * kW + x.
        std::vector<u16> f(static_cast<size_t>(kW) * kH);
        for (i32 y = 0; y < kH; ++y)
            std::memcpy(&f[static_cast<size_t>(y) * kW], &g_workPixels[y * g_workPitchPixels],
                        kW * 2);
        return f;
    }
    // How many pixels of a rectangle differ between two surfaces.
    static i32 Differ(const std::vector<u16>& a, const std::vector<u16>& b, i32 x0, i32 y0, i32 x1,
                      i32 y1) {
        // Both pictures must be packed as Surface() returns them; the far edges are excluded as in
        // Count.
        i32 n = 0;
        for (i32 y = y0; y < y1; ++y)
            for (i32 x = x0; x < x1; ++x) n += a[y * kW + x] != b[y * kW + x];
        return n;
    }

    static void ExpectGolden(const std::string& name) {
        const std::vector<u16> f = Surface();
        testsupport::ExpectGoldenPicture(
            plat::ToRgb8(f.data(), kW, kH, kW, plat::PixelFormat::Rgb565), "ui", name);
    }

    // The mouse at (x, y), for the left button or the right one.
    static void Mouse(i32 x, i32 y, bool right = false) {
        g_mousePos = {x, y};
        g_rightClick = right ? 1 : 0;
    }

    // The interface sounds played since the last call.
    static std::vector<int> Sounds() {
        // Reading also empties the log, so a call whose result is dropped discards earlier sounds
        // before the action under test.
        std::vector<int> out;
        for (const std::string& line : plat::SoundLog()) {
            int id = 0, hundredths = 0;
            // Lines without both numbers, such as other sound events, are skipped.
            if (std::sscanf(line.c_str(), "sound play %d %d", &id, &hundredths) == 2)
                out.push_back(id);
        }
        plat::SoundClearLog();
        return out;
    }

    // Requests sent since the test began (or the log was last cleared).
    static const std::vector<std::vector<u8>>& Sent() { return SentLog(); }

    // A frame of sheet animation a, or nullptr.
    static const CSprite* Sheet(i32 set, i32 a, i32 f) {
        return ui::SheetFrame(set, a, f, nullptr);
    }

  private:
    static plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
        return plat::DefWindowProc(w, m, wp, lp);
    }

    static std::string* kit_;
    static plat::WindowId window_;
    CSoundManager sound_;
};

// Inline definitions let several test sources include this header without duplicate symbols.
inline std::string* PanelFixture::kit_ = nullptr;
inline plat::WindowId PanelFixture::window_ = 0;

}  // namespace paneltest
