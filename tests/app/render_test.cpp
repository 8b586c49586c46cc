// The composed in-world frame on the headless display: a scene of the sample
// install folder with chat, whispers, a system message, an announcement and
// light mode, compared with stored pictures (tests/app/golden; on a
// difference the drawn picture is left in the test output folder, and
// tools/golden/png_diff.py shows where; VELMORA_UPDATE_GOLDEN=1 rewrites
// them), and the layers' places, colours and times checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/render.h"
#include "app/startup.h"
#include "core/chat_lines.h"
#include "core/editcfg.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/bmp.h"
#include "display/darken.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/light.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/hover.h"
#include "ui/input_state.h"
#include "ui/panels.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"
#include "world/visible.h"

namespace {

constexpr i32 kW = 640, kH = 480;
constexpr i32 kT0 = 7000000;
using Frame = std::vector<u16>;

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// A 50 % blend of a pixel with a colour, as the box fill makes it (RGB565).
u16 Half(u16 d, u16 c) {
    return static_cast<u16>(((d & 0xF7DE) >> 1) + ((c & 0xF7DE) >> 1));
}

u16 Sheet(i32 cell) {
    return g_renderer.GetTilePixel(g_colorBar, 10, 10, cell);
}

plat::Rgb8Image ToImage(const Frame& f, i32 w, i32 h, i32 pitch) {
    return plat::ToRgb8(f.data(), w, h, pitch, plat::PixelFormat::Rgb565);
}

void ExpectGolden(const std::string& name, const plat::Rgb8Image& drawn) {
    testsupport::ExpectGoldenPicture(drawn, "app", name);
}

// Text of the program's own encoding (Wansung, as the literals are compiled)
// into a field, optionally as Johab.
template <size_t N>
void Put(char (&field)[N], const char* text, bool johab) {
    std::memset(field, 0, N);
    std::snprintf(field, N, "%s", text);
    if (johab) WansungToJohab(field, field);
}

class RenderFrameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit_ = new std::string(testsupport::CopyDatakit());
        testsupport::UseSettingsOf(*kit_);
        ::unsetenv("VELMORA_PIXEL_FORMAT");
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        plat::WindowId w = 0;
        ASSERT_EQ(CreateMainWindow(Proc, &w), kOk);
        ASSERT_EQ(InitDisplay(w), kOk);
        ASSERT_TRUE(LockSurfaces());
        g_colorDepth = 16;
        ResetSpriteSets();
        LoadObjectList();
        SetMapPixelDepth(16);
        SetupMapViewport();
        LoadGroundTiles();
        LoadWorldMap();
        FillMapPointerTables();
        BuildLightMasks();
        g_font.LoadFonts();
        LoadCodeTable();
        BuildCodeTableInverse();
        g_bmpLoader.LoadBmp(InstallFile("\\colorbar.bmp"), &g_colorBar);
        ASSERT_EQ(g_colorBar.width, 200);
    }
    static void TearDownTestSuite() {
        ResetSpriteSets();
        plat::Shutdown();
        delete kit_;
    }

    void SetUp() override {
        for (i32 i = 0; i < g_characterCapacity; ++i) g_characters[i].Reset();
        for (i32 i = 0; i < g_monsterCapacity; ++i) g_monsters[i].Reset();
        for (NpcInfo& npc : g_npcs) npc.speechShown = 0;
        for (CSpriteSet& set : g_spriteSets)
            for (i32 a = 0; a < set.animationCount; ++a)
                set.animations[a]->frame = set.animations[a]->stamp = 0;
        for (LightSource& l : g_lightSources) l = LightSource{};
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        ClearPlayerBlock();
        g_player.selectedSpell = 255;
        // The status bar of a character that has entered the world: empty
        // spell quick slots, HP and MP part full.
        for (i32 q = 0; q < 4; ++q) g_spellQuickSlots[q] = 255;
        g_hp = 30;
        g_maxHp = 40;
        g_mp = 10;
        g_maxMp = 40;
        g_systemMessage = {};
        g_chatTime = kT0;
        g_whisperTime = kT0;
        g_chatOffsetX = 0;
        g_lightMode = 0;
        g_map.lightsOn = 0;
        g_map.animStamp = 0;
        g_panelLayout = 0;
        // No popup, menu or pressed button left open by a case before.
        EndPressedLooks();
        g_menuPopupOpen = 0;
        g_mainMenuOpen = 0;
        g_chatMode = 0;
        g_runMode = 0;
        g_inputEnabled = 0;  // no typed line, so no caret
        g_hangulInput.Reset();
        SetFade(0, kFadeNone);
        g_fadeStamp = 0;
        g_clock.now = kT0;
        TakePostedChatLine();
        std::memset(g_workPixels, 0, static_cast<size_t>(g_workPitch) * kH);
        Village();
    }
    void TearDown() override { g_lightMode = 0; }

    CharInfo& Character(i32 index, i32 classId, i32 x, i32 y, i32 animation, i32 dir) {
        CharInfo& c = g_characters[index];
        c.active = 1;
        c.classId = static_cast<u8>(classId);
        c.spriteSet = classId + 1;
        c.tileX = static_cast<u16>(x);
        c.tileY = static_cast<u16>(y);
        c.animation = animation;
        c.direction = dir;
        return c;
    }
    void Village() {
        g_map.ownCharIndex = 1;
        g_myCharIndex = 1;
        Character(1, 0, 31, 31, 1, 0);
        Character(2, 1, 33, 30, 9, 2).frame = 3;
        Character(3, 2, 29, 32, 27, 6).frame = 4;
        Character(4, 3, 33, 33, 33, 5).frame = 2;
        MonsterInfo& m = g_monsters[5];
        m.active = 1;
        m.spriteSet = 514;
        m.tileX = m.tileY = 35;
        m.animation = 2;
        m.direction = 7;
    }
    // Everything the frame shows beyond the world.
    void Talk() {
        Put(g_chatLines[0], "안녕하세요 여러분", true);
        g_chatKinds[0] = 0;
        Put(g_chatLines[1], "Mira: good morning", true);
        g_chatKinds[1] = 1;
        Put(g_chatLines[2], "상인: 어서 오세요", true);
        g_chatKinds[2] = 2;
        Put(g_chatLines[3], "Dorin has arrived", true);
        g_chatKinds[3] = 4;
        Put(g_chatLines[4], "모두 광장으로!", true);
        g_chatKinds[4] = 6;
        Put(g_whisperLines[0], "[Mira] 내일 봐요", false);
        g_whisperKinds[0] = 0;
        Put(g_whisperLines[1], "[To Mira] OK", false);
        g_whisperKinds[1] = 1;
        Put(g_announcement, "서버 점검 안내: 오늘 밤 12시", true);
        g_announcementShown = 1;
        g_announcementTime = kT0;
        ShowSystemMessage("경험치 120을 얻었습니다");
        g_systemMessage.time = kT0;
    }
    // One frame as the frame driver draws it, at clock time `now`.
    Frame Render(i32 now = kT0) {
        g_clock.now = now;
        UpdateCamera(g_panelLayout);
        BuildVisibleSet();
        EXPECT_EQ(RenderFrame(), 1);
        return plat::headless::LastFrame();
    }
    // The world alone as the frame draws it (map with its clip at 420), into
    // a picture of its own: what the frame's layers are laid over.
    Frame World(i32 now = kT0) {
        g_clock.now = now;
        UpdateCamera(g_panelLayout);
        BuildVisibleSet();
        Frame f(kW * kH, 0);
        g_renderer.clipMaxY = 420;
        g_map.Draw(f.data(), kW);
        g_renderer.clipMaxY = 480;
        return f;
    }
    // Pixels of `colour` in a rectangle.
    static i32 Count(const Frame& f, i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
        i32 n = 0;
        for (i32 y = y0; y < y1; ++y)
            for (i32 x = x0; x < x1; ++x) n += f[y * kW + x] == colour;
        return n;
    }
    static u16 At(const Frame& f, i32 x, i32 y) { return f[y * kW + x]; }

    static std::string* kit_;
};
std::string* RenderFrameTest::kit_ = nullptr;

