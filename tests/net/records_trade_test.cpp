// Records of the NPC service window, the shop list and the exchange window.
#include <gtest/gtest.h>

#include <string>

#include "core/interface_state.h"
#include "core/player.h"
#include "tests/net/record_scene.h"

using namespace scene;

namespace {

// Checks the records that open the NPC service window, fill the shop list and fill both sides of
// the exchange window. Each test plants leftovers or takes a snapshot, applies a record, and reads
// the panel globals and the list or exchange blocks. The two lists treat bad entries differently:
// a shop list keeps an item of an unknown kind, while an exchange record holding one is refused
// whole.
class Trade : public RecordTest {};

TEST_F(Trade, TheNpcServiceWindowOpensBothPages) {
    // Starts at another page, so that the 0 below is known to come from the record.
    g_rightPanel = 3;
    Apply(Rec("npc_service", {{"npc", 29}}));
    EXPECT_EQ(g_currentNpc, 29);
    EXPECT_EQ(g_leftPanel, 4);
    EXPECT_EQ(g_rightPanel, 0);
    EXPECT_EQ(g_panelLayout, 3);

    SetUp();
    const StateSnapshot before;
    // NPC 29 is accepted above and 30 is the first index refused.
    Apply(Rec("npc_service", {{"npc", 30}}));
    EXPECT_TRUE(StateSnapshot() == before);
}

// Writes a list the way a record field takes it: a count of 3 from 0x0101 in steps of 0x100 gives
// "257,513,769". A count of 0 gives an empty text, meaning no entries.
std::string Numbers(int count, int first, int step) {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(first + i * step);
    return s;
}

TEST_F(Trade, ShopLists) {
    struct Case {
        int n;
        u16 count, range, step;
    };
    // The count stops at 100, the range is the count less 6 but not below 0, and the step is 276
    // divided by the range, rounded down: 10 entries give 4 and 69, 100 give 94 and 2. With a
    // range of 0 the step is 0, so nothing is divided by it.
    const Case cases[] = {{0, 0, 0, 0},    {6, 6, 0, 0},      {7, 7, 1, 276},
                          {10, 10, 4, 69}, {100, 100, 94, 2}, {130, 100, 94, 2}};
    for (const Case& c : cases) {
        SetUp();
        g_shopList.quantities[0] = 9;
        // Entry 20 lies beyond the short lists, so this code survives there unless the block is
        // cleared first.
        g_shopList.itemCodes[120 % 100] = 0x55;
        g_shopList.firstRow = 3;
        g_shopList.thumbOffset = 40;
        g_panelLayout = 3;
        const Bytes shop = Rec(
            "shop_list", {{"codes", Numbers(c.n, 0x0101, 0x100)}, {"stocks", Numbers(c.n, 0, 1)}});
        EXPECT_EQ(shop.size(), 3u + 3u * c.n);
        // The second record shows where the walk resumes. With 130 entries only 100 are kept, but
        // all 393 bytes must be passed over, or light_mode would be read from the middle of the
        // list.
        const WalkResult w = Apply(Body({shop, Rec("light_mode", {{"flag", 1}})}));
        EXPECT_EQ(w.applied, 2u) << c.n;  // it advances by 3 + 3n
        EXPECT_EQ(g_shopList.count, c.count) << c.n;
        EXPECT_EQ(g_shopList.scrollRange, c.range) << c.n;
        EXPECT_EQ(g_shopList.thumbStep, c.step) << c.n;
        EXPECT_EQ(g_shopList.firstRow, 0) << c.n;
        EXPECT_EQ(g_shopList.thumbOffset, 0) << c.n;  // cleared with the block
        EXPECT_EQ(g_shopList.quantities[0], 0) << c.n;
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(g_shopList.itemCodes[i], i < c.count ? 0x0101 + i * 0x100 : 0) << c.n;
            EXPECT_EQ(g_shopList.stock[i], i < c.count ? i : 0) << c.n;
        }
        EXPECT_EQ(g_leftPanel, 2);
        EXPECT_EQ(g_panelLayout, 3);  // not changed
    }
}

TEST_F(Trade, AShopEntryOfAKindPast39StaysAndSoDoesTheRest) {
    // Kinds 40 and 255 have no definition: their entries keep their places
    // and codes (and show as items without a definition); the others stand.
    Apply(Rec("shop_list", {{"codes", "0x0101,0x0128,0x0203,0x01FF"}, {"stocks", "1,2,255,0"}}));
    EXPECT_EQ(g_shopList.count, 4);
    const u16 codes[4] = {0x0101, 0x0128, 0x0203, 0x01FF};
    const u8 stocks[4] = {1, 2, 255, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_shopList.itemCodes[i], codes[i]) << i;
        EXPECT_EQ(g_shopList.stock[i], stocks[i]) << i;
    }
    EXPECT_EQ(g_shopList.itemCodes[4], 0);
    EXPECT_EQ(g_leftPanel, 2);
}

