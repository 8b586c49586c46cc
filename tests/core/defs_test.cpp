/*
 * Checks how binary item, spell and monster files become the tables the game looks things up in.
 * The tests build a file image byte by byte, write it to a temporary folder, read it and compare
 * single fields. Items and spells take two steps: the Read call fills a raw table, and only the
 * Convert call carries it into the definitions. Monster types are usable straight after reading.
 * All these tables are global, so the fixture clears them around each test. The last test loads a
 * real data folder instead of built images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/tables.h"
#include "tests/support/support.h"

namespace {

// Stores the low byte first, as the files do. Signed fields are given by their bit pattern, so
// 0xFFFE stands for -2.
void Put16(std::vector<u8>& f, size_t at, unsigned v) {
    f[at] = static_cast<u8>(v);
    f[at + 1] = static_cast<u8>(v >> 8);
}

class DefinitionFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::TempDir();
        // Both stages are cleared, before and after the test: leftover raw records would come back
        // with the next conversion, and leftover definitions would hide a field that was never
        // filled.
        ResetRecordTables();
        ClearRawTables();
    }
    void TearDown() override {
        ResetRecordTables();
        ClearRawTables();
    }
    // Returns the full path so that the call can stand directly inside a Read call; a failed write
    // is reported but does not stop the test.
    std::string Write(const char* name, const std::vector<u8>& bytes) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
        return path;
    }
    std::string dir_;
};

// Every field of item record 770 gets its own value, so a field read from
// the wrong offset or with the wrong width shows.
TEST_F(DefinitionFilesTest, ItemRecordFieldsComeFromTheirOffsets) {
    std::vector<u8> f(kRawItemTableSize, 0);
    const size_t at = 770 * kItemRecordSize;
    // With records of 172 bytes, record 770 starts at 770 * 172 = 132440. A changed record size is
    // caught here, before the field checks give confusing results.
    ASSERT_EQ(at, 132440u);
    u8* r = f.data() + at;
    // The name fills its field with no terminator in the file, so the converted name needs room
    // for one more byte.
    std::memcpy(r, "ABCDEFGHIJKLMNOPQRST", 20);  // all 20 bytes used
    // 0xEE marks bytes that belong to no checked field; a value made of 0xEE in a result points to
    // a wrong offset.
    std::memset(r + 20, 0xEE, 8);                // unused bytes
    r[28] = 0x78, r[29] = 0x56, r[30] = 0x34, r[31] = 0x12;
    Put16(f, at + 32, 0xFFFE);  // -2
    Put16(f, at + 34, 300);
    Put16(f, at + 36, 0xEEEE);
    Put16(f, at + 38, 301);
    Put16(f, at + 40, 302);
    Put16(f, at + 42, 303);
    Put16(f, at + 44, 304);
    Put16(f, at + 46, 305);
    r[48] = 0xEE;
    // Seven single-byte fields at 49 to 55 receive 11 to 17, from range through to the level
    // requirement.
    for (int i = 0; i < 7; ++i) r[49 + i] = static_cast<u8>(11 + i);
    std::memset(r + 56, 0xEE, 33);
    r[89] = 40;
    Put16(f, at + 92, 500);
    Put16(f, at + 96, 501);
    Put16(f, at + 114, 57);
    // The first description takes all 21 bytes from 116 to 136 and the second starts right behind
    // it at 137, so a missing terminator would run the two together.
    std::memcpy(r + 116, "abcdefghijklmnopqrstu", 21);
    std::memcpy(r + 137, "second", 6);
    Put16(f, at + 158, 3);
    Put16(f, at + 160, 44);
    r[162] = 6;
    Put16(f, at + 168, 777);

    EXPECT_EQ(ReadItemFile(Write("Item.Iif", f)), 1);
    ConvertItemRecords();
    // An item code keeps the kind in its low byte and the number within the kind in its high byte,
    // the reverse of the table order: 0x0203 is kind 3, number 2, hence 3 * 256 + 2 = 770.
    const ItemDef& d = ItemDefFor(0x0203);
    EXPECT_EQ(&d, &g_itemDefs[770]);
    EXPECT_EQ(std::string(d.name), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(d.price, 0x12345678u);
    EXPECT_EQ(d.minAttack, -2);
    EXPECT_EQ(d.maxAttack, 300);
    EXPECT_EQ(d.defence, 301);
    EXPECT_EQ(d.strengthBonus, 302);
    EXPECT_EQ(d.constitutionBonus, 303);
    EXPECT_EQ(d.dexterityBonus, 304);
    EXPECT_EQ(d.intelligenceBonus, 305);
    EXPECT_EQ(d.range, 11);
    EXPECT_EQ(d.strengthReq, 12);
    EXPECT_EQ(d.magicPowerReq, 13);
    EXPECT_EQ(d.constitutionReq, 14);
    EXPECT_EQ(d.dexterityReq, 15);
    EXPECT_EQ(d.intelligenceReq, 16);
    EXPECT_EQ(d.levelReq, 17);
    EXPECT_EQ(d.maxCharges, 40);
    EXPECT_EQ(d.hpRecovery, 500);
    EXPECT_EQ(d.mpRecovery, 501);
    EXPECT_EQ(d.builtInSpell, 57);
    EXPECT_EQ(std::string(d.description1), "abcdefghijklmnopqrstu");
    EXPECT_EQ(std::string(d.description2), "second");
    EXPECT_EQ(d.iconAnimation, 3);
    EXPECT_EQ(d.iconFrame, 44);
    EXPECT_EQ(d.spellGrade, 6);
    EXPECT_EQ(d.repairCost, 777);
    // The neighbours are untouched.
    EXPECT_EQ(g_itemDefs[769].price, 0u);
    EXPECT_EQ(g_itemDefs[771].name[0], 0);
}

TEST_F(DefinitionFilesTest, SpellRecordSwapsGradeAndMagicPower) {
    std::vector<u8> f(kRawSpellTableSize, 0);
    const size_t at = 57 * kSpellRecordSize;  // school 1, number 7
    u8* r = f.data() + at;
    std::memcpy(r, "fireball............", 20);
    r[20] = 0xEE;
    // Byte 21 is the grade and byte 22 the magic power; the different values 5 and 9 show if the
    // two are exchanged.
    r[21] = 5;
    r[22] = 9;
    // Four minimums come first and then four maximums, in the order fire, water, wind, spirit:
    // fire runs from 30 to 34, water from 31 to 35.
    for (int i = 0; i < 8; ++i) r[23 + i] = static_cast<u8>(30 + i);
    std::memset(r + 31, 0xEE, 5);
    r[36] = 2;
    r[37] = 1;
    std::memset(r + 38, 0xEE, 8);
    Put16(f, at + 46, 0x0102);
    // 0x0102 has two different bytes, so a swapped byte order or a one-byte read would show.
    r[50] = 255;
    std::memcpy(r + 54, "line one", 8);
    // All 21 bytes are used here, up to the filler at 96, so the converted text needs its own
    // terminator.
    std::memcpy(r + 75, "123456789012345678901", 21);
    std::memset(r + 96, 0xEE, 4);
    Put16(f, at + 100, 0x0304);

    EXPECT_EQ(ReadSpellFile(Write("Magic.Mgf", f)), 1);
    ConvertSpellRecords();
    const SpellDef& s = SpellDefFor(57);
    EXPECT_EQ(std::string(s.name), "fireball............");
    EXPECT_EQ(s.readGrade, 5);
    EXPECT_EQ(s.readMagicPower, 9);
    const u8 elements[8] = {s.fireMin, s.waterMin, s.windMin, s.spiritMin,
                            s.fireMax, s.waterMax, s.windMax, s.spiritMax};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(elements[i], 30 + i) << i;
    EXPECT_EQ(s.targetPattern, 2);
    EXPECT_EQ(s.castStyle, 1);
    EXPECT_EQ(s.mpCost, 0x0102);
    EXPECT_EQ(s.readClass, 255);
    EXPECT_EQ(std::string(s.description1), "line one");
    EXPECT_EQ(std::string(s.description2), "123456789012345678901");
    EXPECT_EQ(s.gradeGrowth, 0x0304);
    EXPECT_EQ(g_spellDefs[56].mpCost, 0);
}

TEST_F(DefinitionFilesTest, KindsFromThirtyOnStayEmpty) {
    // A file longer than 30 kinds: what lies beyond is not read.
    std::vector<u8> f(kRawItemTableSize + 40 * kItemRecordSize, 0x41);
    ReadItemFile(Write("Item.Iif", f));
    ConvertItemRecords();
    // Index 29 * 256 + 255 = 7679 is the last record read from the file. The definitions table has
    // room for further kinds, which must stay zero although the file goes on.
    EXPECT_EQ(g_itemDefs[29 * 256 + 255].name[0], 0x41);
    for (int i = 30 * 256; i < kItemDefCount; ++i) {
        ASSERT_EQ(g_itemDefs[i].name[0], 0) << i;
        ASSERT_EQ(g_itemDefs[i].price, 0u) << i;
    }
}

TEST_F(DefinitionFilesTest, ShortAndMissingFilesLoadWhatTheyHold) {
    // Item file ending in the middle of record 1: record 0 whole, record 1's
    // first 32 bytes, the rest zero.
    std::vector<u8> f(kItemRecordSize + 32, 0x01);
    // The file has 172 + 32 = 204 bytes. A file that ends early still counts as read.
    EXPECT_EQ(ReadItemFile(Write("Item.Iif", f)), 1);
    ConvertItemRecords();
    // Bytes 168 and 169 of record 0, each 0x01, near the end of the whole record.
    EXPECT_EQ(g_itemDefs[0].repairCost, 0x0101);
    EXPECT_EQ(g_itemDefs[1].price, 0x01010101u);  // bytes 28..31
    EXPECT_EQ(g_itemDefs[1].minAttack, 0);        // bytes 32..33 missing
    EXPECT_EQ(g_itemDefs[2].price, 0u);

    // A file read earlier does not survive a missing one.
    EXPECT_EQ(ReadItemFile(dir_ + "/none.Iif"), 0);
    ConvertItemRecords();
    EXPECT_EQ(g_itemDefs[0].repairCost, 0);
    EXPECT_EQ(g_itemDefs[1].price, 0u);

    EXPECT_EQ(ReadSpellFile(dir_ + "/none.Mgf"), 0);
    EXPECT_EQ(ReadMonsterFile(dir_ + "/none.mif"), 0);
    for (const MonsterType& t : g_monsterTypes) {
        EXPECT_EQ(t.attackInterval, 0);
        EXPECT_EQ(t.walkInterval, 0);
    }
    std::vector<u8> empty;
    // The result tells whether the file could be opened, not whether it held anything, so an empty
    // file gives 1.
    EXPECT_EQ(ReadSpellFile(Write("Magic.Mgf", empty)), 1);
}

TEST_F(DefinitionFilesTest, MonsterTypesAreOneBasedWithTwoIntervals) {
    std::vector<u8> f(kMonsterFileSize, 0);
    Put16(f, 40, 120);                             // type 1 attack
    Put16(f, 48, 200);                             // type 1 walk
    // Type numbers start at 1, so type 50 is the record at index 49. The interval is a signed
    // 16-bit value, which makes 0xFFFF read as -1.
    Put16(f, 49 * kMonsterTypeSize + 40, 0xFFFF);  // type 50 attack: -1
    Put16(f, 49 * kMonsterTypeSize + 48, 90);
    EXPECT_EQ(ReadMonsterFile(Write("Monster.mif", f)), 1);
    ASSERT_NE(FindMonsterType(1), nullptr);
    EXPECT_EQ(FindMonsterType(1)->attackInterval, 120);
    EXPECT_EQ(FindMonsterType(1)->walkInterval, 200);
    ASSERT_NE(FindMonsterType(50), nullptr);
    EXPECT_EQ(FindMonsterType(50)->attackInterval, -1);
    EXPECT_EQ(FindMonsterType(50)->walkInterval, 90);
    // Covers both neighbours of the valid range 1 to 50 and the ends of a signed byte; each must
    // give a null pointer rather than a record outside the table.
    for (int bad : {0, -1, 51, 127, -128}) EXPECT_EQ(FindMonsterType(bad), nullptr) << bad;
}

TEST_F(DefinitionFilesTest, DatakitDefinitionsLoadFromTheInstallFolder) {
    // The settings have to point to the data folder before LoadGameTables runs, as it takes its
    // files from there.
    testsupport::UseSettingsOf(testsupport::DatakitFolder());
    LoadGameTables();

    // Gold is definition 0, all zeros.
    EXPECT_EQ(g_itemDefs[0].name[0], 0);
    EXPECT_EQ(g_itemDefs[0].maxAttack, 0);
    // "단검" in Wansung.
    EXPECT_EQ(std::string(ItemDefFor(0x0003).name), "\xB4\xDC\xB0\xCB");
    const ItemDef& sword = ItemDefFor(0x0003);
    EXPECT_LT(sword.minAttack, sword.maxAttack);
    EXPECT_EQ(ItemDefFor(0x0001).hpRecovery > 0, true);
    EXPECT_EQ(ItemDefFor(0x0002).mpRecovery > 0, true);
    EXPECT_GT(ItemDefFor(0x0004).range, 0);
    const ItemDef& staff = ItemDefFor(0x0006);
    // Stops the test on an invalid spell number, because the next line uses it to look up a spell.
    ASSERT_TRUE(SpellIdValid(staff.builtInSpell));
    EXPECT_NE(SpellDefFor(staff.builtInSpell).name[0], 0);
    EXPECT_GT(staff.maxCharges, 0);
    EXPECT_GT(ItemDefFor(0x000D).maxCharges, 0);
    EXPECT_NE(ItemDefFor(0x010E).name[0], 0);  // spell book of spell 1
    EXPECT_NE(ItemDefFor(0x000F).name[0], 0);
    EXPECT_EQ(ItemDefFor(0x0203).levelReq, 255);

    // Looks only at the first spell of each school, at index school * kSpellsPerSchool.
    for (int school = 0; school < kSpellSchools; ++school) {
        const SpellDef& s = g_spellDefs[school * kSpellsPerSchool];
        EXPECT_NE(s.name[0], 0) << school;
        EXPECT_GT(s.mpCost, 0) << school;
        EXPECT_NE(s.description1[0], 0) << school;
    }
    // Counts from 1 to kMonsterTypeCount inclusive, as type 0 has no record and would give a null
    // pointer here.
    for (int t = 1; t <= kMonsterTypeCount; ++t) {
        EXPECT_GT(FindMonsterType(t)->attackInterval, 0) << t;
        EXPECT_GT(FindMonsterType(t)->walkInterval, 0) << t;
    }
}

}  // namespace
