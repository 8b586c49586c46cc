// The NPC service window: buy, sell and close, repair only at the NPCs that
// offer it (armed by the first click), and its picture with the repair box.
#include "ui/npc_service.h"

#include "tests/ui/trade_fixture.h"
#include "ui/regions.h"

namespace paneltest {
namespace {

class NpcServiceTest : public TradeFixture {
  protected:
    void SetUp() override {
        TradeFixture::SetUp();
        g_panelLayout = 3;
        g_leftPanel = 4;
        g_currentNpc = 2;
        Npc(2, 2);
        g_chatOffsetX = 320;
    }
    static void Npc(int index, int type) {
        g_npcs[index].npcType = static_cast<i8>(type);
        std::snprintf(g_npcs[index].name, sizeof g_npcs[index].name, "%s", "대장장이");
    }
};

TEST_F(NpcServiceTest, RepairAtAnNpcThatDoesNotOfferItDoesNothing) {
    const ui::Rect repair = ui::kNpcService.repair;
    for (int type : {0, 1, 5, -1}) {
        Npc(2, type);
        g_selectedBagSlot = 12;
        Click(repair.x0, repair.y0);
        Click(repair.x0, repair.y0);
        EXPECT_EQ(g_repairArmed, 0) << type;
        EXPECT_TRUE(Sent().empty()) << type;
        EXPECT_TRUE(Sounds().empty()) << type;
    }
}

TEST_F(NpcServiceTest, TheFirstRepairClickArmsTheSecondRepairsTheSelectedItem) {
    const ui::Rect repair = ui::kNpcService.repair;
    for (int type : {2, 3, 4}) {
        Npc(2, type);
        g_repairArmed = 0;
        SentLog().clear();
        g_selectedBagSlot = 0;  // nothing selected
        Sounds();
        Click(repair.x1, repair.y1);
        EXPECT_EQ(g_repairArmed, 1);
        EXPECT_EQ(Sounds(), std::vector<int>{83});
        Click(repair.x1, repair.y1);
        EXPECT_TRUE(Sent().empty());
        g_selectedBagSlot = 40;  // an empty slot
        Click(repair.x1, repair.y1);
        EXPECT_TRUE(Sent().empty());
        g_selectedBagSlot = 12;
        Click(repair.x1, repair.y1);
        ASSERT_EQ(Sent().size(), 1u) << type;
        EXPECT_EQ(Sent()[0], Command(4, 14, 12, 2, 0));
        EXPECT_EQ(g_repairArmed, 1);  // armed for further repairs
    }
    // Released over the button after pressing elsewhere: nothing.
    SentLog().clear();
    Press(100, 100);
    Release(repair.x0, repair.y0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(NpcServiceTest, BuySellAndClose) {
    Click(ui::kNpcService.buy.x0, ui::kNpcService.buy.y0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Command(2, 6, 2));
    g_sellList.entryCount = 3;
    g_sellList.saleMarks[5] = 1;
    g_sellList.scrollRange = 2;
    Click(ui::kNpcService.sell.x1, ui::kNpcService.sell.y1);
    EXPECT_EQ(g_leftPanel, 3);
    EXPECT_EQ(g_sellList.entryCount, 0);
    EXPECT_EQ(g_sellList.saleMarks[5], 0);
    EXPECT_EQ(g_sellList.scrollRange, 0);
    struct Case {
        u8 layout, want;
    } const cases[] = {{3, 2}, {1, 0}};
    for (const Case& c : cases) {
        g_leftPanel = 4;
        g_panelLayout = c.layout;
        g_repairArmed = 1;
        g_chatOffsetX = 320;
        Sounds();
        Press(ui::kNpcService.close.x0, ui::kNpcService.close.y1);
        EXPECT_EQ(Sounds(), std::vector<int>{85});
        Release(ui::kNpcService.close.x0, ui::kNpcService.close.y1);
        EXPECT_EQ(g_panelLayout, c.want);
        EXPECT_EQ(g_leftPanel, 0);
        EXPECT_EQ(g_repairArmed, 0);
        EXPECT_EQ(g_chatOffsetX, 0);
    }
}

TEST_F(NpcServiceTest, TheRepairCostNeverGoesBelowZero) {
    // The fire staff: repair cost 5 a charge, 20 charges at most.
    g_inventory[kBagChargeBase + 12] = 14;
    EXPECT_EQ(RepairCost(12), 30);
    g_inventory[kBagChargeBase + 12] = 20;
    EXPECT_EQ(RepairCost(12), 0);
    g_inventory[kBagChargeBase + 12] = 200;  // more charges than the maximum
    EXPECT_EQ(RepairCost(12), 0);
}

TEST_F(NpcServiceTest, PictureWithTheRepairBox) {
    g_repairArmed = 1;
    g_selectedBagSlot = 12;
    g_npcButtonPressed[1] = 1;
    DrawNpcServiceWindow();
    ExpectGolden("npc_service");
    // The black fill (52, 172)-(258, 298) shows where nothing is drawn on it.
    EXPECT_EQ(At(53, 173), 0);
    EXPECT_EQ(At(257, 297), 0);
    // "(충전/수리)" (11 bytes) centred at 160 - 33 = 127 on y 140, white.
    EXPECT_GT(Count(127, 140, 193, 152, 0xFFFF), 40);
    EXPECT_EQ(Count(110, 140, 126, 152, 0xFFFF), 0);
    // The charges 14 right-aligned in 3 cells at 133 (139..150), the maximum
    // 20 left-aligned at 169 (169..180), the cost 30 in 3 cells at 166
    // (172..183).
    EXPECT_EQ(Count(133, 195, 139, 207, 0xFFFF), 0);
    EXPECT_GT(Count(139, 195, 151, 207, 0xFFFF), 10);
    EXPECT_GT(Count(169, 195, 181, 207, 0xFFFF), 10);
    EXPECT_EQ(Count(181, 195, 187, 207, 0xFFFF), 0);
    EXPECT_GT(Count(172, 280, 184, 292, 0xFFFF), 10);
    EXPECT_EQ(Count(166, 280, 172, 292, 0xFFFF), 0);
    // Without repair the box and the repair button are gone.
    const std::vector<u16> smith = Surface();
    Npc(2, 1);
    Clear();
    DrawNpcServiceWindow();
    const std::vector<u16> merchant = Surface();
    EXPECT_GT(Differ(smith, merchant, 138, 320, 182, 344), 100);
    EXPECT_GT(Differ(smith, merchant, 50, 140, 261, 301), 1000);
    EXPECT_EQ(Differ(smith, merchant, 0, 310, 137, 480), 0);
}

}  // namespace
}  // namespace paneltest
