// The panel model: which pages the layout draws, the main menu drawn alone
// over everything, and the pages' handlers reached by the page shown.
#include "ui/panels.h"

#include "tests/ui/panel_fixture.h"
#include "ui/panel_handlers.h"
#include "ui/statusbar.h"

namespace paneltest {
namespace {

class PanelsTest : public PanelFixture {
  protected:
    static std::vector<u16> Panels() {
        Clear();
        DrawPanels();
        return Surface();
    }
    static bool Untouched(const std::vector<u16>& f, i32 x0, i32 x1) {
        for (i32 y = 0; y < kH; ++y)
            for (i32 x = x0; x < x1; ++x)
                if (f[y * kW + x] != 0x0841) return false;
        return true;
    }
};

TEST_F(PanelsTest, BothPagesWithTheStatusBar) {
    g_panelLayout = 3;
    DrawPanels();
    DrawStatusBar();
    ExpectGolden("both_pages");
    // The name in 0xEEEE centred on x 248: 10 bytes from 218 to 277.
    EXPECT_GT(Count(218, 70, 224, 82, 0xEEEE), 0);
    EXPECT_GT(Count(272, 70, 278, 82, 0xEEEE), 0);
    EXPECT_EQ(Count(200, 70, 218, 82, 0xEEEE) + Count(278, 70, 300, 82, 0xEEEE), 0);
    // The gold, 123456 in ten cells from x 460: the first four cells blank.
    EXPECT_EQ(Count(460, 380, 484, 392, 0xFFFF), 0);
    EXPECT_GT(Count(484, 380, 520, 392, 0xFFFF), 0);
}

TEST_F(PanelsTest, EachLayoutDrawsItsPagesOnly) {
    struct Case {
        u8 layout;
        i32 left;
        bool leftDrawn, rightDrawn;
    } cases[] = {
        {0, 0, false, false},
        {1, 0, true, false},
        {2, 0, false, true},
        {3, 0, true, true},
        {4, 0, false, false},
        {255, 0, false, false},
        {1, 9, false, false},  // no such left page:
                               // nothing at all
        {3, -1, false, true},
    };
    for (const Case& c : cases) {
        g_panelLayout = c.layout;
        g_leftPanel = c.left;
        const std::vector<u16> f = Panels();
        EXPECT_EQ(!Untouched(f, 0, 320), c.leftDrawn) << int(c.layout) << "/" << c.left;
        EXPECT_EQ(!Untouched(f, 320, 640), c.rightDrawn) << int(c.layout) << "/" << c.left;
    }
}

TEST_F(PanelsTest, TheMainMenuAloneIsDrawnWhileItIsOpen) {
    g_mainMenuOpen = 1;
    const std::vector<u16> menu = Panels();
    g_panelLayout = 3;
    EXPECT_EQ(Panels(), menu);
    g_mainMenuOpen = 0;
    const std::vector<u16> both = Panels();
    EXPECT_NE(both, menu);
    EXPECT_EQ(Panels(), both);  // closing it shows both pages again unchanged
    // The menu's background is 320 wide from x 160.
    EXPECT_TRUE(Untouched(menu, 0, 160));
    EXPECT_TRUE(Untouched(menu, 480, 640));
}

TEST_F(PanelsTest, MainMenu) {
    g_mainMenuOpen = 1;
    g_frameLevel = 50;
    g_sfxVolume = 0;
    g_musicVolume = 99;
    DrawPanels();
    DrawStatusBar();
    ExpectGolden("main_menu");
    // "MAIN MENU", 9 characters centred on 320: black on a white outline
    // from x 293, 54 pixels wide.
    EXPECT_GT(Count(293, 11, 299, 23, 0x0000), 0);
    EXPECT_GT(Count(292, 10, 348, 24, 0xFFFF), 0);
    EXPECT_EQ(Count(230, 10, 291, 24, 0xFFFF) + Count(349, 10, 420, 24, 0xFFFF), 0);

    // The knobs at 216 + 2 x level on their tracks: only their places change.
    g_mainMenuOpen = 1;
    const std::vector<u16> at = Panels();
    g_frameLevel = 0;
    g_sfxVolume = 99;
    g_musicVolume = 100;
    const std::vector<u16> moved = Panels();
    auto changed = [&](i32 y0, i32 y1) {
        std::vector<i32> xs;
        for (i32 x = 160; x < 480; ++x)
            if (Differ(at, moved, x, y0, x + 1, y1) > 0) xs.push_back(x);
        return xs;
    };
    std::vector<i32> frame = changed(220, 240);
    ASSERT_FALSE(frame.empty());
    EXPECT_GE(frame.front(), 216);
    EXPECT_LT(frame.back(), 326);
    std::vector<i32> sound = changed(270, 290);
    ASSERT_FALSE(sound.empty());
    EXPECT_GE(sound.front(), 216);  // from 216 to 414
    EXPECT_LT(sound.back(), 424);
    std::vector<i32> music = changed(320, 340);
    ASSERT_FALSE(music.empty());
    EXPECT_GE(music.front(), 414);  // 414 to 416: a level of 100 from edit.cfg
    EXPECT_LT(music.back(), 426);
    EXPECT_EQ(Differ(at, moved, 0, 0, kW, 220), 0);

    // The pressed looks: a menu button's second frame, the close button at (417, 374).
    g_menuButtonPressed[1] = 1;
    const std::vector<u16> pressed = Panels();
    EXPECT_GT(Differ(moved, pressed, 270, 125, 370, 147), 50);
    EXPECT_EQ(Differ(moved, pressed, 0, 0, kW, 125) + Differ(moved, pressed, 0, 148, kW, kH), 0);
    g_menuButtonPressed[1] = 0;
    g_buttonPressed[15] = 1;
    const std::vector<u16> close = Panels();
    EXPECT_GT(Differ(moved, close, 417, 374, 447, 395), 50);
    EXPECT_EQ(Differ(moved, close, 0, 0, kW, 374), 0);
}

TEST_F(PanelsTest, HandlersReachThePageShownOnTheirSide) {
    struct Case {
        i32 left, right;
        i32 x, y;
        bool leftSide;
        i32 flag;  // g_buttonPressed index set, -1 none
    } cases[] = {
        {0, 0, 270, 380, true, 8},  {2, 0, 270, 380, true, 12},  {4, 0, 270, 380, true, 11},
        {0, 0, 370, 380, false, 9}, {0, 3, 370, 380, false, 10}, {0, 1, 370, 380, false, -1},
    };
    for (const Case& c : cases) {
        EndPressedLooks();
        g_leftPanel = c.left;
        g_rightPanel = c.right;
        Mouse(c.x, c.y);
        if (c.leftSide)
            HandleLeftPanelPress();
        else
            HandleRightPanelPress();
        for (i32 i = 0; i < 22; ++i)
            EXPECT_EQ(g_buttonPressed[i], i == c.flag) << c.left << "/" << c.right << " " << i;
        if (c.leftSide)
            HandleLeftPanelRelease();
        else
            HandleRightPanelRelease();
    }
    const std::vector<int> keys = {'C', 'I', 'M'};
    EXPECT_EQ(KeyLog(), keys);
}

}  // namespace
}  // namespace paneltest
