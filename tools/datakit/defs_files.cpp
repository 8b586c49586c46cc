// The definition files: Item.Iif (the sample's items, items/sample_items.h),
// Magic.Mgf and Monster.mif. A small set that touches every kind of entry the
// client treats differently.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/items/sample_items.h"

namespace {

// Fills three fixed-layout tables in memory and writes each one as a file. A table starts as a
// zero-filled buffer with room for all its slots, and each entry is put at an offset worked out
// from its id, so slots without an entry stay zero. Record stands for one slot and carries the
// flag that keeps a table with an overlong text from being written. The writers share no state;
// they are registered at static initialisation and run when main walks the writer list.
constexpr size_t kItemRecord = 172;
constexpr size_t kSpellRecord = 102;
constexpr size_t kMonsterRecord = 66;

// A view of one slot. Offsets are relative to base and are not checked, so base + at, plus the
// field's width, must stay inside the buffer.
struct Record {
    std::vector<u8>& file;
    size_t base;
    bool ok = true;

    // Keeps the low 8 bits only, so a value for a one-byte field has to be within 0..255.
    void U8(size_t at, unsigned v) { file[base + at] = static_cast<u8>(v); }
    void U16(size_t at, unsigned v) {
        // Low byte first: a price of 900 (0x384) starts with 84 03.
        U8(at, v & 0xFF);
        U8(at + 1, (v >> 8) & 0xFF);
    }
    void U32(size_t at, u32 v) {
        // Low half first: 99999 (0x1869F) is stored as 9F 86 01 00.
        U16(at, v & 0xFFFF);
        U16(at + 2, v >> 16);
    }
    // A text field of `size` bytes; a text that does not fit is an error in
    // this kit, not something to cut silently.
    void Text(size_t at, size_t size, const char* s) {
        // This counts bytes, not characters, and a Hangul syllable takes more than one byte.
        size_t n = std::strlen(s);
        if (n > size) {
            std::fprintf(stderr, "datakit: text of %zu bytes in a %zu-byte field\n", n, size);
            ok = false;
            // Copying only what fits protects the next field, and the loop can go on to report
            // further overlong texts before the writer fails.
            n = size;
        }
        // No terminating zero is copied. A shorter text is followed by the buffer's own zeros; one
        // that fills the field exactly has no terminator.
        std::memcpy(&file[base + at], s, n);
    }
};

bool WriteItems(const std::string& out) {
    std::vector<u8> file(30 * 256 * kItemRecord, 0);
    bool ok = true;
    for (const sample::Item& it : sample::Items()) {
        Record r{file, (static_cast<size_t>(it.kind) * 256 + it.number) * kItemRecord};
        r.Text(0, 20, it.name);
        r.U32(28, it.price);
        r.U16(32, static_cast<u16>(it.minAttack));
        r.U16(34, static_cast<u16>(it.maxAttack));
        r.U16(38, static_cast<u16>(it.defence));
        r.U16(40, static_cast<u16>(it.strength));
        r.U16(42, static_cast<u16>(it.constitution));
        r.U16(44, static_cast<u16>(it.dexterity));
        r.U16(46, static_cast<u16>(it.intelligence));
        r.U8(49, it.range);
        r.U8(50, it.strengthReq);
        r.U8(51, it.magicPowerReq);
        r.U8(52, it.constitutionReq);
        r.U8(53, it.dexterityReq);
        r.U8(54, it.intelligenceReq);
        r.U8(55, it.levelReq);
        r.U8(89, it.maxCharges);
        r.U16(92, it.hpRecovery);
        r.U16(96, it.mpRecovery);
        r.U16(114, it.builtInSpell);
        r.Text(116, 21, it.description1);
        r.Text(137, 21, it.description2);
        r.U16(158, it.iconAnimation);
        r.U16(160, it.iconFrame);
        r.U8(162, it.spellGrade);
        r.U16(168, it.repairCost);
        ok = ok && r.ok;
    }
    return ok && datakit::WriteFile(out, "Item.Iif", file);
}

// The id is also the slot index in the file, so it must be unique and below 200.
struct Spell {
    int id;
    const char* name;
    int readGrade, readMagicPower;
    // The column is chosen by element, not by the id's school: spell 0 is in the first school but
    // has its 5 to 10 in the spirit column.
    int min[4], max[4];  // fire, water, wind, spirit
    int targetPattern, castStyle, mpCost, readClass, gradeGrowth;
    const char* description1;
    const char* description2;
};

// Two spells in each school (id = school x 50 + number), every aiming
// pattern, both cast styles, one readable by every class.
const Spell kSpells[] = {
    {0, "치유", 1, 1, {0, 0, 0, 5}, {0, 0, 0, 10}, 0, 0, 5, 255, 2, "자신의 체력을", "회복한다"},
    {1, "화염탄", 2, 1, {8, 0, 0, 0}, {14, 0, 0, 0}, 1, 0, 8, 1, 3, "불덩이를 날린다", ""},
    {50, "빙결", 3, 2, {0, 10, 0, 0}, {0, 18, 0, 0}, 2, 1, 12, 1, 3, "대상을 얼린다", ""},
    {51, "얼음 화살", 1, 1, {0, 6, 0, 0}, {0, 11, 0, 0}, 1, 0, 6, 255, 2, "얼음 화살을 쏜다", ""},
    {100, "회오리", 4, 3, {0, 0, 12, 0}, {0, 0, 20, 0}, 3, 1, 15, 2, 4, "바람을 일으킨다", ""},
    {101, "바람 방패", 2, 2, {0, 0, 3, 0}, {0, 0, 6, 0}, 0, 0, 10, 2, 1, "몸을 보호한다", ""},
    {150, "영혼 강타", 5, 4, {0, 0, 0, 15}, {0, 0, 0, 25}, 2, 1, 20, 0, 5, "영혼을 내리친다", ""},
    {151, "정신 집중", 1, 1, {0, 0, 0, 2}, {0, 0, 0, 4}, 0, 0, 4, 3, 1, "정신을 가다듬는다", ""},
};

bool WriteSpells(const std::string& out) {
    std::vector<u8> file(4 * 50 * kSpellRecord, 0);
    bool ok = true;
    for (const Spell& s : kSpells) {
        // Id 150, the first of the fourth school, starts at byte 15,300.
        Record r{file, static_cast<size_t>(s.id) * kSpellRecord};
        r.Text(0, 20, s.name);
        r.U8(21, s.readGrade);
        r.U8(22, s.readMagicPower);
        // Four minimum bytes at 23..26 are followed by the four maximum bytes at 27..30.
        for (int e = 0; e < 4; ++e) {
            r.U8(23 + e, s.min[e]);
            r.U8(27 + e, s.max[e]);
        }
        r.U8(36, s.targetPattern);
        r.U8(37, s.castStyle);
        r.U16(46, s.mpCost);
        r.U8(50, s.readClass);
        r.Text(54, 21, s.description1);
        r.Text(75, 21, s.description2);
        r.U16(100, s.gradeGrowth);
        ok = ok && r.ok;
    }
    // One overlong text anywhere stops the whole file from being written.
    return ok && datakit::WriteFile(out, "Magic.Mgf", file);
}

// Every monster type gets an attack and a walk frame interval; they differ
// from type to type so that timing mistakes show.
bool WriteMonsters(const std::string& out) {
    std::vector<u8> file(50 * kMonsterRecord, 0);
    for (size_t t = 0; t < 50; ++t) {
        Record r{file, t * kMonsterRecord};
        // The two cycles have different lengths, so a pair comes back only after 12 types. Type 7
        // gets 110 here and 225 for the walk.
        r.U16(40, 100 + 10 * (t % 6));  // attack
        r.U16(48, 150 + 25 * (t % 4));  // walk
    }
    return datakit::WriteFile(out, "Monster.mif", file);
}

}  // namespace

// The number sets this writer's place in the run order, and the name is what main prints if the
// writer returns false.
DATAKIT_WRITER(20, "Item.Iif", WriteItems);
DATAKIT_WRITER(21, "Magic.Mgf", WriteSpells);
DATAKIT_WRITER(22, "Monster.mif", WriteMonsters);