TEST_F(RenderFrameTest, DaySceneShowsEveryLayerInItsPlace) {
    const Frame world = World();
    Talk();
    const Frame f = Render();
    ExpectGolden("day", ToImage(f, kW, kH, kW));
    EXPECT_EQ(g_renderer.clipMaxY, 480);  // the world's clip at 420 is undone

    // Chat boxes: black at 50 %, one text length wide plus the margins; row
    // 32 lies below the glyphs.
    const i32 n0 = static_cast<i32>(std::strlen(g_chatLines[0]));
    EXPECT_EQ(At(f, 6 * n0 + 22, 32), Half(At(world, 6 * n0 + 22, 32), 0));
    EXPECT_EQ(At(f, 6 * n0 + 24, 32), At(world, 6 * n0 + 24, 32));
    EXPECT_EQ(At(f, 17, 13 * 4 + 32), Half(At(world, 17, 13 * 4 + 32), 0));
    EXPECT_EQ(At(f, 16, 13 * 4 + 32), At(world, 16, 13 * 4 + 32));
    // Each line in its kind's colour.
    const i32 cells[5] = {72, 10, 108, 120, 158};
    for (i32 i = 0; i < 5; ++i) {
        const i32 n = static_cast<i32>(std::strlen(g_chatLines[i]));
        const i32 y = 13 * i + 20;
        EXPECT_GT(Count(f, 20, y, 20 + 6 * n, y + 12, Sheet(cells[i])),
                  Count(world, 20, y, 20 + 6 * n, y + 12, Sheet(cells[i])))
            << "line " << i;
    }
    EXPECT_GT(Count(f, 19, 150, 140, 163, Sheet(12)), 0);
    EXPECT_GT(Count(f, 19, 163, 140, 176, Sheet(88)), 0);

    // The announcement in red at 50 % across the top, centred on x = 320.
    const i32 na = static_cast<i32>(std::strlen(g_announcement));
    EXPECT_EQ(At(f, 310 - 3 * na, 19), Half(At(world, 310 - 3 * na, 19), 0xF800));
    EXPECT_EQ(At(f, 329 + 3 * na, 0), Half(At(world, 329 + 3 * na, 0), 0xF800));
    EXPECT_EQ(At(f, 330 + 3 * na + 1, 0), At(world, 330 + 3 * na + 1, 0));
    EXPECT_GT(Count(f, 320 - 3 * na, 3, 320 + 3 * na, 15, 0xFFFF), 0);

    // The system message in blue at 50 %, from x = 5 down to row 254.
    const i32 ns = static_cast<i32>(std::strlen(g_systemMessage.text));
    EXPECT_EQ(At(f, 6, 253), Half(At(world, 6, 253), 0x001F));
    EXPECT_EQ(At(f, 6 * ns + 14, 238), Half(At(world, 6 * ns + 14, 238), 0x001F));
    EXPECT_EQ(At(f, 6, 255), At(world, 6, 255));
    EXPECT_GT(Count(f, 10, 240, 10 + 6 * ns, 252, 0xFFFF), 0);

    // The status bar over the world from row 411 (the orbs' crest from
    // 362 at the left), the world untouched just above it. HP 30 of 40
    // fills 30 x (77 / 40) = 57 of the orb's 77 rows: red from row 387.
    EXPECT_NE(At(f, 160, 470), At(world, 160, 470));
    EXPECT_EQ(At(f, 160, 405), At(world, 160, 405));
    EXPECT_EQ(At(f, 630, 360), At(world, 630, 360));
    auto red = [](u16 p) { return (p >> 11) > 16 && ((p >> 5) & 63) < 16 && (p & 31) < 8; };
    EXPECT_TRUE(red(At(f, 40, 430)));
    EXPECT_TRUE(red(At(f, 40, 387)));
    EXPECT_FALSE(red(At(f, 40, 386)));
}