TEST_F(Trade, ExchangeContents) {
    // Leftovers of an earlier exchange: the confirmation and the 77 gold must both be gone after
    // new contents arrive.
    g_exchangeSides[0].confirmed = 1;
    g_exchangeSides[1].gold[5] = 77;
    g_exchangeState = 1;
    Apply(Rec("exchange", {{"own", 1},
                           {"partner", 7},
                           {"open", 0},
                           {"own_codes", "0x0101,0,0x0203"},
                           {"own_gold", "0,500"},
                           {"partner_codes", "0,0,0,0,0,0x0104"},
                           {"partner_gold", "-1,0,0,0,0,0"},
                           {"own_slots", "4,0,89"}}));
    // Side 0 is always the own one and side 1 the partner; only the own rows are sent with bag
    // slots.
    const ExchangeSide& mine = g_exchangeSides[0];
    const ExchangeSide& theirs = g_exchangeSides[1];
    EXPECT_EQ(g_exchangeState, 1);  // byte 5 = 0 leaves the state
    EXPECT_EQ(mine.charIndex, 1);
    EXPECT_EQ(theirs.charIndex, 7);
    EXPECT_EQ(mine.confirmed, 0);
    EXPECT_EQ(mine.itemCodes[0], 0x0101);
    EXPECT_EQ(mine.itemCodes[2], 0x0203);
    EXPECT_EQ(mine.gold[1], 500);
    EXPECT_EQ(mine.bagIndexes[0], 4);
    EXPECT_EQ(mine.bagIndexes[2], 89);
    EXPECT_EQ(theirs.itemCodes[5], 0x0104);
    // Gold is signed and is stored as sent, without a range check.
    EXPECT_EQ(theirs.gold[0], -1);
    EXPECT_EQ(theirs.gold[5], 0);

    Apply(Rec("exchange", {{"own", 1}, {"partner", 7}, {"open", 1}}));
    EXPECT_EQ(g_exchangeState, 2);
}

TEST_F(Trade, ExchangeContentsWithABadValueAreSkipped) {
    struct Case {
        const char* field;
        const char* bad;
    };
    // Every own row names an item, so each row's bag slot is checked.
    const Case cases[] = {{"own", "2000"},
                          {"partner", "65535"},
                          {"own_codes", "0x0101,0x0101,0x0101,0x0101,0x0101,0x0128"},
                          {"partner_codes", "0x00FF"},
                          {"own_slots", "0,90"},
                          {"own_slots", "0,0,0,0,0,255"}};
    for (const Case& c : cases) {
        SetUp();
        const StateSnapshot before;
        // The base record would open the window and set the state to 2, so even a partly applied
        // record would show in the snapshot. A bad code in the sixth row must still stop the first
        // five from being written.
        Apply(RecSome("exchange", {{"own", 1},
                                   {"partner", 7},
                                   {"open", 1},
                                   {"own_codes", "0x0101,0x0101,0x0101,0x0101,0x0101,0x0101"},
                                   {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.field;
    }
}

TEST_F(Trade, AnEmptyExchangeRowMayCarryAnySlotByte) {
    // Rows 1, 3 and 5 name no item: their slot bytes are not bag slots, and
    // are kept as they came; the rows with items keep theirs.
    Apply(Rec("exchange", {{"own", 1},
                           {"partner", 7},
                           {"open", 1},
                           {"own_codes", "0x0101,0,0x0203,0,0x0104,0"},
                           {"own_gold", "0,0,0,300,0,0"},
                           {"own_slots", "4,200,89,90,0,255"}}));
    const ExchangeSide& mine = g_exchangeSides[0];
    EXPECT_EQ(g_exchangeState, 2);
    // Whether a slot byte is checked depends on the code in its own row. Here 90 passes in row 3,
    // which holds gold but no item; beside an item it would refuse the record.
    const u8 slots[6] = {4, 200, 89, 90, 0, 255};
    for (int row = 0; row < 6; ++row) EXPECT_EQ(mine.bagIndexes[row], slots[row]) << row;
    EXPECT_EQ(mine.itemCodes[2], 0x0203);
    EXPECT_EQ(mine.gold[3], 300);
}

}  // namespace
