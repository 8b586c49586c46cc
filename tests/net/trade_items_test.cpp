// The game server's trade against the client's item definitions: what it
// sells carries the charges and costs the price of the sample's Item.Iif as
// the client reads it, its repairs cost what the definitions say, and what
// the character wears is neither sold nor offered in an exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/tables.h"
#include "tests/support/support.h"
#include "tools/peers/game-server/trade.h"

namespace {

using gameserver::Bytes;
using gameserver::Character;

Bytes Command(int group, int code, int arg, int lo = 0, int hi = 0) {
    return {uint8_t(group),   0xFE,        uint8_t(code),    uint8_t(arg), 0xFE, uint8_t(lo),
            uint8_t(lo >> 8), uint8_t(hi), uint8_t(hi >> 8), 0xFE};
}

int U16(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
int32_t I32(const Bytes& b, size_t at) {
    return int32_t(uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16);
}

// The records of one answer, split by the kinds the trade sends.
std::vector<Bytes> Records(const Bytes& body) {
    static const std::map<int, size_t> kLength = {{31, 5}, {37, 84}, {66, 27}, {78, 6},
                                                  {79, 4}, {81, 5},  {88, 4}};
    std::vector<Bytes> out;
    for (size_t at = 0; at < body.size();) {
        size_t n = body[at] == 35 ? 3 + 3 * size_t(U16(body, at + 1)) : kLength.at(body[at]);
        out.emplace_back(body.begin() + long(at), body.begin() + long(at + n));
        at += n;
    }
    return out;
}

class TradeItems : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ClearRawTables();
        ASSERT_EQ(ReadItemFile(testsupport::DatakitFolder() + "/Item.Iif"), 1);
        ConvertItemRecords();
    }
    void Start(const Character& c) { trade_.Start(c, {{.index = 10, .name = "문지기"}}); }
    // The trade's answer to one request, as records.
    std::vector<Bytes> Ask(const Bytes& request) {
        Bytes got;
        bool alive = true;
        EXPECT_TRUE(trade_.Handle(
            request,
            [&](const Bytes& b) {
                got.insert(got.end(), b.begin(), b.end());
                return true;
            },
            [](const std::string&) {}, &alive));
        EXPECT_TRUE(alive);
        return Records(got);
    }
    gameserver::Trade trade_;
};

// Every ware of the three shops, bought one at a time: it lands in the bag
// with the charges of its definition and costs its price.
TEST_F(TradeItems, EveryWareComesWithTheChargesAndPriceOfItsDefinition) {
    Character c;
    c.index = 1;
    c.gold = 1000000;
    Start(c);
    std::vector<int> seen;
    for (int npc = 1; npc <= 3; ++npc) {
        const std::vector<Bytes> list = Ask(Command(2, 6, npc));
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0][0], 35);
        const int n = U16(list[0], 1);
        for (int i = 0; i < n; ++i) {
            const int code = U16(list[0], 3 + 2 * i), stock = list[0][3 + 2 * n + i];
            if (stock == 0) continue;  // sold out
            seen.push_back(code);
            const ItemDef& def = ItemDefFor(u16(code));
            SCOPED_TRACE(def.name);
            const int32_t before = trade_.Me().gold;
            const std::vector<Bytes> got = Ask(Command(2, 7, 1, code, npc));
            ASSERT_EQ(got.size(), 2u);
            ASSERT_EQ(got[0][0], 78);
            EXPECT_EQ(U16(got[0], 2), code);
            EXPECT_EQ(U16(got[0], 4) & 0xFF, def.maxCharges);
            EXPECT_EQ(trade_.Me().bag.at(got[0][1]).second, def.maxCharges);
            ASSERT_EQ(got[1][0], 66);
            EXPECT_EQ(I32(got[1], 3), before - int32_t(def.price));
        }
    }
    // Among them the potions, the dagger, the bow and the long sword.
    for (int code : {0x0001, 0x0101, 0x0002, 0x0003, 0x0004, 0x0103})
        EXPECT_NE(std::find(seen.begin(), seen.end(), code), seen.end()) << code;
}

// A repair at the smith costs the definition's repair cost for each charge
// it puts back.
TEST_F(TradeItems, ARepairCostsTheDefinitionsCostPerCharge) {
    struct Case {
        int code, charges;
    };
    for (const Case& k : {Case{0x0003, 10}, Case{0x0103, 79}, Case{0x0004, 0}, Case{0x0006, 19}}) {
        const ItemDef& def = ItemDefFor(u16(k.code));
        SCOPED_TRACE(def.name);
        Character c;
        c.index = 1;
        c.gold = 5000;
        c.bag[4] = {k.code, k.charges};
        Start(c);
        const std::vector<Bytes> got = Ask(Command(4, 14, 4, 2));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], (Bytes{81, 0, def.maxCharges, 0, 4}));
        EXPECT_EQ(I32(got[1], 3), 5000 - def.repairCost * (def.maxCharges - k.charges));
    }
}

// Selling four slots of which two are worn sells the other two only; a worn
// slot is not offered in an exchange either.
TEST_F(TradeItems, WhatTheCharacterWearsIsNeitherSoldNorOffered) {
    Character c;
    c.index = 1;
    c.gold = 100;
    c.bag = {{1, {0x0103, 80}}, {2, {0x0001, 1}}, {3, {0x000D, 100}}, {4, {0x0002, 1}}};
    c.equip[3] = 1;  // the long sword in the weapon hand
    c.equip[2] = 3;  // the arrows in the left hand
    Start(c);
    const std::vector<Bytes> sold = Ask(Command(2, 5, 4, 1 | 2 << 8, 3 | 4 << 8));
    ASSERT_EQ(sold.size(), 3u);
    EXPECT_EQ(sold[0], (Bytes{79, 0, 0, 2}));
    EXPECT_EQ(sold[1], (Bytes{79, 0, 0, 4}));
    const int32_t half = int32_t(ItemDefFor(0x0001).price / 2 + ItemDefFor(0x0002).price / 2);
    EXPECT_EQ(I32(sold[2], 3), 100 + half);
    EXPECT_EQ(trade_.Me().bag.count(1), 1u);
    EXPECT_EQ(trade_.Me().bag.count(3), 1u);

    ASSERT_EQ(Ask(Command(5, 0, 0, 10, 0)).size(), 1u);  // the exchange opens
    EXPECT_TRUE(Ask(Command(5, 1, 1)).empty());          // the worn sword: refused
    EXPECT_TRUE(Ask(Command(5, 1, 3)).empty());          // the worn arrows: refused
    trade_.Me().bag[5] = {0x0001, 1};
    const std::vector<Bytes> potion = Ask(Command(5, 1, 5));
    ASSERT_EQ(potion.size(), 1u);
    EXPECT_EQ(U16(potion[0], 6), 0x0001);
    EXPECT_EQ(potion[0][78], 5);
}

}  // namespace