TEST_F(RenderFrameTest, NightDarkensTheWorldButNotTheChat) {
    g_lightMode = 1;
    g_map.lightsOn = 1;
    const Frame day = [&] {
        g_lightMode = 0;
        g_map.lightsOn = 0;
        Frame d = Render();
        g_lightMode = 1;
        g_map.lightsOn = 1;
        return d;
    }();
    const Frame night = Render();
    Talk();
    const Frame f = Render();
    ExpectGolden("night", ToImage(f, kW, kH, kW));

    // The world is darker where no light reaches (the top-left corner), the
    // same where the own character's light is brightest (its cell's middle).
    EXPECT_NE(At(night, 2, 2), At(day, 2, 2));
    EXPECT_EQ(At(night, 320, 204), At(day, 320, 204));
    // Boxes and text come after the darkness: blended over the dark world,
    // the text in its undarkened colour.
    EXPECT_EQ(At(f, 30, 32), Half(At(night, 30, 32), 0));
    const i32 n = static_cast<i32>(std::strlen(g_chatLines[1]));
    EXPECT_GT(Count(f, 20, 33, 20 + 6 * n, 45, Sheet(10)), 0);
    EXPECT_EQ(At(f, 6, 253), Half(At(night, 6, 253), 0x001F));
    EXPECT_GT(Count(f, 10, 240, 200, 252, 0xFFFF), 0);
}

