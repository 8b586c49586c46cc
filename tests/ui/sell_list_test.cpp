// The sell list: items dragged onto it grouped by code, the ten-entry limit,
// the scroll state from the count, the prices, and the buttons.
#include "ui/sell_list.h"

#include "core/game_state.h"
#include "tests/ui/trade_fixture.h"
#include "ui/regions.h"

namespace paneltest {
namespace {

class SellListTest : public TradeFixture {
  protected:
    void SetUp() override {
        TradeFixture::SetUp();
        g_panelLayout = 3;
        g_leftPanel = 3;
        g_systemMessage = {};
    }
    static i32 Marks() {
        i32 n = 0;
        for (u8 m : g_sellList.saleMarks) n += m;
        return n;
    }
};

TEST_F(SellListTest, TheSamePotionFromThreeSlotsMakesOneEntryOfThree) {
    g_inventory[kBagBase + 20] = kRedPotion;
    for (u16 slot : {3, 4, 20}) DropFromBag(slot, 100, 200);
    EXPECT_EQ(g_sellList.entryCount, 1);
    EXPECT_EQ(g_sellList.itemCodes[0], kRedPotion);
    EXPECT_EQ(g_sellList.counts[0], 3);
    EXPECT_EQ(g_sellList.bagIndexes[0], 20);  // the slot added last
    EXPECT_EQ(Marks(), 3);
    EXPECT_EQ(g_sellList.saleMarks[20], 1);
    // The same slot again, the gold slot, and drops outside x < 320, y < 392
    // change nothing.
    DropFromBag(3, 100, 200);
    DropFromBag(0, 100, 200);
    DropFromBag(6, 320, 200);
    DropFromBag(6, 100, 392);
    EXPECT_EQ(g_sellList.counts[0], 3);
    EXPECT_EQ(g_sellList.entryCount, 1);
    EXPECT_EQ(Marks(), 3);
    DropFromBag(6, 319, 391);
    EXPECT_EQ(g_sellList.entryCount, 2);
    EXPECT_EQ(g_sellList.itemCodes[1], kBluePotion);
}

TEST_F(SellListTest, AnEleventhItemIsRefusedWithAMessageAndChangesNothing) {
    for (u16 n = 0; n < 11; ++n) g_inventory[kBagBase + 40 + n] = static_cast<u16>(0x0100 * n + 3);
    for (u16 n = 0; n < 10; ++n) DropFromBag(static_cast<u16>(40 + n), 50, 50);
    ASSERT_EQ(g_sellList.entryCount, 10);
    EXPECT_EQ(g_systemMessage.shown, 0);
    const SellList before = g_sellList;
    DropFromBag(50, 50, 50);
    EXPECT_EQ(std::memcmp(&before, &g_sellList, sizeof before), 0);
    EXPECT_EQ(g_systemMessage.shown, 1);
    EXPECT_STREQ(g_systemMessage.text, "더 이상 담을수 없습니다.");
    // A code already on the full list still adds to its entry.
    g_inventory[kBagBase + 51] = 0x0103;
    DropFromBag(51, 50, 50);
    EXPECT_EQ(g_sellList.counts[1], 2);
}

TEST_F(SellListTest, TheScrollStateFollowsTheEntryCountWithoutDividingByZero) {
    struct Case {
        i32 entries;
        u16 range, step;
    } const cases[] = {{0, 0, 0}, {1, 0, 0}, {6, 0, 0}, {7, 1, 276}, {8, 2, 138}, {10, 4, 69}};
    for (const Case& c : cases) {
        g_sellList.entryCount = c.entries;
        g_sellList.firstRow = 3;
        UpdateSellListScroll();
        EXPECT_EQ(g_sellList.scrollRange, c.range) << c.entries;
        EXPECT_EQ(g_sellList.thumbStep, c.step) << c.entries;
        EXPECT_EQ(g_sellList.firstRow, 0);
    }
    // Added items scroll from the top again.
    ClearSellList();
    for (u16 n = 0; n < 8; ++n) g_inventory[kBagBase + 40 + n] = static_cast<u16>(0x0100 * n + 3);
    for (u16 n = 0; n < 8; ++n) DropFromBag(static_cast<u16>(40 + n), 50, 50);
    const ui::Rect down = ui::kTradeButtons.scrollDown;
    Click(down.x0, down.y0);
    Click(down.x0, down.y0);
    Click(down.x0, down.y0);
    EXPECT_EQ(g_sellList.firstRow, 2);
    EXPECT_EQ(g_sellList.thumbOffset, 276);
    g_inventory[kBagBase + 60] = 0x0103;
    DropFromBag(60, 50, 50);
    EXPECT_EQ(g_sellList.firstRow, 0);
    EXPECT_EQ(g_sellList.thumbOffset, 0);
}

TEST_F(SellListTest, PricesAreHalfAndChargedItemsByTheirCharges) {
    // Arrows: 100 for 100 charges, 87 left: 100 / 100 x 87 / 2 = 43.5.
    EXPECT_EQ(SellPrice(kArrows, 7), 43);
    g_inventory[kBagChargeBase + 7] = 0;
    EXPECT_EQ(SellPrice(kArrows, 7), 0);
    EXPECT_EQ(SellPrice(kRedPotion, 3), 15);
    EXPECT_EQ(SellPrice(kLongSword, 1), 450);
    EXPECT_EQ(SellPrice(kLegendSword, 11), 49999);
    // A charged item without a charge count is priced as a whole item.
    ItemDef& arrows = g_itemDefs[ItemDefIndex(kArrows)];
    const u8 saved = arrows.maxCharges;
    arrows.maxCharges = 0;
    EXPECT_EQ(SellPrice(kArrows, 7), 50);
    arrows.maxCharges = saved;
}

TEST_F(SellListTest, ButtonsActOnlyAfterTheirOwnPressSoADropOnOneOnlyAdds) {
    const ui::Rect cancel = ui::kTradeButtons.cancel, reset = ui::kTradeButtons.reset,
                   confirm = ui::kTradeButtons.confirm;
    // Dropped on the confirm button (above row 392): added, nothing sent.
    DropFromBag(3, confirm.x0, confirm.y0);
    DropFromBag(10, confirm.x0 + 1, 391);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(KeyLog().empty());
    EXPECT_EQ(g_sellList.entryCount, 2);
    // Reset empties it; cancel empties it and goes back to the NPC page.
    Click(reset.x0, reset.y0);
    EXPECT_EQ(g_sellList.entryCount, 0);
    EXPECT_EQ(g_leftPanel, 3);
    DropFromBag(3, 100, 100);
    Click(cancel.x0, cancel.y0);
    EXPECT_EQ(g_sellList.entryCount, 0);
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(g_leftPanel, 4);
    // Confirm sends the marked slots in ascending order, replays C and
    // empties the list.
    g_leftPanel = 3;
    for (u16 slot : {10, 3, 4, 7}) DropFromBag(slot, 100, 100);
    Sounds();
    Press(confirm.x1, confirm.y1);
    EXPECT_EQ(Sounds(), std::vector<int>{83});
    Release(confirm.x1, confirm.y1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Command(2, 5, 4, 3, 4, 7, 10));
    EXPECT_EQ(KeyLog(), std::vector<int>{'C'});
    EXPECT_EQ(g_sellList.entryCount, 0);
    EXPECT_EQ(Marks(), 0);
}

TEST_F(SellListTest, Picture) {
    g_inventory[kBagBase + 20] = kRedPotion;
    for (u16 slot : {3, 4, 20, 7, 10, 12}) DropFromBag(slot, 100, 100);
    g_buttonPressed[20] = 1;
    DrawSellListWindow();
    ExpectGolden("sell_list");
    // Row 0: the potions, count 3 in the second cell at (263, 82); its price
    // 15 ends in the tenth cell of 140 (194..199); "가 격 :" in cell 88.
    EXPECT_GT(Count(263, 82, 269, 94, 0xFFFF), 3);
    EXPECT_EQ(Count(257, 82, 263, 94, 0xFFFF), 0);
    EXPECT_GT(Count(188, 90, 200, 102, 0xFFFF), 8);
    EXPECT_GT(Count(90, 90, 126, 102, ui::ColourBarCell(88)), 20);
    // Row 1: the arrows' 43.
    EXPECT_GT(Count(188, 141, 200, 153, 0xFFFF), 8);
}

}  // namespace
}  // namespace paneltest
