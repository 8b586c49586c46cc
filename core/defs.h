// The definition files of the install folder: Item.Iif (items), Magic.Mgf
// (spells) and Monster.mif (monster types). No header, no checksum; all
// numbers little-endian. The item and spell files are read whole into raw
// tables of file records and then converted into g_itemDefs and g_spellDefs.
#pragma once
#include <string_view>

#include "platform/types.h"

inline constexpr int kItemRecordSize = 172;
inline constexpr int kSpellRecordSize = 102;
inline constexpr int kMonsterTypeSize = 66;
inline constexpr int kMonsterTypeCount = 50;
inline constexpr int kRawItemTableSize = 30 * 256 * kItemRecordSize;           // 1,320,960
inline constexpr int kRawSpellTableSize = 4 * 50 * kSpellRecordSize;           // 20,400
inline constexpr int kMonsterFileSize = kMonsterTypeCount * kMonsterTypeSize;  // 3,300

// One record of Monster.mif; only the two frame intervals are used.
struct MonsterType {
    i16 attackInterval;  // milliseconds per attack frame (offset 40)
    i16 walkInterval;    // milliseconds per walk frame (offset 48)
};

// Monster type t (1..50) is g_monsterTypes[t - 1].
extern MonsterType g_monsterTypes[kMonsterTypeCount];
// The monster type of a monster record's `type`; nullptr outside 1..50.
const MonsterType* FindMonsterType(int type);

// The images of the two files, zero where the file gave nothing.
extern u8 g_rawItemTable[kRawItemTableSize];
extern u8 g_rawSpellTable[kRawSpellTableSize];

// Loads all three files from the install folder and converts them.
void LoadGameTables();
void ClearRawTables();
// Each reads at most its table's size from `path` ('\' separators); a
// short file fills what it holds. 1 when the file was opened, else 0.
int ReadSpellFile(std::string_view path);
int ReadItemFile(std::string_view path);
int ReadMonsterFile(std::string_view path);
// Fill g_spellDefs 0..199 and g_itemDefs 0..7,679 from the raw tables.
void ConvertSpellRecords();
void ConvertItemRecords();