TEST_F(RenderFrameTest, WithOnlyTheLeftPanelOpenChatAndMessagesStartAt320) {
    const Frame world = World();
    Talk();
    g_announcementShown = 0;
    g_chatOffsetX = 320;
    const Frame f = Render();
    EXPECT_EQ(At(f, 350, 32), Half(At(world, 350, 32), 0));
    EXPECT_EQ(At(f, 30, 32), At(world, 30, 32));
    EXPECT_EQ(At(f, 326, 253), Half(At(world, 326, 253), 0x001F));
    EXPECT_EQ(At(f, 6, 253), At(world, 6, 253));
    EXPECT_GT(Count(f, 340, 150, 460, 163, Sheet(12)), 0);
}

TEST_F(RenderFrameTest, KindsWithoutAColourKeepTheOneUsedLast) {
    const Frame world = World();
    Put(g_chatLines[0], "first line", true);
    g_chatKinds[0] = 9;  // no colour set yet: own speech's
    Put(g_whisperLines[0], "whisper zero", false);
    g_whisperKinds[0] = 7;  // the chat line's of its row
    Put(g_chatLines[1], "second line", true);
    g_chatKinds[1] = 8;  // the previous row's whisper colour
    g_whisperKinds[1] = 1;
    Put(g_chatLines[2], "third line", true);
    g_chatKinds[2] = 200;  // the previous row's whisper colour (kind 1)
    const Frame f = Render();
    EXPECT_GT(Count(f, 20, 20, 80, 32, Sheet(72)), Count(world, 20, 20, 80, 32, Sheet(72)));
    EXPECT_GT(Count(f, 19, 150, 100, 163, Sheet(72)), 0);
    EXPECT_GT(Count(f, 20, 33, 86, 45, Sheet(72)), Count(world, 20, 33, 86, 45, Sheet(72)));
    EXPECT_GT(Count(f, 20, 46, 80, 58, Sheet(88)), Count(world, 20, 46, 80, 58, Sheet(88)));
}

