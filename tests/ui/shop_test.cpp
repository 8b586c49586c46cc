// The shop window: quantities raised and lowered by the stock's rules, the
// scroll bar, the three buttons and the buy list they send, and its picture.
#include "ui/shop.h"

#include "core/quick_slots.h"
#include "tests/ui/trade_fixture.h"
#include "ui/regions.h"

namespace paneltest {
namespace {

class ShopTest : public TradeFixture {};

// Row r's centre on the page.
constexpr i32 RowY(i32 r) {
    return 65 + 51 * r + 25;
}

TEST_F(ShopTest, QuantitiesFollowTheStockTheButtonAndCtrl) {
    struct Case {
        u8 stock;
        u16 start;
        bool right, ctrl;
        u16 want;
    };
    const Case cases[] = {
        {0, 0, false, false, 0},      // sold out: never a quantity
        {0, 0, false, true, 0},       //
        {5, 0, false, true, 5},       // Ctrl: +10, but at most the stock
        {5, 4, false, false, 5},      //
        {5, 5, false, false, 5},      // the stock reached
        {255, 25, false, true, 30},   // unlimited: at most 30
        {255, 29, false, false, 30},  //
        {255, 30, false, false, 30},  //
        {40, 12, false, true, 22},    //
        {40, 7, true, true, 0},       // Ctrl+right on 7 gives 0
        {40, 10, true, true, 0},      //
        {40, 17, true, true, 7},      //
        {40, 7, true, false, 6},      //
        {40, 0, true, false, 0},      // never below 0
    };
    for (const Case& c : cases) {
        Shop({kRedPotion, kBluePotion}, {1, c.stock});
        g_shopList.quantities[1] = c.start;
        SetCtrl(c.ctrl);
        Click(100, RowY(1), c.right);
        EXPECT_EQ(g_shopList.quantities[1], c.want)
            << "stock " << int(c.stock) << " from " << c.start << (c.right ? " right" : " left")
            << (c.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(g_shopList.quantities[0], 0);
    }
}

TEST_F(ShopTest, ARowPressNamesTheEntryBelowTheFirstRowShown) {
    Shop(std::vector<u16>(10, kRedPotion));
    g_shopList.firstRow = 3;
    Click(35, 65 + 51 * 2);  // the top left pixel of row 2: entry 5
    Click(276, 362);         // the last pixel of row 5: entry 8
    Click(277, RowY(0));     // beside the rows: nothing
    EXPECT_EQ(g_shopList.quantities[5], 1);
    EXPECT_EQ(g_shopList.quantities[8], 1);
    EXPECT_EQ(g_shopList.quantities[3], 0);
    // Past the list's end nothing is counted.
    Shop({kRedPotion});
    Click(100, RowY(3));
    EXPECT_EQ(g_shopList.quantities[3], 0);
}

TEST_F(ShopTest, TenEntriesScrollFourRowsWithTheThumbSixtyNinePixelsARow) {
    Shop(std::vector<u16>(10, kRedPotion));
    EXPECT_EQ(g_shopList.scrollRange, 4);
    EXPECT_EQ(g_shopList.thumbStep, 69);
    const ui::Rect down = ui::kTradeButtons.scrollDown, up = ui::kTradeButtons.scrollUp;
    for (int i = 1; i <= 5; ++i) {
        Click(down.x0, down.y1);
        EXPECT_EQ(g_shopList.firstRow, std::min(i, 4));
        EXPECT_EQ(g_shopList.thumbOffset, 69 * std::min(i, 4));
    }
    Click(up.x1, up.y0);
    EXPECT_EQ(g_shopList.firstRow, 3);
    EXPECT_EQ(g_shopList.thumbOffset, 207);
    Click(up.x1 + 1, up.y0);  // beside the arrow
    EXPECT_EQ(g_shopList.firstRow, 3);
    // Six entries do not scroll.
    Shop(std::vector<u16>(6, kRedPotion));
    EXPECT_EQ(g_shopList.scrollRange, 0);
    EXPECT_EQ(g_shopList.thumbStep, 0);
    Click(down.x0, down.y0);
    EXPECT_EQ(g_shopList.firstRow, 0);
    EXPECT_EQ(g_shopList.thumbOffset, 0);
}

TEST_F(ShopTest, ButtonsActOnTheReleaseAfterTheirOwnPress) {
    const ui::Rect cancel = ui::kTradeButtons.cancel, reset = ui::kTradeButtons.reset,
                   confirm = ui::kTradeButtons.confirm;
    g_currentNpc = 2;
    Shop({kRedPotion, kBluePotion, kArrows, kDagger, kBow}, {255, 255, 255, 255, 255});
    g_shopList.quantities[1] = 3;
    g_shopList.quantities[4] = 1;
    // A release over a button pressed elsewhere does nothing.
    Press(100, RowY(0));
    Release(confirm.x0, confirm.y0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_shopList.quantities[0], 1);
    // Reset: every quantity 0, the list stays.
    Press(reset.x0, reset.y1);
    EXPECT_EQ(Sounds(), std::vector<int>{85});
    Release(reset.x0, reset.y1);
    EXPECT_EQ(g_shopList.quantities[1], 0);
    EXPECT_EQ(g_shopList.count, 5);
    // Confirm: hot key C, one buy request per entry with a quantity (the
    // quantity, the item code, the NPC), then the list emptied.
    g_shopList.quantities[1] = 3;
    g_shopList.quantities[4] = 1;
    Press(confirm.x1, confirm.y0);
    EXPECT_EQ(Sounds(), std::vector<int>{83});
    Release(confirm.x1, confirm.y0);
    EXPECT_EQ(KeyLog(), std::vector<int>{'C'});
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0], Command(2, 7, 3, 0x02, 0x00, 2, 0));
    EXPECT_EQ(Sent()[1], Command(2, 7, 1, 0x04, 0x00, 2, 0));
    EXPECT_EQ(g_shopList.count, 0);
    EXPECT_EQ(g_shopList.itemCodes[1], 0);
    // Cancel: back to the NPC service page with the list emptied.
    Shop({kRedPotion});
    g_shopList.quantities[0] = 2;
    g_leftPanel = 2;
    Click(cancel.x1, cancel.y1);
    EXPECT_EQ(g_leftPanel, 4);
    EXPECT_EQ(g_shopList.count, 0);
    EXPECT_EQ(g_shopList.quantities[0], 0);
}

TEST_F(ShopTest, Picture) {
    Shop({kRedPotion, kBluePotion, kArrows, kLongSword, kBow, kFireStaff, kReturnScroll},
         {255, 0, 7, 255, 3, 1, 255});
    g_shopList.quantities[0] = 12;
    g_shopList.quantities[2] = 7;
    g_buttonPressed[14] = 1;
    DrawShopWindow();
    ExpectGolden("shop");
    // Row 1 is sold out: "품절" in 0xF800 at (225, 121); row 0 unlimited:
    // "무한" in 0xFF0F at (225, 70); row 2's stock 7 white in its third cell.
    EXPECT_GT(Count(225, 121, 249, 133, 0xF800), 20);
    EXPECT_GT(Count(225, 70, 249, 82, 0xFF0F), 20);
    EXPECT_EQ(Count(225, 172, 237, 184, 0xFFFF), 0);
    EXPECT_GT(Count(237, 172, 243, 184, 0xFFFF), 5);
    // The quantity 12 in two cells at (257, 82): both cells white.
    EXPECT_GT(Count(257, 82, 263, 94, 0xFFFF), 3);
    EXPECT_GT(Count(263, 82, 269, 94, 0xFFFF), 3);
    // "가 격 :" in 0xFF0F at (90, 90); the red potion's price 30 ends in the
    // tenth cell of 140: cells 8 and 9 (188..199) white, cell 7 blank.
    EXPECT_GT(Count(90, 90, 126, 102, 0xFF0F), 20);
    EXPECT_GT(Count(188, 90, 200, 102, 0xFFFF), 8);
    EXPECT_EQ(Count(182, 90, 188, 102, 0xFFFF), 0);
    // The seventh entry is not shown on the six rows.
    EXPECT_EQ(Count(257, 82 + 6 * 51, 269, 94 + 6 * 51, 0xFFFF), 0);
    // The thumb at its offset 0 (y 74) and the confirm button's pressed look.
    const std::vector<u16> pressed = Surface();
    g_buttonPressed[14] = 0;
    g_shopList.thumbOffset = 69;
    Clear();
    DrawShopWindow();
    const std::vector<u16> other = Surface();
    EXPECT_GT(Differ(pressed, other, 197, 374, 219, 395), 50);
    EXPECT_GT(Differ(pressed, other, 282, 74, 292, 86), 20);
    EXPECT_GT(Differ(pressed, other, 282, 143, 292, 155), 20);
    EXPECT_EQ(Differ(pressed, other, 0, 0, 196, 374), 0);
}

}  // namespace
}  // namespace paneltest
