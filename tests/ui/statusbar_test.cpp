// The status bar: its picture, the orbs and gauges held to their frames, the
// lamps, quick slots, chat-mode selector and menu popup, and its presses and
// releases.
#include "ui/statusbar.h"

#include "platform/window.h"
#include "tests/ui/panel_fixture.h"
#include "ui/regions.h"

namespace paneltest {
namespace {

class StatusBarTest : public PanelFixture {
  protected:
    // The bar drawn over a cleared surface.
    static std::vector<u16> Bar() {
        Clear();
        DrawStatusBar();
        return Surface();
    }
    // The first row of [y0, y1) in which the two surfaces differ within
    // columns [x0, x1); y1 when none does.
    static i32 FirstChangedRow(const std::vector<u16>& a, const std::vector<u16>& b, i32 x0, i32 x1,
                               i32 y0, i32 y1) {
        for (i32 y = y0; y < y1; ++y)
            if (Differ(a, b, x0, y, x1, y + 1) > 0) return y;
        return y1;
    }
    // The first row a fill of `rows` of an image `height` high at `top`
    // changes; 480 (none) for an empty fill.
    static i32 FillTop(i32 top, i32 height, i32 rows) {
        return rows == 0 ? 480 : top + height - rows;
    }
};

TEST_F(StatusBarTest, PictureWithTheSamplePlayer) {
    g_runMode = 1;
    DrawStatusBar();
    ExpectGolden("statusbar");
    // The item quick slots show their bag slots' icons and counts: white
    // digits with a black shadow one pixel down and right, right-aligned in
    // three cells from x 220 (the last cell 232..237).
    EXPECT_GT(Count(232, 440, 238, 452, 0xFFFF), 0);
    EXPECT_EQ(Count(220, 440, 232, 452, 0xFFFF), 0);  // "2": the first two cells blank
    EXPECT_GT(Count(282, 440, 288, 452, 0xFFFF), 0);
    // No icon on the empty item slots 2 and 3: their wells stay as the bar has them.
    const std::vector<u16> with = Surface();
    g_quickSlots[0] = 0;
    const std::vector<u16> without = Bar();
    EXPECT_GT(Differ(with, without, 200, 407, 244, 451), 300);
    EXPECT_EQ(Differ(with, without, 250, 400, 640, 480), 0);
    // The tile position, white: x right-aligned ending at 43, "/" at 50, y from 56.
    EXPECT_GT(Count(38, 463, 44, 475, 0xFFFF), 0);
    EXPECT_GT(Count(50, 463, 56, 475, 0xFFFF), 0);
    EXPECT_GT(Count(56, 463, 68, 475, 0xFFFF), 0);
}

// HP and MP fill from the bottom: f = value x (rows / maximum), truncated,
// so the fill's first row is 367 + 77 - f (HP) and 408 + 64 - f (MP).
TEST_F(StatusBarTest, OrbsFillFromTheBottomAndStayInTheirFrames) {
    struct Case {
        i16 value, max;
        i32 hpRows, mpRows;
        i16 valueAfter;
    } cases[] = {
        {100, 100, 77, 64, 100}, {120, 100, 77, 64, 100},  // lowered to the maximum
        {50, 100, 38, 32, 50},   {1, 100, 0, 0, 1},        // 0.77 and 0.64: nothing
        {2, 100, 1, 1, 2},       {0, 100, 0, 0, 0},
        {-5, 100, 0, 0, -5},     {5, 0, 0, 0, 0},  // a maximum of 0: lowered to 0, empty
        {-3, -8, 0, 0, -8},
    };
    g_hp = g_mp = 0;
    g_maxHp = g_maxMp = 100;
    const std::vector<u16> empty = Bar();
    for (const Case& c : cases) {
        g_hp = g_mp = c.value;
        g_maxHp = g_maxMp = c.max;
        const std::vector<u16> f = Bar();
        EXPECT_EQ(FirstChangedRow(empty, f, 18, 62, 300, 480), FillTop(367, 77, c.hpRows))
            << c.value << "/" << c.max;
        EXPECT_EQ(FirstChangedRow(empty, f, 66, 102, 300, 480), FillTop(408, 64, c.mpRows))
            << c.value << "/" << c.max;
        EXPECT_EQ(g_hp, c.valueAfter);
        EXPECT_EQ(g_mp, c.valueAfter);
        // Nothing outside the two orbs' frames changes.
        EXPECT_EQ(Differ(empty, f, 0, 0, 640, 367), 0);
        EXPECT_EQ(Differ(empty, f, 110, 0, 640, 480), 0);
    }
}

// The experience gauge between this level's threshold and the next,
// held to 0..60 rows; the stamina gauge of 62 rows.
TEST_F(StatusBarTest, ExperienceAndStaminaGauges) {
    g_level = 12;
    g_exp = 0;
    g_stamina = 0;
    const std::vector<u16> empty = Bar();
    const i32 lo = g_levelTable[12], hi = g_levelTable[13];
    struct Case {
        const char* what;
        u16 level;
        i32 exp;
        i32 rows;
    } cases[] = {
        {"below the threshold", 12, lo - 1, 0},
        {"at the threshold", 12, lo, 0},
        {"a quarter", 12, lo + (hi - lo) / 4,
         static_cast<i32>(static_cast<float>((hi - lo) / 4) *
                          static_cast<float>(60.0 / (hi - lo)))},
        {"at the next threshold", 12, hi, 60},
        {"far above", 12, hi * 10, 60},
        {"level 0: both thresholds 0", 0, 50, 0},
        {"level 199, the last of the table", 199, 5, 60},
        {"a raw level past the table", 250, 5, 0},
        {"a raw level of 65535", 65535, 5, 0},
    };
    for (const Case& c : cases) {
        g_level = c.level;
        g_exp = c.exp;
        const std::vector<u16> f = Bar();
        EXPECT_EQ(FirstChangedRow(empty, f, 104, 110, 300, 480), FillTop(392, 60, c.rows))
            << c.what;
    }
    g_level = 12;
    g_exp = 0;
    struct Stamina {
        u16 value, max;
        i32 rows;
        u16 after;
    } stamina[] = {{40, 40, 62, 40}, {50, 40, 62, 40}, {20, 40, 31, 20},
                   {1, 200, 0, 1},   {7, 0, 0, 0},     {0, 0, 0, 0}};
    for (const Stamina& s : stamina) {
        g_stamina = s.value;
        g_maxStamina = s.max;
        const std::vector<u16> f = Bar();
        EXPECT_EQ(FirstChangedRow(empty, f, 111, 121, 300, 480), FillTop(388, 62, s.rows))
            << s.value << "/" << s.max;
        EXPECT_EQ(g_stamina, s.after);
    }
}

TEST_F(StatusBarTest, LampsQuickSlotsAndSelector) {
    g_quickSlots[0] = g_quickSlots[1] = 0;
    g_spellQuickSlots[0] = g_spellQuickSlots[2] = 255;
    const std::vector<u16> plain = Bar();
    // The run lamp at (156, 417) and the PK lamp at (560, 430), each only in its place.
    g_runMode = 1;
    std::vector<u16> f = Bar();
    EXPECT_GT(Differ(plain, f, 156, 417, 184, 439), 200);
    EXPECT_EQ(Differ(plain, f, 0, 0, 156, 480) + Differ(plain, f, 184, 0, 640, 480), 0);
    g_runMode = 0;
    g_pkMode = 1;
    f = Bar();
    EXPECT_GT(Differ(plain, f, 560, 430, 600, 466), 300);
    EXPECT_EQ(Differ(plain, f, 0, 0, 560, 480) + Differ(plain, f, 600, 0, 640, 480), 0);
    // Blended half and half: a lamp pixel over the bar is neither.
    const u16 lamp = f[450 * kW + 580];
    EXPECT_NE(lamp, plain[450 * kW + 580]);
    g_pkMode = 0;

    // Quick slots: a bag slot of 0 or past the bag shows nothing, even where
    // the memory after the bag holds a code.
    g_inventory[kBagChargeBase + 10] = kRedPotion;  // what "bag slot 402" would read
    for (u16 slot : {0, 90, 402}) {
        g_quickSlots[2] = slot;
        EXPECT_EQ(Differ(plain, Bar(), 0, 0, 640, 480), 0) << slot;
    }
    g_quickSlots[2] = 0;
    // Spell quick slots: 255 and ids of 200 and more show nothing.
    for (u16 spell : {255, 200, 254, 300}) {
        g_spellQuickSlots[1] = spell;
        EXPECT_EQ(Differ(plain, Bar(), 0, 0, 640, 480), 0) << spell;
    }
    g_spellQuickSlots[1] = 199;
    EXPECT_GT(Differ(plain, Bar(), 479, 408, 523, 452), 300);
    g_spellQuickSlots[1] = 255;

    // The selector open: the button tinted, the four rows above it, the row
    // under the mouse tinted toward blue.
    g_chatModePopup = 1;
    Mouse(300, 300);
    const std::vector<u16> open = Bar();
    EXPECT_GT(Differ(plain, open, 173, 463, 216, 475), 100);
    EXPECT_GT(Differ(plain, open, 173, 407, 216, 461), 300);
    struct Row {
        i32 y, row;  // -1: none
    } rows[] = {{408, 3}, {420, 3}, {421, 2},  {435, 1}, {448, 1},
                {449, 0}, {462, 0}, {463, -1}, {473, -1}};
    for (const Row& r : rows) {
        Mouse(195, r.y);
        const std::vector<u16> hl = Bar();
        for (i32 k = 0; k < 4; ++k) {
            const i32 y = 449 - 14 * k;
            EXPECT_EQ(Differ(open, hl, 173, y, 216, y + 12) > 0, k == r.row) << r.y << " row " << k;
        }
    }
    Mouse(174, 421);  // left of the box
    EXPECT_EQ(Differ(open, Bar(), 0, 0, 640, 480), 0);
}

TEST_F(StatusBarTest, ThePopupShowsItsSevenButtonsAndPressedOnesSitLower) {
    const std::vector<u16> closed = Bar();
    g_menuPopupOpen = 1;
    const std::vector<u16> open = Bar();
    EXPECT_GT(Differ(closed, open, 301, 371, 525, 409), 3000);
    EXPECT_GT(Differ(closed, open, 405, 414, 419, 438), 10);  // the open button's frame
    g_buttonPressed[2] = 1;
    const std::vector<u16> pressed = Bar();
    EXPECT_GT(Differ(open, pressed, 365, 371, 397, 411), 30);
    EXPECT_EQ(Differ(open, pressed, 0, 0, 365, 480) + Differ(open, pressed, 397, 0, 640, 480), 0);
    ExpectGolden("statusbar_popup");
}

TEST_F(StatusBarTest, PressesActOnTheFirstBoxThatHoldsThePoint) {
    struct Case {
        const char* what;
        i32 x, y;
        u8 popupOpen;
        u8 menuPressed, run, pk, selector, consumed;
        i32 popupButton;  // -1 none
        std::vector<int> sounds;
    } cases[] = {
        {"menu button", 408, 417, 0, 1, 0, 0, 0, 0, -1, {83}},
        {"menu button corner", 417, 435, 0, 1, 0, 0, 0, 0, -1, {83}},
        {"right of the menu button", 418, 435, 0, 0, 0, 0, 0, 0, -1, {}},
        {"run lamp", 158, 419, 0, 0, 1, 0, 0, 0, -1, {83}},
        {"run lamp corner", 182, 436, 0, 0, 1, 0, 0, 0, -1, {83}},
        {"below the run lamp", 182, 437, 0, 0, 0, 0, 0, 0, -1, {}},
        {"pk lamp", 589, 459, 0, 0, 0, 1, 0, 0, -1, {83}},
        {"chat-mode button", 175, 464, 0, 0, 0, 0, 1, 0, -1, {}},
        {"chat-mode button, popup open", 175, 464, 1, 0, 0, 0, 0, 0, -1, {}},
        {"popup button 0", 302, 372, 1, 0, 0, 0, 0, 1, 0, {}},
        {"popup button 6", 523, 409, 1, 0, 0, 0, 0, 1, 6, {}},
        {"popup box, popup closed", 302, 400, 0, 0, 0, 0, 0, 0, -1, {}},
        {"menu button over the open popup", 410, 420, 1, 1, 0, 0, 0, 0, -1, {83}},
    };
    for (const Case& c : cases) {
        SetUp();
        g_menuPopupOpen = c.popupOpen;
        Mouse(c.x, c.y);
        HandleStatusBarPress();
        EXPECT_EQ(g_menuPopupButtonPressed, c.menuPressed) << c.what;
        EXPECT_EQ(g_runMode, c.run) << c.what;
        EXPECT_EQ(g_pkMode, c.pk) << c.what;
        EXPECT_EQ(g_chatModePopup, c.selector) << c.what;
        EXPECT_EQ(g_clickConsumed, c.consumed) << c.what;
        for (i32 b = 0; b < 7; ++b) EXPECT_EQ(g_buttonPressed[b], b == c.popupButton) << c.what;
        EXPECT_EQ(Sounds(), c.sounds) << c.what;
        TearDown();
    }
    SetUp();
    Mouse(160, 420);
    HandleStatusBarPress();
    HandleStatusBarPress();
    EXPECT_EQ(g_runMode, 0);  // a toggle
}

TEST_F(StatusBarTest, ReleasesOnTheMenuButtonAndTheChatModeRows) {
    // The popup toggles only when the press was on the menu button.
    Mouse(410, 420);
    HandleStatusBarRelease();
    EXPECT_EQ(g_menuPopupOpen, 0);
    g_menuPopupButtonPressed = 1;
    HandleStatusBarRelease();
    EXPECT_EQ(g_menuPopupOpen, 1);
    HandleStatusBarRelease();
    EXPECT_EQ(g_menuPopupOpen, 0);

    struct Case {
        i32 y;
        u8 mode;
    } cases[] = {{408, 3}, {420, 3}, {421, 2}, {434, 2}, {435, 1},
                 {448, 1}, {449, 0}, {462, 0}, {463, 0}, {473, 0}};
    for (const Case& c : cases) {
        g_chatModePopup = 1;
        g_chatMode = 1;
        Mouse(215, c.y);
        HandleStatusBarRelease();
        EXPECT_EQ(g_chatMode, c.mode) << c.y;
    }
    // With the selector closed nothing is chosen.
    g_chatModePopup = 0;
    g_chatMode = 2;
    Mouse(200, 430);
    HandleStatusBarRelease();
    EXPECT_EQ(g_chatMode, 2);
}

TEST_F(StatusBarTest, PopupButtonsReplayTheirKeysAndThreeToFiveDoNothing) {
    struct Case {
        i32 x;
        int key;  // -1: none, the popup stays open
    } cases[] = {{302, 'C'},
                 {332, 'C'},
                 {333, 'I'},
                 {365, 'M'},
                 {396, 'M'},
                 {397, -1},
                 {430, -1},
                 {492, -1},
                 {493, plat::kVkEscape},
                 {523, plat::kVkEscape}};
    for (const Case& c : cases) {
        KeyLog().clear();
        g_menuPopupOpen = 1;
        Mouse(c.x, 390);
        HandleStatusBarRelease();
        if (c.key < 0) {
            EXPECT_TRUE(KeyLog().empty()) << c.x;
            EXPECT_EQ(g_menuPopupOpen, 1) << c.x;
        } else {
            EXPECT_EQ(KeyLog(), std::vector<int>{c.key}) << c.x;
            EXPECT_EQ(g_menuPopupOpen, 0) << c.x;
        }
    }
    // The popup closed: its buttons take nothing.
    KeyLog().clear();
    g_menuPopupOpen = 0;
    Mouse(302, 390);
    HandleStatusBarRelease();
    EXPECT_TRUE(KeyLog().empty());
    EXPECT_TRUE(Sent().empty());
}

// Item quick slots take potions (kinds 1, 2), arrows (13) and scrolls (15)
// that no quick slot shows yet; spell quick slots take a spell once.
TEST_F(StatusBarTest, DropsOnTheQuickSlots) {
    struct Case {
        const char* what;
        u16 slot;  // the dragged bag slot
        i32 x;
        bool taken;
        i32 target;
    } cases[] = {
        {"a kind-3 sword", 1, 301, false, -1},
        {"the red potion shown on slot 0, onto slot 2", 4, 301, false, -1},
        {"arrows onto slot 2", 7, 301, true, 2},
        {"a scroll onto slot 3 (x 398)", 9, 398, true, 3},
        {"a blue potion onto slot 0, replacing the red one", 31, 201, false, -1},  // 6 shows it
        {"a spell book (kind 14)", 8, 351, false, -1},
        {"the gold slot", 0, 351, false, -1},
        {"a slot past the bag", 300, 351, false, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        g_dragging = 1;
        g_draggedSlot = c.slot;
        const std::vector<u16> before(g_quickSlots, g_quickSlots + 4);
        Mouse(c.x, 430);
        HandleStatusBarRelease();
        std::vector<u16> want = before;
        if (c.taken) want[c.target] = c.slot;
        EXPECT_EQ(std::vector<u16>(g_quickSlots, g_quickSlots + 4), want) << c.what;
        EXPECT_EQ(Sounds(), c.taken ? std::vector<int>{84} : std::vector<int>{}) << c.what;
        {
            std::vector<std::vector<u8>> sent;
            if (c.taken)
                sent.push_back(Command(4, 13, static_cast<u8>(c.target), static_cast<u8>(c.slot)));
            EXPECT_EQ(Sent(), sent) << c.what;
        }
        TearDown();
    }
    // Outside the slots' box, or without a drag, nothing.
    SetUp();
    g_draggedSlot = 7;
    Mouse(301, 430);
    HandleStatusBarRelease();
    g_dragging = 1;
    Mouse(301, 452);
    HandleStatusBarRelease();
    Mouse(200, 430);
    HandleStatusBarRelease();
    EXPECT_EQ(g_quickSlots[2], 0);
    EXPECT_TRUE(Sent().empty());

    // Spells: (x - 430) / 50, at most once over the four slots.
    g_dragging = 0;
    g_draggingSpell = 1;
    g_draggedSpell = 100;
    Mouse(621, 451);
    HandleStatusBarRelease();
    EXPECT_EQ(g_spellQuickSlots[3], 100);
    EXPECT_EQ(Sounds(), std::vector<int>{84});
    Mouse(481, 430);
    HandleStatusBarRelease();
    EXPECT_EQ(g_spellQuickSlots[1], 255);  // already on slot 3
    g_draggedSpell = 210;                  // no such spell
    HandleStatusBarRelease();
    EXPECT_EQ(g_spellQuickSlots[1], 255);
    g_draggedSpell = 150;
    Mouse(431, 413);
    HandleStatusBarRelease();
    EXPECT_EQ(g_spellQuickSlots[0], 150);
    EXPECT_EQ(Sent(),
              (std::vector<std::vector<u8>>{Command(4, 13, 7, 100), Command(4, 13, 4, 150)}));
}

// Presses and releases below row 410, and left ones over the open popup,
// belong to the status bar.
TEST(StatusBarRegion, TheWindowProceduresTest) {
    struct Case {
        i32 x, y;
        bool left, popupOpen, bar;
    } cases[] = {
        {0, 410, true, false, false},   {0, 411, true, false, true},
        {639, 479, false, false, true}, {302, 372, true, true, true},
        {301, 372, true, true, false},  {523, 409, true, true, true},
        {524, 409, true, true, false},  {302, 371, true, true, false},
        {400, 390, false, true, false},  // the right button never reaches the popup
        {400, 390, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::OnStatusBar(c.x, c.y, c.left, c.popupOpen), c.bar) << c.x << "," << c.y;
}

}  // namespace
}  // namespace paneltest
