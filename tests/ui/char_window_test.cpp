// The character window: its picture, the name centred within its field,
// the "+" buttons only while stat points remain, and what its presses and
// releases send.
#include "ui/char_window.h"

#include "tests/ui/panel_fixture.h"
#include "ui/panel_handlers.h"

namespace paneltest {
namespace {

class CharWindowTest : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        g_panelLayout = 1;
        g_leftPanel = 0;
    }
    static std::vector<u16> Window() {
        Clear();
        DrawCharacterWindow();
        return Surface();
    }
    static void Press(i32 x, i32 y, bool right = false) {
        Mouse(x, y, right);
        HandleLeftPanelPress();
    }
    static void Release(i32 x, i32 y, bool right = false) {
        Mouse(x, y, right);
        HandleLeftPanelRelease();
    }
};

TEST_F(CharWindowTest, Picture) {
    DrawCharacterWindow();
    ExpectGolden("char_window");
    // Level 12 in three cells from 276: the first cell blank.
    EXPECT_EQ(Count(276, 83, 282, 95, 0xFFFF), 0);
    EXPECT_GT(Count(282, 83, 294, 95, 0xFFFF), 0);
    // Stat points (3) in 0xEEEE, the last of four cells from 270.
    EXPECT_GT(Count(288, 209, 294, 221, 0xEEEE), 0);
    // Pair 0 is 3 / 20: "3" in the last of three cells from 60, "/" at 84,
    // "20" left-aligned from 96.
    EXPECT_GT(Count(72, 308, 78, 320, 0xFFFF), 0);
    EXPECT_EQ(Count(60, 308, 72, 320, 0xFFFF), 0);
    EXPECT_GT(Count(84, 308, 90, 320, 0xFFFF), 0);
    EXPECT_GT(Count(96, 308, 108, 320, 0xFFFF), 0);
    EXPECT_EQ(Count(108, 308, 114, 320, 0xFFFF), 0);
    // The worn long sword's icon in the weapon hand at (15, 164): the
    // window without it differs only there.
    const std::vector<u16> with = Surface();
    g_inventory[3] = 0;
    const std::vector<u16> without = Window();
    EXPECT_GT(Differ(with, without, 15, 164, 59, 208), 100);
    EXPECT_EQ(Differ(with, without, 0, 0, kW, 164) + Differ(with, without, 0, 208, kW, kH) +
                  Differ(with, without, 59, 0, kW, kH),
              0);
}

TEST_F(CharWindowTest, TheNameIsCentredOnX248AndHeldToItsField) {
    struct Case {
        const char* name;
        i32 first, last;  // columns of the first and the last character cell
    } cases[] = {{"AB", 242, 248}, {"WWWWWWWWWWWW", 212, 278}};
    for (const Case& c : cases) {
        std::memset(g_myName, 0, sizeof g_myName);
        std::memcpy(g_myName, c.name, std::strlen(c.name));
        const std::vector<u16> f = Window();
        EXPECT_GT(Count(c.first, 70, c.first + 6, 82, 0xEEEE), 0) << c.name;
        EXPECT_GT(Count(c.last, 70, c.last + 6, 82, 0xEEEE), 0) << c.name;
        EXPECT_EQ(Count(150, 70, c.first, 82, 0xEEEE) + Count(c.last + 6, 70, 320, 82, 0xEEEE), 0)
            << c.name;
    }
    // A name filling all 18 bytes, no terminator, with a code after it:
    // 18 characters from 248 - 54 = 194 to 301, nothing more.
    std::memset(g_myName, 'W', sizeof g_myName);
    g_currentNpc = 0x4141;
    Window();
    EXPECT_GT(Count(194, 70, 200, 82, 0xEEEE), 0);
    EXPECT_GT(Count(296, 70, 302, 82, 0xEEEE), 0);
    EXPECT_EQ(Count(150, 70, 194, 82, 0xEEEE) + Count(302, 70, 320, 82, 0xEEEE), 0);
}

