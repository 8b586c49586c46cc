/*
 * Checks the start values and resets of the global record tables, and the lookups that turn item
 * codes and spell ids into definitions. A record's own Reset or Clear restores only some fields,
 * while ResetRecordTables brings back whole tables and their counters. The lookups accept codes
 * outside their tables and then give a record with zero values, so callers get a usable reference
 * either way. The tables are shared globals, so the fixture resets them on both sides of each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/tables.h"

namespace {

class RecordTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRecordTables(); }
    void TearDown() override { ResetRecordTables(); }
};

TEST_F(RecordTablesTest, ConstructedRecordsHoldTheirStartValues) {
    for (const CharInfo& c : g_characters) {
        // The start values are not all zero, so zeroing a record's memory is no substitute for
        // constructing or resetting it.
        ASSERT_EQ(c.pending, 255);
        ASSERT_EQ(c.idleFrames, 4);
        ASSERT_EQ(c.attackInterval, 100);
        ASSERT_EQ(c.active, 0);
    }
    for (const MonsterInfo& m : g_monsters) {
        ASSERT_EQ(m.status, 1);
        ASSERT_EQ(m.pending, 255);
    }
    for (const GroundItem& g : g_groundItems) ASSERT_EQ(g.used, 0);
    for (const EffectInfo& e : g_effects) ASSERT_EQ(e.inUse, 0);

    // A record built on its own gets the same values.
    auto c = std::make_unique<CharInfo>();
    EXPECT_EQ(c->pending, 255);
    EXPECT_EQ(c->idleFrames, 4);
    EXPECT_EQ(c->attackInterval, 100);
    EXPECT_EQ(c->speechText[0], 0);
}

TEST_F(RecordTablesTest, CharacterResetKeepsIdentityAndClearsOnlyItsOwnSpeech) {
    CharInfo& c = g_characters[7];
    std::strcpy(c.name, "hong");
    std::strcpy(c.guildName, "guild");
    c.guild = 12;
    c.guildRank = 255;
    c.damage = 33;
    c.speechLength = 5;
    c.offX = -3;
    c.stepY = 2;
    c.destX = 40;
    c.cmdTargetY = 41;
    c.active = c.present = 1;
    c.state = 7;
    c.pending = 3;
    c.idleFrames = 9;
    c.attackInterval = 250;
    c.halfStep = 1;
    c.tileX = c.nextY = 77;
    c.animation = c.frame = c.castFrames = c.motionStamp = 5;
    // Filled to the last byte with no terminator, so a reset that cleared only the first
    // character, or only up to a string end, would be noticed.
    std::memset(c.speechText, 'a', sizeof c.speechText);
    // The neighbouring record is filled as well, to catch a clear that runs past the end of record
    // 7's buffer.
    std::memset(g_characters[8].speechText, 'b', sizeof g_characters[8].speechText);

    c.Reset();

    // Identity, damage, offsets, destination and command target survive the reset. So does
    // speechLength, which stays 5 although the text itself is emptied, so it says nothing about
    // the text afterwards.
    EXPECT_STREQ(c.name, "hong");
    EXPECT_STREQ(c.guildName, "guild");
    EXPECT_EQ(c.guild, 12);
    EXPECT_EQ(c.guildRank, 255);
    EXPECT_EQ(c.damage, 33);
    EXPECT_EQ(c.speechLength, 5);
    EXPECT_EQ(c.offX, -3);
    EXPECT_EQ(c.stepY, 2);
    EXPECT_EQ(c.destX, 40);
    EXPECT_EQ(c.cmdTargetY, 41);
    // These fields go back to their start values, which for pending, idleFrames and attackInterval
    // means 255, 4 and 100 rather than 0.
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(c.present, 0);
    EXPECT_EQ(c.state, 0);
    EXPECT_EQ(c.pending, 255);
    EXPECT_EQ(c.idleFrames, 4);
    EXPECT_EQ(c.attackInterval, 100);
    EXPECT_EQ(c.halfStep, 0);
    EXPECT_EQ(c.tileX, 0);
    EXPECT_EQ(c.nextY, 0);
    EXPECT_EQ(c.animation, 0);
    EXPECT_EQ(c.frame, 0);
    EXPECT_EQ(c.castFrames, 0);
    EXPECT_EQ(c.motionStamp, 0);
    for (char ch : c.speechText) ASSERT_EQ(ch, 0);
    for (char ch : g_characters[8].speechText) ASSERT_EQ(ch, 'b');
}

TEST_F(RecordTablesTest, MonsterNpcAndGroundItemResets) {
    MonsterInfo& m = g_monsters[4999];
    m.active = 1;
    m.type = 12;
    m.status = 3;
    m.pending = 2;
    m.spriteSet = 300;
    m.damage = 9;
    m.Reset();
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(m.type, 0);
    // As with characters, the reset restores start values instead of zeroing: status returns to 1
    // and pending to 255.
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.pending, 255);
    EXPECT_EQ(m.spriteSet, 0);
    EXPECT_EQ(m.damage, 9);  // not a start value

    NpcInfo& n = g_npcs[29];
    std::strcpy(n.name, "npc");
    n.active = 1;
    n.npcType = 3;
    n.variant = 1;
    std::memset(n.speechText, 'x', sizeof n.speechText);
    n.Reset();
    EXPECT_EQ(n.active, 0);
    EXPECT_EQ(n.npcType, 0);
    EXPECT_STREQ(n.name, "npc");
    for (char ch : n.speechText) ASSERT_EQ(ch, 0);

    GroundItem& g = g_groundItems[64999];
    g.used = 1;
    g.itemCode = 0x0203;
    g.tileX = g.tileY = 5;
    g.amount = 1000;
    g.animation = 4;
    g.Clear();
    EXPECT_EQ(g.used, 0);
    EXPECT_EQ(g.itemCode, 0);
    EXPECT_EQ(g.tileX + g.tileY, 0);
    EXPECT_EQ(g.amount, 0);
    EXPECT_EQ(g.animation, 0);
}

// The low byte of a code is the kind and the high byte the number, so 0x0203 gives 3 x 256 + 2 =
// 770. Kind 40 starts at 10240, one past the last definition at 10239.
TEST_F(RecordTablesTest, ItemCodeSelectsKindTimes256PlusNumber) {
    struct Case {
        u16 code;
        int index;
        bool hasDef;
    } cases[] = {
        {0x0000, 0, true},       // gold
        {0x0203, 770, true},     // kind 3, number 2
        {0xFF01, 511, true},     // kind 1, number 255
        {0x0127, 9985, true},    // kind 39, the last with a slot
        {0x0028, 10240, false},  // kind 40
        {0xFFFF, 65535, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ItemDefIndex(c.code), c.index);
        EXPECT_EQ(ItemCodeHasDef(c.code), c.hasDef);
        // Looked up even for codes without a definition: the index would lie outside g_itemDefs,
        // so a record with zero values has to come back instead.
        const ItemDef& d = ItemDefFor(c.code);
        if (c.hasDef)
            EXPECT_EQ(&d, &g_itemDefs[c.index]);
        else
            EXPECT_EQ(d.maxAttack, 0);
    }
    g_itemDefs[770].maxAttack = 15;
    EXPECT_EQ(ItemDefFor(0x0203).maxAttack, 15);
}

// Each school spans 50 ids: 57 is 1 x 50 + 7, and 199 is 3 x 50 + 49, the last valid id.
TEST_F(RecordTablesTest, SpellIdSplitsIntoSchoolAndNumber) {
    EXPECT_EQ(SpellSchool(57), 1);
    EXPECT_EQ(SpellNumber(57), 7);
    EXPECT_EQ(SpellSchool(199), 3);
    EXPECT_EQ(SpellNumber(199), 49);
    g_spellDefs[199].mpCost = 7;
    EXPECT_EQ(SpellDefFor(199).mpCost, 7);
    EXPECT_FALSE(SpellIdValid(200));
    EXPECT_EQ(SpellDefFor(200).mpCost, 0);
    // The largest 32-bit id would become -1 in a signed comparison and slip under an upper limit,
    // so it must be refused as well.
    EXPECT_EQ(SpellDefFor(0xFFFFFFFF).mpCost, 0);
}

TEST_F(RecordTablesTest, ResetRecordTablesRestoresEveryTable) {
    g_characters[1].pending = 1;
    std::strcpy(g_characters[1].name, "x");
    g_monsters[1].status = 0;
    g_groundItems[1].used = 1;
    g_effects[1].inUse = 1;
    g_itemDefs[10239].price = 5;
    g_spellDefs[0].name[0] = 'a';
    g_monsterHighWater = 5;
    g_effectCount = 2;
    ResetRecordTables();
    EXPECT_EQ(g_characters[1].pending, 255);
    // A full table reset also clears the name, which a character's own Reset keeps.
    EXPECT_EQ(g_characters[1].name[0], 0);
    EXPECT_EQ(g_monsters[1].status, 1);
    EXPECT_EQ(g_groundItems[1].used, 0);
    EXPECT_EQ(g_effects[1].inUse, 0);
    EXPECT_EQ(g_itemDefs[10239].price, 0u);
    EXPECT_EQ(g_spellDefs[0].name[0], 0);
    // The counters are reset together with the tables, so they do not go on counting records that
    // are now empty.
    EXPECT_EQ(g_monsterHighWater, 0u);
    EXPECT_EQ(g_effectCount, 0u);
}

}  // namespace
