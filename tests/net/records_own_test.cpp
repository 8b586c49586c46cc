// Records of the own character's figures, bag, equipment and spells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "platform/sound.h"
#include "sound/sound_table.h"
#include "tests/net/record_scene.h"

using namespace scene;

namespace {

// Applies records about the own character and checks the figures, messages and sounds that result.
// Equipment, bag codes, bag charges and spell levels all live in the one array g_inventory, each
// group at its own base. An equipment entry holds a bag slot number, not an item code, so the item
// is found through the bag. In an item code the low byte is the kind and the high byte the number
// within it. Several records also derive the combat figures again, so a test must set up whatever
// those depend on before Apply.
class Own : public RecordTest {};

// Returns a reference, so tests use it both to plant an item code and to read one back. Valid
// slots are 0 to 89.
u16& Bag(int slot) {
    return g_inventory[kBagBase + slot];
}
// Runs parallel to Bag: the same slot number gives the charges of the item held there.
u16& Charges(int slot) {
    return g_inventory[kBagChargeBase + slot];
}

TEST_F(Own, VitalsAndFigures) {
    // Set before Apply, because the derived figures are worked out while the record is being
    // applied.
    g_myFaction = 3;
    Apply(Body({Rec("own_vitals", {{"hp", -5}, {"mp", 300}, {"stamina", 65535}}),
                Rec("own_figures", {{"gold", 123456},
                                    {"level", 1},
                                    {"exp", 99},
                                    {"magic_power", 4},
                                    {"stat_points", 6},
                                    {"strength", 10},
                                    {"dexterity", 10},
                                    {"constitution", 10},
                                    {"intelligence", 10}})}));
    // Health is signed and a negative value is kept as it came, while a stamina of 65535 must not
    // turn negative.
    EXPECT_EQ(g_hp, -5);
    EXPECT_EQ(g_mp, 300);
    EXPECT_EQ(g_stamina, 65535);
    EXPECT_EQ(g_gold, 123456);
    EXPECT_EQ(g_level, 1);
    EXPECT_EQ(g_exp, 99);
    EXPECT_EQ(g_magicPower, 4);
    EXPECT_EQ(g_statPoints, 6);
    EXPECT_EQ(g_baseStats[2], 10);
    // The figures are derived again.
    EXPECT_EQ(g_attack, 9);
    EXPECT_EQ(g_maxHp, 31);
    EXPECT_EQ(g_nextExp, 85);
}

TEST_F(Own, FiguresWithALevelPastTheTableAreApplied) {
    // The experience table ends at level 199; a level past it is kept with
    // every other field, and the threshold stops at the table's last entry.
    for (int level : {199, 200, 65535}) {
        SetUp();
        g_myFaction = 3;
        Apply(Rec("own_figures", {{"gold", 5},
                                  {"level", level},
                                  {"exp", 77},
                                  {"magic_power", 2},
                                  {"stat_points", 3},
                                  {"strength", 10},
                                  {"dexterity", 11},
                                  {"constitution", 12},
                                  {"intelligence", 13}}));
        EXPECT_EQ(g_gold, 5) << level;
        EXPECT_EQ(g_level, level) << level;
        EXPECT_EQ(g_exp, 77) << level;
        EXPECT_EQ(g_magicPower, 2) << level;
        EXPECT_EQ(g_statPoints, 3) << level;
        // The four stats have different values here, so a mix-up would show: strength is at index
        // 0 and intelligence at index 3.
        EXPECT_EQ(g_baseStats[0], 10) << level;
        EXPECT_EQ(g_baseStats[3], 13) << level;
        EXPECT_EQ(g_nextExp, g_levelTable[199]) << level;
        EXPECT_GT(g_maxHp, 0) << level;  // the figures derived again
    }
}

// A pick-up does two separate things. The gold or item is credited only to the own character,
// while the command and the look are written for whichever character the record names.
TEST_F(Own, PickingUpGoldOrAnItem) {
    struct Case {
        int index;
        int code, value;
        int x2;
        i32 gold;
        u16 bag, charges;
        u8 pending;
    };
    // Starting from 1000 gold, the first case gives 1500 although the character gets no pick-up
    // command, as x1 and x2 are both 10. In the third, 0x0203 is an item of kind 3, and the value
    // 0x0305 leaves 5 charges.
    const Case cases[] = {
        {1, 0x0000, 500, 10, 1500, 0, 0, 255},         // own gold, cells equal: no pick-up
        {1, 0x0100, 7, 11, 1007, 0, 0, 77},            // kind 0 is gold whatever its number
        {1, 0x0203, 0x0305, 11, 1000, 0x0203, 5, 77},  // charges: the low byte
        {7, 0x0203, 5, 11, 1000, 0, 0, 77},            // another character: only the command
    };
    for (const Case& c : cases) {
        SetUp();
        g_gold = 1000;
        // Starts at 0 so that the change to 255, which comes only together with the pending
        // command 77, can be seen.
        g_characters[c.index].state = 0;
        Apply(Rec("picks_up", {{"index", c.index},
                               {"slot", 9},
                               {"code", c.code},
                               {"value", c.value},
                               {"x1", 10},
                               {"y1", 10},
                               {"x2", c.x2},
                               {"y2", 10},
                               {"class", 2},
                               {"weapon", 1}}));
        const CharInfo& ch = g_characters[c.index];
        EXPECT_EQ(g_gold, c.gold) << c.code;
        EXPECT_EQ(Bag(9), c.bag) << c.code;
        EXPECT_EQ(Charges(9), c.charges) << c.code;
        EXPECT_EQ(ch.pending, c.pending) << c.code;
        EXPECT_EQ(ch.state, c.pending == 77 ? 255 : 0) << c.code;
        // The cells and the look are stored even in the first case, where no command is started.
        EXPECT_EQ(ch.cmdX, 10);
        EXPECT_EQ(ch.cmdTargetX, c.x2);
        EXPECT_EQ(ch.classId, 2);
        EXPECT_EQ(ch.active, 1);
    }
}

TEST_F(Own, GoldStaysWithinItsRange) {
    // Only 647 below the largest 32-bit value, so adding 60000 would overflow; the sum must stop
    // at the limit instead of turning negative. The record gives no code, which counts as kind 0,
    // gold.
    g_gold = 2147483000;
    Apply(Rec("picks_up", {{"index", 1}, {"value", 60000}, {"x1", 1}, {"y1", 1}}));
    EXPECT_EQ(g_gold, 2147483647);
}

TEST_F(Own, BagSlotSetEmptiedAndCharges) {
    Apply(Body({Rec("bag_set", {{"slot", 6}, {"code", "0x0102"}, {"value", "0x0305"}}),
                Rec("bag_charges", {{"charges", 9}, {"slot", 7}}),
                Rec("bag_charges", {{"zero", 1}, {"charges", 9}, {"slot", 8}})}));
    EXPECT_EQ(Bag(6), 0x0102);
    // Of the value 0x0305 only the low byte is stored as charges.
    EXPECT_EQ(Charges(6), 5);
    EXPECT_EQ(Charges(7), 9);
    EXPECT_EQ(Charges(8), 0);  // byte 1 not 0: nothing changes

    // The charges have to go with the code, or they would outlive the item in that slot.
    Apply(Rec("bag_emptied", {{"slot", 6}}));
    EXPECT_EQ(Bag(6), 0);
    EXPECT_EQ(Charges(6), 0);
}

TEST_F(Own, EmptyingABagSlotRebindsTheQuickSlotsOfQuickSlotKinds) {
    struct Case {
        u16 code;
        bool rebinds;
    };
    // The kind in the low byte decides: 1, 2, 0x0D and 0x0F rebind, 3 and 4 do not.
    const Case cases[] = {{0x0101, true}, {0x0302, true},  {0x010D, true},
                          {0x010F, true}, {0x0104, false}, {0x0103, false}};
    for (const Case& c : cases) {
        SetUp();
        Bag(6) = c.code;
        Bag(20) = c.code;  // the next stack of the same item
        // A quick slot stores a bag slot number. When slot 6 is emptied it must move on to slot
        // 20, which holds the same code, and its count drops from 2 to 1.
        g_quickSlots[0] = 6;
        g_quickSlotCounts[0] = 2;
        Apply(Rec("bag_emptied", {{"slot", 6}}));
        if (c.rebinds) {
            EXPECT_EQ(g_quickSlots[0], 20) << c.code;
            EXPECT_EQ(g_quickSlotCounts[0], 1) << c.code;
        } else {
            // For the other kinds the quick slot is left alone and still names slot 6, now empty.
            EXPECT_EQ(g_quickSlots[0], 6) << c.code;
            EXPECT_EQ(g_quickSlotCounts[0], 2) << c.code;
        }
    }
}

// The attack is reached in steps: place 3 holds slot 4, slot 4 holds 0x0103, and the definition of
// that item has a maximum attack of 25.
TEST_F(Own, EquipmentSlot) {
    g_myFaction = 0;
    Bag(4) = 0x0103;
    g_itemDefs[ItemDefIndex(0x0103)].maxAttack = 25;
    Apply(Rec("own_equip", {{"place", 3}, {"slot", 4}}));
    EXPECT_EQ(g_inventory[3], 4);
    EXPECT_EQ(g_attack, 25);
}

TEST_F(Own, EquippingPlaysTheEquipSoundOnce) {
    SoundInit();
    // Drops whatever SoundInit logged, so that the log compared below holds only the record's own
    // sound.
    plat::SoundClearLog();
    Apply(Rec("own_equip", {{"place", 1}, {"slot", 4}}));
    EXPECT_EQ(plat::SoundLog(),
              (std::vector<std::string>{"sound play 84 " + std::to_string(g_sound->masterVolume)}));
    plat::SoundClearLog();
    Apply(Rec("own_equip", {{"place", 8}, {"slot", 4}}));  // skipped: no sound
    EXPECT_TRUE(plat::SoundLog().empty());
    SoundShutdown();
}

TEST_F(Own, SpellLevelsSpendSpellPoints) {
    g_spellPoints = 2;
    Apply(Rec("spell_level", {{"spell", 3}, {"level", 1}}));
    EXPECT_EQ(g_inventory[kSpellLevelBase + 3], 1);
    EXPECT_EQ(g_spellPoints, 1);
    Apply(Rec("spell_level", {{"spell", 3}, {"level", 1}}));  // unchanged level
    EXPECT_EQ(g_spellPoints, 1);
    // The price is one point per change, not per level: going from 0 to 4 takes the single point
    // left.
    Apply(Rec("spell_level", {{"spell", 199}, {"level", 4}}));
    EXPECT_EQ(g_inventory[kSpellLevelBase + 199], 4);
    EXPECT_EQ(g_spellPoints, 0);
    Apply(Rec("spell_level", {{"spell", 4}, {"level", 1}}));
    EXPECT_EQ(g_spellPoints, 0);  // never below 0
}

TEST_F(Own, AdvancementCodes) {
    struct Case {
        int code;
        std::u8string text;
        int skill;  // index into the weapon skills, -1 none
    };
    // Codes 1 to 3 raise skill code - 1, but the last two are crossed: 4 raises skill 4 and 5
    // raises skill 3.
    const Case cases[] = {
        {0, u8"승급이 되었습니다.", -1},       {1, u8"검의 숙련도가 올랐습니다.", 0},
        {2, u8"활의 숙련도가 올랐습니다.", 1}, {3, u8"도끼의 숙련도가 올랐습니다.", 2},
        {4, u8"봉의 숙련도가 올랐습니다.", 4}, {5, u8"창의 숙련도가 올랐습니다.", 3},
        {6, u8"법력이 올랐습니다.", -1},
    };
    for (const Case& c : cases) {
        SetUp();
        g_magicPower = 3;
        Apply(Rec("advancement", {{"index", 1}, {"code", c.code}, {"value", "0x0128"}}));
        EXPECT_EQ(std::string(g_systemMessage.text), Wansung(c.text)) << c.code;
        EXPECT_EQ(g_systemMessage.shown, 1);
        EXPECT_EQ(g_systemMessage.time, g_clock.now);
        // A skill takes only the low byte of 0x0128, which is 0x28, and the other four must stay
        // 0.
        for (int s = 0; s < 5; ++s) EXPECT_EQ(g_weaponSkills[s], s == c.skill ? 0x28 : 0) << c.code;
        EXPECT_EQ(g_magicPower, c.code == 6 ? 4 : 3);
        // Code 6 stores the full value, 0x0128 or 296, as the spell points, and adds one to the
        // magic power instead of setting it.
        EXPECT_EQ(g_spellPoints, c.code == 6 ? 0x0128 : 0);
    }
}

TEST_F(Own, AnAdvancementCodeAbove6ShowsThePreviousMessageAgain) {
    std::strcpy(g_systemMessage.text, "old");
    // Differs from the clock, so the check shows that the time is renewed even though the text is
    // not.
    g_systemMessage.time = 5;
    Apply(Rec("advancement", {{"index", 1}, {"code", 7}, {"value", 3}}));
    EXPECT_STREQ(g_systemMessage.text, "old");
    EXPECT_EQ(g_systemMessage.shown, 1);
    EXPECT_EQ(g_systemMessage.time, g_clock.now);
}

TEST_F(Own, EveryAdvancementCodeSpawnsItsOneShotAnimation) {
    // Own or not, with a text or without: the animation numbered by the code
    // plays at the character's cell.
    struct Case {
        int index;
        int code;
    };
    const Case cases[] = {{1, 0}, {1, 6}, {1, 7}, {1, 255}, {7, 3}, {7, 200}};
    for (const Case& c : cases) {
        SetUp();
        g_characters[c.index].tileX = 12;
        g_characters[c.index].tileY = 34;
        Apply(Rec("advancement", {{"index", c.index}, {"code", c.code}, {"value", 1}}));
        int found = 0;
        // The whole table is searched because the test does not assume which entry is taken;
        // counting also catches a second animation.
        for (const EffectInfo& e : g_effects) {
            if (e.inUse != 1) continue;
            ++found;
            EXPECT_EQ(e.kind, 200) << c.code;
            EXPECT_EQ(e.anim, c.code) << c.code;
            EXPECT_EQ(e.x, 12) << c.code;
            EXPECT_EQ(e.y, 34) << c.code;
        }
        EXPECT_EQ(found, 1) << c.index << " " << c.code;
    }
}

TEST_F(Own, AnotherCharactersAdvancementShowsNoMessage) {
    // For the own character this record would set weapon skill 0 to 9.
    Apply(Rec("advancement", {{"index", 7}, {"code", 1}, {"value", 9}}));
    EXPECT_EQ(g_systemMessage.shown, 0);
    EXPECT_EQ(g_weaponSkills[0], 0);
}

TEST_F(Own, ARecordWithABadValueIsSkippedWhole) {
    struct Case {
        const char* record;
        const char* field;
        int bad;
    };
    // Many of these values are the first ones refused: bag slot 90 after 89, column 64 on a map 64
    // wide, spell 200 after 199. The codes 0x0128 and 0x0A28 both have kind 40, one past the last,
    // whatever their number.
    const Case cases[] = {
        {"own_equip", "place", 8},     {"own_equip", "slot", 90},
        {"picks_up", "slot", 90},      {"picks_up", "code", 0x0128},
        {"picks_up", "index", 2000},   {"picks_up", "x2", 64},
        {"picks_up", "class", 4},      {"bag_set", "slot", 90},
        {"bag_set", "code", 0x0A28},   {"bag_emptied", "slot", 255},
        {"bag_charges", "slot", 90},   {"spell_level", "spell", 200},
        {"spell_level", "spell", 255}, {"advancement", "index", 2000},
    };
    for (const Case& c : cases) {
        SetUp();
        const StateSnapshot before;
        // These shared values are valid for every kind listed, so the field placed last is the
        // only reason for refusal.
        Apply(RecSome(c.record, {{"index", 1},
                                 {"slot", 5},
                                 {"place", 1},
                                 {"code", 1},
                                 {"value", 3},
                                 {"x1", 1},
                                 {"y1", 1},
                                 {"x2", 2},
                                 {"y2", 1},
                                 {"spell", 1},
                                 {"level", 1},
                                 {c.field, c.bad}}));
        EXPECT_TRUE(StateSnapshot() == before) << c.record << "." << c.field << "=" << c.bad;
    }
}

}  // namespace