TEST_F(RenderFrameTest, ChatAndWhispersMoveUpTenSecondsAfterTheLastLine) {
    for (i32 i = 0; i < kChatLineCount; ++i) {
        std::snprintf(g_chatLines[i], kChatLineSize, "chat %d", i);
        g_chatKinds[i] = static_cast<u8>(i);
        std::snprintf(g_whisperLines[i], kChatLineSize, "whisper %d", i);
        g_whisperKinds[i] = static_cast<u8>(i % 2);
    }
    g_whisperTime = kT0 + 3000;
    Render(kT0 + 10000);  // exactly 10 s: nothing moves
    EXPECT_STREQ(g_chatLines[0], "chat 0");
    EXPECT_EQ(g_chatTime, kT0);

    Render(kT0 + 10001);
    EXPECT_EQ(g_chatTime, kT0 + 10001);
    EXPECT_STREQ(g_chatLines[0], "chat 1");
    EXPECT_STREQ(g_chatLines[3], "chat 4");
    EXPECT_STREQ(g_chatLines[4], "");
    EXPECT_EQ(g_chatKinds[0], 1);
    EXPECT_EQ(g_chatKinds[3], 4);
    EXPECT_EQ(g_chatKinds[4], 4);                  // the emptied line keeps its kind
    EXPECT_STREQ(g_whisperLines[0], "whisper 0");  // its own time

    Render(kT0 + 13001);
    EXPECT_EQ(g_whisperTime, kT0 + 13001);
    EXPECT_STREQ(g_whisperLines[0], "whisper 1");
    EXPECT_STREQ(g_whisperLines[4], "");
    EXPECT_EQ(g_whisperKinds[0], 0);  // whisper kinds stay in place
    EXPECT_EQ(g_whisperKinds[1], 1);

    // With no new line the window is empty within 50 seconds.
    for (i32 k = 2; k <= 5; ++k) Render(kT0 + 10001 * k);
    for (i32 i = 0; i < kChatLineCount; ++i) EXPECT_STREQ(g_chatLines[i], "") << i;
}

TEST_F(RenderFrameTest, AnnouncementAndSystemMessageEndOnTime) {
    struct Case {
        i32 elapsed;
        u8 announcement, message;
    } cases[] = {{9999, 1, 1}, {10000, 1, 1}, {10001, 1, 0}, {60000, 1, 0}, {60001, 0, 0}};
    const Frame world = World();
    for (const Case& c : cases) {
        Talk();
        g_chatTime = g_whisperTime = kT0 + c.elapsed;
        const Frame f = Render(kT0 + c.elapsed);
        EXPECT_EQ(g_announcementShown, c.announcement) << c.elapsed;
        EXPECT_EQ(g_systemMessage.shown, c.message) << c.elapsed;
        // The frame that ends them still shows them.
        const i32 na = static_cast<i32>(std::strlen(g_announcement));
        EXPECT_EQ(At(f, 310 - 3 * na, 19), Half(At(world, 310 - 3 * na, 19), 0xF800)) << c.elapsed;
        EXPECT_EQ(At(f, 6, 253), Half(At(world, 6, 253), 0x001F)) << c.elapsed;
    }
}

TEST_F(RenderFrameTest, AfterAMinuteOnlyTheWorldAndTheEmptyChatBoxesRemain) {
    const Frame world = World();
    Talk();
    for (i32 k = 0; k <= 6; ++k) Render(kT0 + 10001 * k);  // the last at 60,006 ms
    EXPECT_EQ(g_announcementShown, 0);
    const Frame f = Render(kT0 + 60007);
    ExpectGolden("after_a_minute", ToImage(f, kW, kH, kW));
    const i32 na = static_cast<i32>(std::strlen(g_announcement));
    EXPECT_EQ(At(f, 312 - 3 * na, 18), At(world, 312 - 3 * na, 18));
    EXPECT_EQ(At(f, 6, 253), At(world, 6, 253));
    EXPECT_EQ(At(f, 22, 32), Half(At(world, 22, 32), 0));  // empty lines keep 6-pixel boxes
    EXPECT_EQ(At(f, 24, 32), At(world, 24, 32));
}

