/*
 * Checks the player's state block and the stats that RecalcPlayerStats derives from it. The
 * fixture starts each test with empty tables, a zeroed block and a built level table; the tests
 * then set faction, level and base stats. A worn item is found in two steps: the equipment slot
 * holds a bag slot number, and that bag slot holds the item code, which selects a definition in
 * g_itemDefs. Results land in globals such as g_attack and g_maxHp, so they are compared only
 * after a recalculation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/player.h"
#include "core/tables.h"

namespace {

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRecordTables();
        ClearPlayerBlock();
        BuildLevelTable();
    }
    // The tables and the block are globals shared with other tests in the same program, so item
    // definitions and stats changed here must not outlive the test.
    void TearDown() override {
        ResetRecordTables();
        ClearPlayerBlock();
    }
    // Puts `code` in bag slot `slot` and wears it in equipment slot `equip`.
    static void Wear(int equip, int slot, u16 code) {
        g_inventory[kBagBase + slot] = code;
        g_inventory[equip] = static_cast<u16>(slot);
    }
    static void Character(int faction, int level, u16 s, u16 d, u16 c, u16 i) {
        g_myFaction = static_cast<u8>(faction);
        g_level = static_cast<u16>(level);
        g_baseStats[0] = s;
        g_baseStats[1] = d;
        g_baseStats[2] = c;
        g_baseStats[3] = i;
    }
};

TEST_F(PlayerTest, ClearZeroesTheWholeBlock) {
    // A non-zero pattern in every byte, so that any byte the clear skips, padding included, shows
    // up in the loop.
    std::memset(&g_player, 0x5A, sizeof g_player);
    ClearPlayerBlock();
    const u8* p = reinterpret_cast<const u8*>(&g_player);
    for (size_t i = 0; i < sizeof g_player; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST_F(PlayerTest, GlobalNamesReferIntoTheBlock) {
    g_myCharIndex = 17;
    g_inventory[kBagBase + 5] = 0x0203;
    g_quickSlots[0] = 5;
    g_spellQuickSlots[3] = 255;
    g_quickSlotCounts[1] = 9;
    g_guildNames[659][0] = 'g';
    g_whisperTime = 4;
    // The bag starts at entry 208, so bag slot 5 is entry 213. The quick slots start at 498, the
    // spell quick slots at 502 and the quick slot counts at 506, all within the one inventory
    // array.
    EXPECT_EQ(g_player.myCharIndex, 17);
    EXPECT_EQ(g_player.inventory[213], 0x0203);
    EXPECT_EQ(g_player.inventory[498], 5);
    EXPECT_EQ(g_player.inventory[505], 255);
    EXPECT_EQ(g_player.inventory[507], 9);
    EXPECT_EQ(g_player.guildNames[659][0], 'g');
    EXPECT_EQ(g_player.whisperTime, 4);
    ClearPlayerBlock();
    EXPECT_EQ(g_myCharIndex, 0);
    EXPECT_EQ(g_quickSlots[0], 0);
}

TEST_F(PlayerTest, CheckedReadersTreatOutOfRangeAsEmpty) {
    g_inventory[kBagBase + 89] = 0x0101;
    g_inventory[kBagChargeBase + 89] = 7;
    g_inventory[kSpellLevelBase + 199] = 3;
    EXPECT_EQ(BagItemCode(89), 0x0101);
    EXPECT_EQ(BagCharges(89), 7);
    EXPECT_EQ(SpellLevel(199), 3);
    // Real values are planted just past the bag, so a reader without a range check would return
    // them instead of 0.
    g_inventory[kBagBase + 90] = 0x0101;  // first entry after the bag
    g_inventory[kBagChargeBase + 90] = 7;
    EXPECT_EQ(BagItemCode(90), 0);
    EXPECT_EQ(BagCharges(90), 0);
    EXPECT_EQ(BagItemCode(65535), 0);
    EXPECT_EQ(SpellLevel(200), 0);
}

TEST_F(PlayerTest, LevelTable) {
    const struct {
        int level;
        // The entry for level 199 is close to the i32 limit of 2147483647, which leaves little
        // room for larger values in this table.
        i32 exp;
    } cases[] = {{0, 0},        {1, 0},          {2, 85},          {3, 381},  {4, 1014},
                 {5, 2110},     {6, 3795},       {7, 6195},        {8, 9436}, {9, 13644},
                 {61, 4690290}, {101, 36097770}, {199, 2065966617}};
    for (const auto& c : cases) EXPECT_EQ(g_levelTable[c.level], c.exp) << c.level;
    for (int L = 1; L < kLevelTableSize; ++L) ASSERT_GE(g_levelTable[L], g_levelTable[L - 1]);
}

TEST_F(PlayerTest, FactionThreeLevelOneNothingWorn) {
    Character(3, 1, 10, 10, 10, 10);
    RecalcPlayerStats();
    EXPECT_FLOAT_EQ(g_attributes[0], 11.8f);
    EXPECT_FLOAT_EQ(g_attributes[1], 10.6f);
    EXPECT_FLOAT_EQ(g_attributes[2], 11.2f);
    EXPECT_FLOAT_EQ(g_attributes[3], 10.4f);
    // Strength 11.8 / 100 x 80, the attack factor of faction 3, is 9.44, and the fraction is
    // dropped.
    EXPECT_EQ(g_attack, 9);
    EXPECT_EQ(g_defence, 8);
    EXPECT_EQ(g_maxMp, 16);
    EXPECT_EQ(g_maxStamina, 45);
    EXPECT_EQ(g_maxHp, 31);
    // The next level's entry is used: level 1 reads entry 2, which is 85.
    EXPECT_EQ(g_nextExp, 85);
}

TEST_F(PlayerTest, NextExpPastTheTableUsesItsLastEntry) {
    Character(0, 198, 10, 10, 10, 10);
    RecalcPlayerStats();
    EXPECT_EQ(g_nextExp, g_levelTable[199]);
    // Level + 1 would index past entry 199 from level 199 on, so the index has to be capped; 65535
    // is the largest level a u16 can hold.
    for (int level : {199, 200, 65535}) {
        g_level = static_cast<u16>(level);
        RecalcPlayerStats();
        EXPECT_EQ(g_nextExp, g_levelTable[199]) << level;
    }
}

TEST_F(PlayerTest, EquipmentBonusesGoToTheirAttributes) {
    ItemDef& ring = g_itemDefs[ItemDefIndex(0x000F)];
    ring.strengthBonus = 1;
    ring.dexterityBonus = 2;
    ring.constitutionBonus = 3;
    ring.intelligenceBonus = 4;
    // Level 0 adds nothing to the attributes, so whatever exceeds 100 below comes from the rings.
    Character(2, 0, 100, 100, 100, 100);
    Wear(5, 1, 0x000F);
    // A second ring with the same code counts again, so each bonus arrives twice: strength 100 + 2
    // x 1 = 102.
    Wear(6, 2, 0x000F);
    RecalcPlayerStats();
    EXPECT_FLOAT_EQ(g_attributes[0], 102);
    EXPECT_FLOAT_EQ(g_attributes[1], 104);
    EXPECT_FLOAT_EQ(g_attributes[2], 106);
    EXPECT_FLOAT_EQ(g_attributes[3], 108);
    EXPECT_EQ(g_attack, 40);   // 102 / 100 x 40
    EXPECT_EQ(g_defence, 53);  // 106 / 100 x 50
    EXPECT_EQ(g_maxMp, 298);   // 108 / 100 x 276
}

// The weapon kind scales the attribute attack by faction. Faction 0 has factor 60: kind 3 gives 60
// x 1.2 = 72, kind 4 gives 60 / 3 = 20, and kind 5 leaves 60. Where both are listed, kinds 16 to
// 19 act like kinds 3 to 6.
TEST_F(PlayerTest, WeaponRuleActsBeforeTheWeaponsOwnAttack) {
    // Level 0, strength 100: the attribute attack is the faction's factor.
    const struct {
        int faction;
        u8 kind;
        int attack;
    } cases[] = {
        {0, 3, 72},  {0, 16, 72}, {0, 4, 20},  {0, 17, 20}, {0, 5, 60}, {1, 4, 10},
        {1, 17, 10}, {1, 6, 30},  {1, 19, 30}, {1, 3, 20},  {2, 4, 40}, {2, 6, 40},
        {3, 4, 20},  {3, 17, 20}, {3, 5, 84},  {3, 18, 84}, {3, 3, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "faction " << c.faction << " kind " << int(c.kind));
        ClearPlayerBlock();
        Character(c.faction, 0, 100, 100, 100, 100);
        const u16 code = c.kind;  // number 0 of the kind
        // With no attack of its own, the weapon shows only the effect of the rule.
        g_itemDefs[ItemDefIndex(code)].maxAttack = 0;
        Wear(kWeaponSlot, 4, code);
        RecalcPlayerStats();
        EXPECT_EQ(g_attack, c.attack);
    }

    // Faction 1 with a bow: (20 / 2) + 9, not (20 + 9) / 2.
    ClearPlayerBlock();
    Character(1, 0, 100, 100, 100, 100);
    g_itemDefs[ItemDefIndex(0x0004)].maxAttack = 9;
    g_itemDefs[ItemDefIndex(0x0004)].defence = 2;
    Wear(kWeaponSlot, 4, 0x0004);
    RecalcPlayerStats();
    EXPECT_EQ(g_attack, 19);
    EXPECT_EQ(g_defence, 42);
}

TEST_F(PlayerTest, SlotsNamingEmptyOrMissingBagSlotsAreCleared) {
    Character(0, 1, 10, 10, 10, 10);
    g_itemDefs[ItemDefIndex(0x0003)].maxAttack = 7;
    Wear(kWeaponSlot, 4, 0x0003);
    g_inventory[1] = 6;      // bag slot 6 holds nothing
    g_inventory[2] = 90;     // past the bag
    g_inventory[4] = 60000;  // far past it
    // A real sword code just past the bag: if slot 2 were followed to entry 90 unchecked, it would
    // add another 7 to the attack.
    g_inventory[kBagBase + 90] = 0x0003;
    // The fraction is dropped after each step, 6.72 to 6 and then 7.2 to 7. Dropping it only at
    // the end would turn 8.06 + 7 into 15 instead of 14.
    RecalcPlayerStats();
    EXPECT_EQ(g_inventory[kWeaponSlot], 4);
    EXPECT_EQ(g_inventory[1], 0);
    EXPECT_EQ(g_inventory[2], 0);
    EXPECT_EQ(g_inventory[4], 0);
    // 11.2 / 100 x 60 = 6, x 1.2 for the sword = 7, + 7.
    EXPECT_EQ(g_attack, 14);
}

// Definitions end with kind 39, so these codes must not be used to index g_itemDefs. Attack and
// defence stay at the bare values of faction 2, 40 and 50.
TEST_F(PlayerTest, CodesWithoutADefinitionAddNothing) {
    Character(2, 0, 100, 100, 100, 100);
    Wear(0, 1, 0x0128);  // kind 40
    Wear(1, 2, 0xFFFF);  // kind 255
    RecalcPlayerStats();
    EXPECT_EQ(g_attack, 40);
    EXPECT_EQ(g_defence, 50);
    EXPECT_EQ(g_inventory[0], 1);  // still worn: the code is not empty
    EXPECT_EQ(g_inventory[1], 2);
}

TEST_F(PlayerTest, UnknownFactionKeepsTheMaxima) {
    // Factions 0 to 3 have growth and factors. For faction 4 the attributes stay at their base
    // even at level 10, the maxima are not written, and attack comes from the sword alone.
    Character(4, 10, 100, 100, 100, 100);
    g_maxHp = 123;
    g_maxMp = 45;
    g_maxStamina = 67;
    g_itemDefs[ItemDefIndex(0x0003)].maxAttack = 7;
    Wear(kWeaponSlot, 1, 0x0003);
    RecalcPlayerStats();
    EXPECT_FLOAT_EQ(g_attributes[0], 100);
    EXPECT_EQ(g_maxHp, 123);
    EXPECT_EQ(g_maxMp, 45);
    EXPECT_EQ(g_maxStamina, 67);
    EXPECT_EQ(g_attack, 7);
    EXPECT_EQ(g_defence, 0);
}

}  // namespace
