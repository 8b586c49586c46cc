// Records of the items on the ground.
#include <gtest/gtest.h>

#include "core/tables.h"
#include "tests/net/record_scene.h"
#include "world/map.h"

using namespace scene;

namespace {

// Fixture for records that place and remove ground items. A grid cell holds an item index, with 0
// for an empty cell, so the tests check the grid and the item table separately.
class Ground : public RecordTest {
  protected:
    // The grid is stored row by row, so the cell is at y * width + x. Returning a reference lets a
    // test plant an index and later read what the record left there.
    static u16& Cell(int x, int y) { return g_map.groundItemGrid[y * g_map.width + x]; }
};

TEST_F(Ground, FallsAndLies) {
    g_itemDefs[ItemDefIndex(0x0203)].iconAnimation = 17;
    Apply(Body({Rec("ground_item_falls",
                    {{"x", 5}, {"y", 6}, {"code", "0x0203"}, {"amount", 60000}, {"item", 64999}}),
                Rec("ground_item_lies",
                    {{"x", 7}, {"y", 8}, {"code", "0x0203"}, {"amount", 2}, {"item", 3}})}));
    // 64999 is accepted as an item index, while 65000 is refused in the bad-value test below.
    const GroundItem& falling = g_groundItems[64999];
    EXPECT_EQ(falling.used, 2);
    EXPECT_EQ(falling.itemCode, 0x0203);
    EXPECT_EQ(falling.animation, 17);
    EXPECT_EQ(falling.amount, 60000);
    EXPECT_EQ(falling.tileX, 5);
    EXPECT_EQ(falling.tileY, 6);
    EXPECT_EQ(g_groundItems[3].used, 1);
    EXPECT_EQ(g_groundItems[3].tileY, 8);
    // Neither enters the grid itself.
    EXPECT_EQ(Cell(5, 6), 0);
    EXPECT_EQ(Cell(7, 8), 0);
}

TEST_F(Ground, RemovedFromItsCell) {
    g_groundItems[3].used = 1;
    g_groundItems[3].itemCode = 0x0101;
    // The removal record carries a cell and no item index, so the grid entry is what leads to item
    // 3.
    Cell(7, 8) = 3;
    Apply(Rec("ground_item_removed", {{"x", 7}, {"y", 8}}));
    EXPECT_EQ(Cell(7, 8), 0);
    EXPECT_EQ(g_groundItems[3].used, 0);
    EXPECT_EQ(g_groundItems[3].itemCode, 0);

    // An empty cell, or one outside the map, changes nothing.
    const StateSnapshot before;
    Apply(Body({Rec("ground_item_removed", {{"x", 7}, {"y", 8}}),
                Rec("ground_item_removed", {{"x", 64}, {"y", 0}}),
                Rec("ground_item_removed", {{"x", 65535}, {"y", 65535}})}));
    EXPECT_TRUE(StateSnapshot() == before);
}

TEST_F(Ground, AGridCellNamingNoItemIsEmptiedOnly) {
    // 65500 lies past the accepted item indexes, so the removal must clear the cell without using
    // the number to reach an item.
    Cell(2, 2) = 65500;
    Apply(Rec("ground_item_removed", {{"x", 2}, {"y", 2}}));
    EXPECT_EQ(Cell(2, 2), 0);
}

TEST_F(Ground, AnItemRemovedWhileFallingEndsWithItsFall) {
    // The falling item 33 and its drop effect in slot 4 (the top), another
    // item's drop on another cell in slot 2.
    g_groundItems[33].used = 2;
    g_groundItems[34].used = 2;
    g_effects[2] = EffectInfo();
    g_effects[2].inUse = 1, g_effects[2].kind = 222, g_effects[2].x = 9, g_effects[2].y = 9;
    g_effects[2].value = 34;
    g_effects[4].inUse = 1, g_effects[4].kind = 222, g_effects[4].x = 5, g_effects[4].y = 6;
    g_effects[4].value = 33;
    g_effectCount = 5;
    // The grid has no entry for a falling item. It is found through the effect of kind 222 on the
    // same cell, whose value is the item index: (5, 6) leads to slot 4 and so to item 33.
    Apply(Rec("ground_item_removed", {{"x", 5}, {"y", 6}}));
    EXPECT_EQ(g_effects[4].inUse, 0);
    EXPECT_EQ(g_effectCount, 4u);
    EXPECT_EQ(g_groundItems[33].used, 0);
    EXPECT_EQ(g_effects[2].inUse, 1);
    EXPECT_EQ(g_groundItems[34].used, 2);

    // Another kind of effect on the cell is left alone.
    g_effects[1].inUse = 1, g_effects[1].kind = 200, g_effects[1].x = 9, g_effects[1].y = 8;
    Apply(Rec("ground_item_removed", {{"x", 9}, {"y", 8}}));
    EXPECT_EQ(g_effects[1].inUse, 1);
}

TEST_F(Ground, ARecordWithABadValueIsSkippedWhole) {
    struct Case {
        const char* record;
        const char* field;
        int bad;
    };
    // Each row breaks one limit: item index 65000, coordinate 64, or a code whose low byte, the
    // item kind, is 0x28 (40).
    const Case cases[] = {{"ground_item_falls", "item", 65000},
                          {"ground_item_falls", "x", 64},
                          {"ground_item_lies", "y", 64},
                          {"ground_item_lies", "code", 0x28},
                          {"ground_item_lies", "item", 65535}};
    for (const Case& c : cases) {
        // Reset for each case, then take the snapshot, so that a difference can come from this
        // record alone.
        SetUp();
        const StateSnapshot before;
        Apply(Rec(c.record, {{"x", 1}, {"y", 1}, {"code", 1}, {"item", 5}, {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.record << "." << c.field;
    }
}

}  // namespace
