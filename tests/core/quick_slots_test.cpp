// Quick-slot bookkeeping and the shop list's scroll range.
#include "core/quick_slots.h"

#include <gtest/gtest.h>

#include "core/player.h"

namespace {

class QuickSlots : public ::testing::Test {
  protected:
    void SetUp() override { ClearPlayerBlock(); }
    static void Put(int slot, u16 code) { g_inventory[kBagBase + slot] = code; }
};

TEST_F(QuickSlots, RecountCountsTheStacksOfTheSameItem) {
    Put(3, 0x0101);
    Put(40, 0x0101);
    Put(89, 0x0101);
    Put(5, 0x0202);
    g_quickSlots[0] = 3;   // three stacks
    g_quickSlots[1] = 5;   // one
    g_quickSlots[2] = 6;   // an empty bag slot
    g_quickSlots[3] = 90;  // outside the bag: empty
    g_quickSlotCounts[2] = 4;
    RecountQuickSlots();
    EXPECT_EQ(g_quickSlots[0], 3);
    EXPECT_EQ(g_quickSlotCounts[0], 3);
    EXPECT_EQ(g_quickSlots[1], 5);
    EXPECT_EQ(g_quickSlotCounts[1], 1);
    EXPECT_EQ(g_quickSlots[2], 0);
    EXPECT_EQ(g_quickSlots[3], 0);
    // The spell quick slots that follow are never touched.
    EXPECT_EQ(g_spellQuickSlots[0], 0);
}

TEST_F(QuickSlots, QuickSlotValuesOutsideTheBagCountAsEmpty) {
    // Bag slot 0 is the gold slot; 90 and above lie past the bag (where the
    // charges and other entries of the inventory array begin).
    for (u16 v : {0, 90, 392, 65535}) {
        SetUp();
        Put(0, 0x0101);  // the gold slot is never a quick slot's
        Put(1, 0x0101);
        g_inventory[kBagBase + 90] = 0x0101;  // the entry after the bag
        g_quickSlots[0] = v;
        g_quickSlotCounts[0] = 9;
        RecountQuickSlots();
        EXPECT_EQ(g_quickSlots[0], 0) << v;
        g_quickSlots[0] = v;
        RefreshQuickSlots(1, 0x0101);
        EXPECT_EQ(g_quickSlots[0], 0) << v;
        EXPECT_EQ(g_quickSlotCounts[0], 0) << v;
    }
}

TEST_F(QuickSlots, RebindMovesToTheFirstStackOrEmpties) {
    Put(7, 0x0102);
    Put(2, 0x0102);
    RebindQuickSlot(1, 0x0102);
    EXPECT_EQ(g_quickSlots[1], 2);
    EXPECT_EQ(g_quickSlotCounts[1], 2);
    RebindQuickSlot(1, 0x0302);
    EXPECT_EQ(g_quickSlots[1], 0);
    EXPECT_EQ(g_quickSlotCounts[1], 0);
    // Code 0 names no item: never an empty bag slot.
    RebindQuickSlot(2, 0);
    EXPECT_EQ(g_quickSlots[2], 0);
    EXPECT_EQ(g_quickSlotCounts[2], 0);
    // Quick slots outside 0..3 do nothing.
    g_spellQuickSlots[0] = 255;
    RebindQuickSlot(4, 0x0102);
    RebindQuickSlot(-1, 0x0102);
    EXPECT_EQ(g_spellQuickSlots[0], 255);
}

TEST_F(QuickSlots, RefreshAfterABagSlotWasEmptied) {
    Put(20, 0x0101);  // the next stack
    Put(8, 0x0202);
    g_quickSlots[0] = 6;  // showed the emptied slot
    g_quickSlots[1] = 8;  // another item, untouched
    g_quickSlots[2] = 9;  // already empty
    g_quickSlotCounts[1] = 1;
    g_quickSlotCounts[2] = 3;
    RefreshQuickSlots(6, 0x0101);
    EXPECT_EQ(g_quickSlots[0], 20);
    EXPECT_EQ(g_quickSlotCounts[0], 1);
    EXPECT_EQ(g_quickSlots[1], 8);
    EXPECT_EQ(g_quickSlotCounts[1], 1);
    EXPECT_EQ(g_quickSlots[2], 0);
    EXPECT_EQ(g_quickSlotCounts[2], 0);
}

TEST_F(QuickSlots, ShopListScroll) {
    struct Case {
        u16 count, range, step;
    };
    const Case cases[] = {{0, 0, 0}, {6, 0, 0}, {7, 1, 276}, {10, 4, 69}, {100, 94, 2}};
    for (const Case& c : cases) {
        g_shopList.count = c.count;
        g_shopList.firstRow = 5;
        g_shopList.thumbOffset = 33;
        UpdateShopListScroll();
        EXPECT_EQ(g_shopList.scrollRange, c.range) << c.count;
        EXPECT_EQ(g_shopList.thumbStep, c.step) << c.count;
        EXPECT_EQ(g_shopList.firstRow, 0) << c.count;
        EXPECT_EQ(g_shopList.thumbOffset, 33) << c.count;
    }
}

}  // namespace