TEST_F(RenderFrameTest, AFadeFromBlackTakesThirteenStepsAndEndsOnThePicture) {
    Talk();
    const Frame picture = Render();
    SetFade(255, kFadeFromBlack);
    g_fadeStamp = kT0;
    plat::Rgb8Image sheet{kW, kH, std::vector<u8>(kW * kH * 3, 0)};
    std::vector<i32> alphas;
    i32 now = kT0;
    for (i32 step = 0; step < 14; ++step) {
        now += 5;
        const Frame f = Render(now);
        if (step == 0) EXPECT_EQ(Count(f, 0, 0, kW, kH, 0), kW * kH);  // all black at 255
        if (step == 13) EXPECT_EQ(f, picture);
        if (step < 13) alphas.push_back(g_fadeAlpha.load());
        // A quarter-size copy of each frame on a 4 x 4 sheet.
        const plat::Rgb8Image im = ToImage(f, kW, kH, kW);
        for (i32 y = 0; y < kH / 4; ++y)
            for (i32 x = 0; x < kW / 4; ++x)
                std::memcpy(&sheet.rgb[((step / 4 * kH / 4 + y) * kW + step % 4 * kW / 4 + x) * 3],
                            &im.rgb[(y * 4 * kW + x * 4) * 3], 3);
        // No second step within 5 ms.
        if (step == 5) {
            const i32 before = g_fadeAlpha.load();
            Render(now + 4);
            EXPECT_EQ(g_fadeAlpha.load(), before);
            now += 4;
        }
    }
    const std::vector<i32> want = {235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15, 0};
    EXPECT_EQ(alphas, want);
    EXPECT_EQ(g_fadeMode.load(), kFadeNone);
    ExpectGolden("fade_from_black", sheet);
}

TEST_F(RenderFrameTest, AFadeToBlackHoldsAtBlackAfterThirteenSteps) {
    SetFade(0, kFadeToBlack);
    g_fadeStamp = kT0;
    i32 now = kT0;
    for (i32 step = 1; step <= 13; ++step) {
        Render(now += 5);
        EXPECT_EQ(g_fadeAlpha.load(), step < 13 ? 20 * step : 255) << step;
        EXPECT_EQ(g_fadeMode.load(), kFadeToBlack) << step;
    }
    const Frame f = Render(now += 5);
    EXPECT_EQ(Count(f, 0, 0, kW, kH, 0), kW * kH);
}

// A sprite set of spell icons: every frame a 16 x 16 block of one colour.
void SpellIcons() {
    CSpriteSet& set = g_spriteSets[9 * 256 + 4];
    set.Reset();
    // Six animations, so that an id of 255 (animation 5, frame 5) would find
    // an icon too.
    for (i32 school = 0; school < 6; ++school) {
        CAnimation* a = set.AddAnimation(50, 1);
        a->key = 0xF81F;
        for (i32 f = 0; f < 50; ++f) {
            std::vector<u16> s;
            for (i32 y = 0; y < 16; ++y) {
                s.push_back(16);
                for (i32 x = 0; x < 16; ++x) s.push_back(static_cast<u16>(0x0841 * (school + 1)));
            }
            CSprite& fr = a->frames[f];
            fr.Create(static_cast<i32>(s.size()), 1);
            std::memcpy(fr.pixels, s.data(), s.size() * 2);
            fr.width = fr.height = 16;
            fr.SetColorKey(a->key);
            fr.ValidateStream(static_cast<i32>(s.size()));
            a->frameTokens[f] = static_cast<i32>(s.size());
        }
    }
}