TEST_F(CharWindowTest, NoPlusButtonsWithoutStatPoints) {
    const std::vector<u16> with = Window();
    g_statPoints = 0;
    const std::vector<u16> without = Window();
    EXPECT_GT(Differ(with, without, 294, 153, 305, 209), 100);
    EXPECT_GT(Differ(with, without, 270, 209, 294, 221), 0);  // the points themselves
    EXPECT_EQ(Differ(with, without, 0, 0, 270, kH) + Differ(with, without, 305, 0, kW, kH), 0);
    Press(300, 160);
    Release(300, 160);
    for (u8 p : g_statButtonPressed) EXPECT_EQ(p, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(CharWindowTest, PlusButtonsRaiseTheirRowOnRelease) {
    struct Case {
        i32 x, y, row;  // -1 none
    } cases[] = {{294, 154, 0}, {304, 166, 0},  {300, 167, 1},  {300, 181, 2},  {300, 195, 3},
                 {300, 203, 3}, {300, 204, -1}, {293, 160, -1}, {305, 160, -1}, {300, 153, -1}};
    for (const Case& c : cases) {
        SetUp();
        Press(c.x, c.y);
        EXPECT_EQ(Sounds(), c.row >= 0 ? std::vector<int>{83} : std::vector<int>{}) << c.y;
        std::memset(g_statButtonPressed, 0, 4);
        Release(c.x, c.y, true);  // either button, pressed there or not
        for (i32 r = 0; r < 4; ++r) EXPECT_EQ(g_statButtonPressed[r], r == c.row) << c.y;
        {
            std::vector<std::vector<u8>> want;
            if (c.row >= 0) want.push_back(Command(4, 0, static_cast<u8>(c.row)));
            EXPECT_EQ(Sent(), want) << c.y;
        }
        TearDown();
    }
    SetUp();
}

TEST_F(CharWindowTest, TheCloseButtonReplaysCOnlyAfterItsOwnPress) {
    Release(270, 380);
    EXPECT_TRUE(KeyLog().empty());
    Press(258, 375);
    EXPECT_EQ(g_buttonPressed[8], 1);
    EXPECT_EQ(Sounds(), std::vector<int>{85});
    const std::vector<u16> plain = [] {
        g_buttonPressed[8] = 0;
        auto f = Window();
        g_buttonPressed[8] = 1;
        return f;
    }();
    EXPECT_GT(Differ(plain, Window(), 257, 374, 287, 395), 50);
    Release(286, 394);
    EXPECT_EQ(KeyLog(), std::vector<int>{'C'});
    KeyLog().clear();
    Release(287, 394);
    EXPECT_TRUE(KeyLog().empty());
}

// A dragged bag item released on the window is put on (mode 0 left of
// x 160, 1 from there): kinds 3..14 and 16..25 that are not worn.
TEST_F(CharWindowTest, DroppingABagItemPutsItOn) {
    g_inventory[kBagBase + 20] = 0x0010;  // kind 16
    g_inventory[kBagBase + 21] = 0x001A;  // kind 26
    struct Case {
        const char* what;
        u16 slot;
        i32 x, y;
        i32 mode;  // -1: nothing sent
    } cases[] = {
        {"the dagger, left half", 10, 100, 200, 0},
        {"the dagger at x 160", 10, 160, 200, 1},
        {"the bow", 2, 319, 391, 1},
        {"the staff (kind 6)", 12, 5, 5, 0},
        {"the spell book (kind 14)", 8, 100, 100, 0},
        {"kind 16", 20, 100, 100, 0},
        {"kind 26", 21, 100, 100, -1},
        {"the scroll (kind 15)", 9, 100, 100, -1},
        {"a potion (kind 1)", 3, 100, 100, -1},
        {"the worn long sword", 1, 100, 100, -1},
        {"the gold slot", 0, 100, 100, -1},
        {"at y 392", 10, 100, 392, -1},
        {"at x 320", 10, 320, 100, -1},
        {"a slot past the bag", 400, 100, 100, -1},
    };
    for (const Case& c : cases) {
        SentLog().clear();
        g_dragging = 1;
        g_draggedSlot = c.slot;
        Release(c.x, c.y);
        {
            std::vector<std::vector<u8>> want;
            if (c.mode >= 0)
                want.push_back(Command(2, 33, static_cast<u8>(c.slot), static_cast<u8>(c.mode)));
            EXPECT_EQ(Sent(), want) << c.what;
        }
    }
    // Without a drag nothing is put on.
    SentLog().clear();
    g_dragging = 0;
    g_draggedSlot = 10;
    Release(100, 200);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CharWindowTest, ARightReleaseOnAnOccupiedSlotTakesItOff) {
    g_inventory[6] = 10;                         // the dagger on the body slot, to see the order
    g_inventory[0] = 300;                        // a head slot naming no bag slot
    g_inventory[kBagChargeBase + 92] = kDagger;  // what "bag slot 300" would read
    struct Case {
        const char* what;
        i32 x, y;
        bool right;
        i32 slot;  // -1 nothing
    } cases[] = {
        {"weapon hand", 16, 165, true, 3},
        {"weapon hand corner", 59, 208, true, 3},
        {"body", 100, 180, true, 6},
        {"left-button release on the weapon hand", 30, 180, false, -1},
        {"empty neck slot", 130, 70, true, -1},
        {"head slot naming no bag slot", 100, 120, true, -1},
        {"between slots", 70, 100, true, -1},
    };
    for (const Case& c : cases) {
        SentLog().clear();
        g_attack = 9999;
        Release(c.x, c.y, c.right);
        EXPECT_EQ(g_attack != 9999, c.slot >= 0) << c.what;  // recalculated after sending
        {
            std::vector<std::vector<u8>> want;
            if (c.slot >= 0) want.push_back(Command(4, 1, static_cast<u8>(c.slot)));
            EXPECT_EQ(Sent(), want) << c.what;
        }
    }
}

}  // namespace
}  // namespace paneltest
