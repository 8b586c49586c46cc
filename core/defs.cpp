/*
 * Loads the definition files into zeroed byte images and picks fields out of them at fixed
 * offsets. LoadGameTables sets the order: the raw spell and item tables have to be filled before
 * the convert functions run, because those take their input from the tables alone. A file that
 * cannot be opened does not stop the load; its records are then converted from zeros. Monster
 * records have no shared raw table and are decoded as soon as they are read.
 */
#include "core/defs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/install_settings.h"
#include "core/tables.h"
#include "platform/files.h"

MonsterType g_monsterTypes[kMonsterTypeCount];
u8 g_rawItemTable[kRawItemTableSize];
u8 g_rawSpellTable[kRawSpellTableSize];

namespace {

// Joins single bytes, so neither the table's alignment nor the host's byte order matters: 0x34
// 0x12 gives 0x1234.
u16 U16At(const u8* p, int at) {
    return static_cast<u16>(p[at] | p[at + 1] << 8);
}
// The same two bytes taken as signed, so 0xFFFF reads as -1.
i16 I16At(const u8* p, int at) {
    return static_cast<i16>(U16At(p, at));
}
// The high half is made unsigned before the shift; as an int, a half of 0x8000 or more would run
// into the sign bit.
u32 U32At(const u8* p, int at) {
    return U16At(p, at) | static_cast<u32>(U16At(p, at + 2)) << 16;
}

// Copies a fixed-size text field; the byte after it stays the terminator.
template <size_t N>
void TextAt(char (&to)[N], const u8* p, int at) {
    static_assert(N >= 2);
    // The width read from the record is the destination field's size less one, so resizing a field
    // in the definition structs also changes how many file bytes it takes.
    std::memcpy(to, p + at, N - 1);
    to[N - 1] = 0;
}

// Reads up to `size` bytes of the file into `to`, which is zeroed first. A
// missing or short file is said on stderr; what it lacks reads as zeros.
int ReadInto(std::string_view path, u8* to, size_t size) {
    std::memset(to, 0, size);
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
        ReportFileFault(path, "cannot be opened");
        return 0;
    }
    size_t got = 0;
    // A read may give fewer bytes than asked for, so it is repeated until one gives none, which
    // covers both end of file and a read error.
    while (got < size) {
        size_t n = std::fread(to + got, 1, size - got, f);
        if (n == 0) break;
        got += n;
    }
    std::fclose(f);
    if (got < size)
        ReportFileFault(path, "holds " + std::to_string(got) + " bytes, fewer than the " +
                                  std::to_string(size) + " it should");
    return 1;
}

}  // namespace

const MonsterType* FindMonsterType(int type) {
    if (type < 1 || type > kMonsterTypeCount) return nullptr;
    return &g_monsterTypes[type - 1];
}

void ClearRawTables() {
    std::memset(g_rawItemTable, 0, sizeof g_rawItemTable);
    std::memset(g_rawSpellTable, 0, sizeof g_rawSpellTable);
}

int ReadSpellFile(std::string_view path) {
    return ReadInto(path, g_rawSpellTable, sizeof g_rawSpellTable);
}

int ReadItemFile(std::string_view path) {
    return ReadInto(path, g_rawItemTable, sizeof g_rawItemTable);
}

int ReadMonsterFile(std::string_view path) {
    // Static storage keeps the image off the stack but is shared by all calls, so two threads must
    // not run this at once.
    static u8 image[kMonsterFileSize];
    int opened = ReadInto(path, image, sizeof image);
    // Runs even when the open failed: types the file does not reach get 0 for both intervals, not
    // their earlier values.
    for (int t = 0; t < kMonsterTypeCount; ++t) {
        const u8* r = image + t * kMonsterTypeSize;
        g_monsterTypes[t].attackInterval = I16At(r, 40);
        g_monsterTypes[t].walkInterval = I16At(r, 48);
    }
    return opened;
}

void ConvertSpellRecords() {
    for (int id = 0; id < kSpellDefCount; ++id) {
        const u8* r = g_rawSpellTable + id * kSpellRecordSize;
        SpellDef& d = g_spellDefs[id];
        TextAt(d.name, r, 0);
        // The file holds the grade before the magic power.
        d.readGrade = r[21];
        d.readMagicPower = r[22];
        d.fireMin = r[23];
        d.waterMin = r[24];
        d.windMin = r[25];
        d.spiritMin = r[26];
        d.fireMax = r[27];
        d.waterMax = r[28];
        d.windMax = r[29];
        d.spiritMax = r[30];
        d.targetPattern = r[36];
        d.castStyle = r[37];
        d.mpCost = U16At(r, 46);
        d.readClass = r[50];
        TextAt(d.description1, r, 54);
        TextAt(d.description2, r, 75);
        d.gradeGrowth = U16At(r, 100);
    }
}

void ConvertItemRecords() {
    // The index is kind * 256 + entry: 300 is kind 1, entry 44, and its record starts at byte 300
    // * 172 = 51,600.
    for (int i = 0; i < kItemKindsInFile * 256; ++i) {
        const u8* r = g_rawItemTable + i * kItemRecordSize;
        ItemDef& d = g_itemDefs[i];
        TextAt(d.name, r, 0);
        d.price = U32At(r, 28);
        d.minAttack = I16At(r, 32);
        d.maxAttack = I16At(r, 34);
        d.defence = I16At(r, 38);
        d.strengthBonus = I16At(r, 40);
        d.constitutionBonus = I16At(r, 42);
        d.dexterityBonus = I16At(r, 44);
        d.intelligenceBonus = I16At(r, 46);
        d.range = r[49];
        d.strengthReq = r[50];
        d.magicPowerReq = r[51];
        d.constitutionReq = r[52];
        d.dexterityReq = r[53];
        d.intelligenceReq = r[54];
        d.levelReq = r[55];
        d.maxCharges = r[89];
        d.hpRecovery = U16At(r, 92);
        d.mpRecovery = U16At(r, 96);
        d.builtInSpell = U16At(r, 114);
        TextAt(d.description1, r, 116);
        TextAt(d.description2, r, 137);
        d.iconAnimation = U16At(r, 158);
        d.iconFrame = U16At(r, 160);
        d.spellGrade = r[162];
        d.repairCost = U16At(r, 168);
    }
}

void LoadGameTables() {
    ClearRawTables();
    ReadSpellFile(InstallFile("\\Magic.Mgf"));
    ReadItemFile(InstallFile("\\Item.Iif"));
    ReadMonsterFile(InstallFile("\\Monster.mif"));
    ConvertSpellRecords();
    ConvertItemRecords();
}
