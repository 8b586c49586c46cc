// The hover help's boxes, each in a picture (tests/ui/golden) with a few of
// its pixels worked out by hand: the status bar's value and name boxes, the
// menu popup's button names, and the hovers of the equipment, shop and
// spell-book pages.
#include <string>

#include "core/game_clock.h"
#include "tests/ui/trade_fixture.h"
#include "ui/hover.h"

namespace paneltest {
namespace {

constexpr u16 kBack = 0x0841;
constexpr u16 kTip = 0x000F;
constexpr u16 kRed = 0xF800;
constexpr u16 kWhite = 0xFFFF;

u16 Half(u16 d, u16 c) {
    return static_cast<u16>(((d & 0xF7DE) >> 1) + ((c & 0xF7DE) >> 1));
}

i32 Digits(i32 v) {
    return static_cast<i32>(std::to_string(v).size());
}

class HoverBoxTest : public TradeFixture {
  protected:
    void SetUp() override {
        TradeFixture::SetUp();
        g_clock.now = 5000000;
        g_quickSlotHoverStart = 0;
        for (int i = 0; i < 4; ++i) g_cursors[i] = static_cast<plat::CursorKind>(i);
        plat::SetCursor(plat::CursorKind::Normal);
    }
    // The hover help for the mouse at (x, y).
    static void HoverAt(i32 x, i32 y) {
        Mouse(x, y);
        DrawHoverInfo();
    }
    // A box of the hover help: [x1, x2) x [y1, y2] blended with the fill,
    // its outline through the four edges in the frame colour (none when
    // framed is false); the pixels just outside are untouched.
    static void ExpectBox(i32 x1, i32 y1, i32 x2, i32 y2, u16 fill, u16 frame, bool framed,
                          const char* what) {
        SCOPED_TRACE(what);
        const u16 inside = Half(kBack, fill);
        EXPECT_EQ(At(x1 + 1, y1 + 1), inside);
        EXPECT_EQ(At(x2 - 1, y2 - 1), inside);
        if (framed) {
            EXPECT_EQ(At(x1, y1), frame);
            EXPECT_EQ(At(x2, y2), frame);
            EXPECT_EQ(At(x1, y2), frame);
            EXPECT_EQ(At(x2, y1), frame);
            EXPECT_EQ(At(x2 + 1, y1 + 1), kBack);
        } else {
            EXPECT_EQ(At(x1, y1), inside);
            EXPECT_EQ(At(x2, y2 - 1), kBack);  // the right edge is not filled
        }
        EXPECT_EQ(At(x1 - 1, y1 + 1), kBack);
        EXPECT_EQ(At(x1 + 1, y2 + 1), kBack);
    }
};

TEST_F(HoverBoxTest, TheStatusBarsValueAndNameBoxes) {
    g_hp = 123;
    g_maxHp = 4567;
    g_mp = 8;
    g_maxMp = 90;
    const i32 a = Digits(g_exp), b = Digits(g_nextExp);
    HoverAt(40, 377);   // the HP orb's top part
    HoverAt(71, 440);   // the MP orb
    HoverAt(156, 413);  // the experience gauge
    HoverAt(410, 415);  // the menu button
    HoverAt(575, 441);  // the PK button
    HoverAt(216, 472);  // the chat-mode button, its selector closed
    ExpectGolden("hover_bar");

    // HP: red box (0, 397)-(90, 413) framed black; 123 right-aligned in five
    // cells from 10 (its digits from 22), "/" at 40, 4567 from 46.
    ExpectBox(0, 397, 90, 413, kRed, 0, true, "hp");
    EXPECT_EQ(Count(10, 399, 21, 411, kWhite), 0);
    EXPECT_GT(Count(22, 399, 40, 411, kWhite), 10);
    EXPECT_GT(Count(40, 399, 46, 411, kWhite), 3);
    EXPECT_GT(Count(46, 399, 70, 411, kWhite), 15);
    EXPECT_EQ(Count(71, 399, 90, 411, kWhite), 0);
    // MP: the same box in blue, (31, 460)-(121, 476); 8 in the last cell.
    ExpectBox(31, 460, 121, 476, kTip, 0, true, "mp");
    EXPECT_EQ(Count(41, 462, 64, 474, kWhite), 0);
    EXPECT_GT(Count(65, 462, 71, 474, kWhite), 3);
    // Experience: red, as wide as its numbers.
    ExpectBox(151 - 6 * a, 433, 167 + 6 * b, 449, kRed, 0, true, "exp");
    EXPECT_GT(Count(156 - 6 * a, 435, 156, 447, kWhite), 5 * a);
    EXPECT_GT(Count(162, 435, 162 + 6 * b, 447, kWhite), 5 * b);
    // Name boxes: blue, framed black, the names in white.
    ExpectBox(380, 435, 440, 451, kTip, 0, true, "menu");
    EXPECT_GT(Count(386, 437, 434, 449, kWhite), 40);  // "메인메뉴" from 386
    ExpectBox(545, 461, 605, 477, kTip, 0, true, "pk");
    EXPECT_GT(Count(551, 463, 599, 475, kWhite), 30);  // "P.K MODE" from 551
    ExpectBox(186, 452, 246, 472, kTip, 0, true, "chat mode, above the mouse");
    EXPECT_GT(Count(192, 457, 240, 469, kWhite), 40);  // "대화옵션" from 192

    // With the selector open the chat-mode button shows nothing.
    Clear();
    g_chatModePopup = 1;
    HoverAt(216, 472);
    EXPECT_EQ(Count(0, 0, kW, kH, kBack), kW * kH);
    g_chatModePopup = 0;
}

TEST_F(HoverBoxTest, TheMenuPopupsButtonNamesAndTheRunButtonsName) {
    const char* const labels[7] = {"인물(C)", "소지함(I)", "주술(M)",    "교환(E)",
                                   "임무(Q)", "자취(H)",   "시스템(Esc)"};
    g_menuPopupOpen = 1;
    // Each button in the middle, on three rows so that no two labels meet.
    for (i32 b = 0; b < 7; ++b) HoverAt(317 + 32 * b, 372 + 17 * (b % 3));
    HoverAt(159, 418);  // the run button, below the popup
    ExpectGolden("hover_popup");

    for (i32 b = 0; b < 7; ++b) {
        const i32 mx = 317 + 32 * b, my = 372 + 17 * (b % 3);
        const i32 n = static_cast<i32>(std::string(labels[b]).size());
        // Blue, framed white, from 12 right of the mouse; the label in
        // 0xEEEE outlined black from 17 right of it.
        ExpectBox(mx + 12, my - 12, mx + 22 + 6 * n, my + 3, kTip, kWhite, true, labels[b]);
        EXPECT_GT(Count(mx + 17, my - 10, mx + 17 + 6 * n, my + 2, 0xEEEE), 8 * n) << labels[b];
    }
    // The run button: (123, 438)-(199, 454), "걷기/달리기" from 129.
    ExpectBox(123, 438, 199, 454, kTip, 0, true, "run");
    EXPECT_GT(Count(129, 440, 195, 452, kWhite), 60);

    // Under the main menu there is no hover help.
    Clear();
    g_mainMenuOpen = 1;
    HoverAt(317, 372);
    HoverAt(40, 377);
    EXPECT_EQ(Count(0, 0, kW, kH, kBack), kW * kH);
    g_mainMenuOpen = 0;
    g_menuPopupOpen = 0;
}

TEST_F(HoverBoxTest, TheEquipmentPageNamesItsSlotsAndShowsWhatTheyHold) {
    g_panelLayout = 1;  // the character window alone
    g_leftPanel = 0;
    HoverAt(16, 208);   // the right hand, holding the long sword
    HoverAt(84, 106);   // the head, empty
    HoverAt(83, 161);   // the body: its hover box starts one column left
    HoverAt(270, 380);  // the close box
    ExpectGolden("hover_equipment");
    EXPECT_EQ(g_cursorKind, 3);

    // Slot labels: blue without a frame from 12 right of the mouse, the
    // name in 0xEEEE from 17 right of it.
    ExpectBox(28, 196, 28 + 10 + 6 * 10, 211, kTip, 0, false, "< 오른손 >");
    EXPECT_GT(Count(33, 198, 93, 210, 0xEEEE), 40);
    ExpectBox(96, 94, 96 + 10 + 6 * 8, 109, kTip, 0, false, "< 머리 >");
    ExpectBox(95, 149, 95 + 10 + 6 * 8, 164, kTip, 0, false, "< 몸통 >");
    // The sword's tooltip at (33, 228): its name strip, in 0x0007.
    EXPECT_EQ(At(33, 228), Half(kBack, 0x0007));
    EXPECT_EQ(At(162, 228), Half(kBack, 0x0007));
    EXPECT_EQ(At(32, 228), kBack);
    EXPECT_EQ(At(163, 228), kBack);
    // The empty head shows no tooltip below its label.
    EXPECT_EQ(Count(101, 126, 231, 149, kBack), 130 * 23);
    // The close box: "취소" on a small framed box below the mouse.
    ExpectBox(255, 400, 285, 416, kTip, 0, true, "close");
    EXPECT_GT(Count(258, 402, 282, 414, kWhite), 20);

    // With both pages open the equipment hover leaves the cursor alone.
    g_panelLayout = 3;
    g_cursorKind = 0;
    HoverAt(16, 208);
    EXPECT_EQ(g_cursorKind, 0);
}

TEST_F(HoverBoxTest, TheShopShowsItsEntriesAndItsButtons) {
    Shop({kLongSword, kRedPotion, kBow});
    HoverAt(100, 120);  // row 1: the red potion
    HoverAt(100, 330);  // row 5: no entry
    HoverAt(270, 380);  // cancel
    HoverAt(170, 380);  // reset
    HoverAt(205, 380);  // confirm
    ExpectGolden("hover_shop");
    EXPECT_EQ(g_cursorKind, 3);

    // The potion's tooltip at (120, 140): 130 x 66 in blue, unframed.
    EXPECT_EQ(At(120, 140), Half(kBack, kTip));
    EXPECT_EQ(At(249, 205), Half(kBack, kTip));
    EXPECT_EQ(At(250, 140), kBack);
    EXPECT_EQ(At(119, 140), kBack);
    EXPECT_GT(Count(120, 145, 250, 157, 0xEEEE), 20);  // its name
    // Nothing for the empty row, where its tooltip would stand.
    EXPECT_EQ(Count(120, 350, 250, 400, kBack), 130 * 50);
    // The three buttons' names.
    ExpectBox(255, 400, 285, 416, kTip, 0, true, "취소");
    ExpectBox(155, 400, 185, 416, kTip, 0, true, "갱신");
    ExpectBox(190, 400, 220, 416, kTip, 0, true, "확인");
    EXPECT_GT(Count(158, 402, 182, 414, kWhite), 20);
    EXPECT_GT(Count(193, 402, 217, 414, kWhite), 20);
}

TEST_F(HoverBoxTest, TheSpellBookShowsALearntSpellsDetails) {
    g_panelLayout = 2;  // the spell book alone
    g_rightPanel = 3;
    g_characters[1].weaponType = 4;  // a staff
    g_spellSchool = 0;
    g_spellPage[0] = 0;
    HoverAt(480, 120);  // row 0: spell 0, level 1
    HoverAt(370, 380);  // the close box
    ExpectGolden("hover_spell");

    const u16 face = g_renderer.GetTilePixel(g_colorBar, 10, 10, 8);
    const u16 edge = g_renderer.GetTilePixel(g_colorBar, 10, 10, 120);
    const u16 grade = g_renderer.GetTilePixel(g_colorBar, 10, 10, 10);
    // The box (380, 130)-(580, 245) in colour-bar cell 8, framed in 120.
    ExpectBox(380, 130, 580, 245, face, edge, true, "details");
    // "등  급 : " from 426 on row 150 and the level, 1, in the last of
    // three cells from 492, in cell 10.
    EXPECT_GT(Count(426, 150, 480, 162, grade), 20);
    EXPECT_GT(Count(504, 150, 510, 162, grade), 3);
    EXPECT_EQ(Count(492, 150, 503, 162, grade), 0);
    // The sample's spell 0 has spirit only: its line on row 165 in cell 58,
    // the minimum right-aligned in three cells from 480 (one digit, at 492),
    // "-" at 498, the maximum from 504.
    const u16 spirit = g_renderer.GetTilePixel(g_colorBar, 10, 10, 58);
    EXPECT_GT(Count(426, 165, 480, 177, spirit), 20);
    EXPECT_EQ(Count(480, 165, 491, 177, spirit), 0);
    EXPECT_GT(Count(492, 165, 498, 177, spirit), 3);
    EXPECT_GT(Count(498, 165, 504, 177, spirit), 1);
    EXPECT_GT(Count(504, 165, 516, 177, spirit), 6);
    // The close box's name.
    ExpectBox(355, 400, 385, 416, kTip, 0, true, "close");

    // Without a staff, or over a spell not learnt, nothing.
    struct Case {
        u8 weapon;
        i32 y;
    } cases[] = {{1, 120}, {4, 230}};  // row 2: spell 2, not learnt
    for (const Case& c : cases) {
        Clear();
        g_characters[1].weaponType = c.weapon;
        HoverAt(480, c.y);
        EXPECT_EQ(Count(0, 0, kW, kH, kBack), kW * kH) << int(c.weapon) << " " << c.y;
    }
}

}  // namespace
}  // namespace paneltest