TEST_F(RenderFrameTest, SpellIconForAKnownOrCarriedSpellOnly) {
    SpellIcons();
    // Kind-6 items: 0x0106 carries spell 60, 0x0206 none (255); 0x0105 is a
    // kind-5 item carrying spell 60.
    g_itemDefs[ItemDefIndex(0x0106)].builtInSpell = 60;
    g_itemDefs[ItemDefIndex(0x0206)].builtInSpell = 255;
    g_itemDefs[ItemDefIndex(0x0105)].builtInSpell = 60;
    struct Case {
        const char* what;
        u8 spell;
        u16 weapon;      // item code in bag slot 4, worn as the weapon
        u16 weaponSlot;  // the bag slot the weapon hand names
        bool learnt;
        u16 colour;  // at (580, 15); 0 for no icon
    } cases[] = {
        {"a learnt spell", 3, 0, 4, true, 0x0841},
        {"carried by the kind-6 weapon", 60, 0x0106, 4, false, 0x1082},
        {"carried by a kind-5 item", 60, 0x0105, 4, false, 0},
        {"neither", 3, 0x0106, 4, false, 0},
        {"no spell selected, a weapon without one", 255, 0x0206, 4, false, 0},
        {"a weapon slot beyond the bag", 60, 0, 200, false, 0},
    };
    for (const Case& c : cases) {
        ClearPlayerBlock();
        g_player.selectedSpell = c.spell;
        g_inventory[kWeaponSlot] = c.weaponSlot;
        g_inventory[kBagBase + 4] = c.weapon;
        g_inventory[kBagBase + 200] = 0x0106;  // what an unchecked slot 200 would read
        if (c.learnt) g_inventory[kSpellLevelBase + c.spell] = 1;
        const Frame f = Render();
        if (c.colour) {
            EXPECT_EQ(At(f, 580, 15), c.colour) << c.what;
            EXPECT_EQ(At(f, 595, 30), c.colour) << c.what;
            EXPECT_NE(At(f, 596, 30), c.colour) << c.what;
            EXPECT_NE(At(f, 579, 15), c.colour) << c.what;
        } else {
            for (i32 school = 0; school < 6; ++school)
                EXPECT_NE(At(f, 580, 15), static_cast<u16>(0x0841 * (school + 1))) << c.what;
        }
    }
    g_spriteSets[9 * 256 + 4].Reset();
    for (u16 code : {0x0106, 0x0206, 0x0105}) g_itemDefs[ItemDefIndex(code)].builtInSpell = 0;
}

TEST_F(RenderFrameTest, TheDisconnectionLineFromAnotherThreadReachesTheScreenWhole) {
    const Frame world = World();
    g_chatKinds[0] = 3;
    std::thread receive([] {
        for (i32 i = 0; i < 2000; ++i) PostChatLine0(i % 2 ? kDisconnectedLine : "x");
        PostChatLine0(kDisconnectedLine);
    });
    // Frames drawn meanwhile only ever see a whole line.
    for (i32 i = 0; i < 20; ++i) {
        Render();
        const std::string line = g_chatLines[0];
        EXPECT_TRUE(line.empty() || line == "x" || line == kDisconnectedLine) << line;
    }
    receive.join();
    const Frame f = Render();
    EXPECT_STREQ(g_chatLines[0], kDisconnectedLine);
    EXPECT_EQ(g_chatKinds[0], 3);
    const i32 n = static_cast<i32>(std::strlen(kDisconnectedLine));
    EXPECT_GT(Count(f, 20, 20, 20 + 6 * n, 32, Sheet(40)),
              Count(world, 20, 20, 20 + 6 * n, 32, Sheet(40)));
    EXPECT_FALSE(TakePostedChatLine());  // taken once
    // A longer text is cut to the line's 99 bytes.
    PostChatLine0(std::string(150, 'a').c_str());
    EXPECT_TRUE(TakePostedChatLine());
    EXPECT_EQ(std::strlen(g_chatLines[0]), 99u);
}

TEST_F(RenderFrameTest, TheCursorKindStartsAtNormalAndARestoredDisplayGetsTheNormalCursor) {
    g_cursorKind = 2;
    Render();
    EXPECT_EQ(g_cursorKind, 0);

    plat::SetCursor(plat::CursorKind::Attack);
    g_shownCursorKind = 1;
    const u64 presented = plat::headless::PresentCount();
    plat::headless::InjectPresent(plat::SurfaceResult::Lost, 1);
    Render();
    EXPECT_EQ(plat::headless::PresentCount(), presented);  // the frame was dropped
    EXPECT_EQ(plat::CurrentCursor(), plat::CursorKind::Normal);
    EXPECT_EQ(g_shownCursorKind, 0);
    EXPECT_NE(g_workPixels, nullptr);
    Render();
    EXPECT_EQ(plat::headless::PresentCount(), presented + 1);
}

}  // namespace
