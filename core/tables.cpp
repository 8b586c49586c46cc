/*
 * Holds the record tables and returns records to their start state. Character, monster and NPC
 * constructors share their start values with Reset, but Reset on a live record keeps the fields it
 * does not assign, while ResetRecordTables overwrites whole records. Definition lookups return a
 * reference into a table, or to one shared blank when out of range.
 */
#include "core/tables.h"

#include <cstring>

CharInfo g_characters[g_characterCapacity];
MonsterInfo g_monsters[g_monsterCapacity];
u32 g_monsterHighWater = 0;
NpcInfo g_npcs[kNpcCapacity];
GroundItem g_groundItems[kGroundItemCapacity];
EffectInfo g_effects[kEffectCapacity];
u32 g_effectCount = 0;
ItemDef g_itemDefs[kItemDefCount];
SpellDef g_spellDefs[kSpellDefCount];

namespace {
const ItemDef kNoItemDef{};
const SpellDef kNoSpellDef{};
}  // namespace

CharInfo::CharInfo() {
    StartValues();
}

void CharInfo::StartValues() {
    active = present = classId = state = busy = weaponType = spell = speechShown = 0;
    tileX = tileY = 0;
    nextX = nextY = 0;
    pending = 255;
    idleFrames = 4;
    stamp = speechTime = motionStamp = castFrames = 0;
    spriteSet = animation = direction = frame = 0;
    attackInterval = 100;
    std::memset(speechText, 0, sizeof speechText);
}

void CharInfo::Reset() {
    StartValues();
    halfStep = 0;
}

// Offsets, steps, command and destination cells, damage, attackFrames and spell keep their values.
void MonsterInfo::Reset() {
    active = 0;
    type = 0;
    state = busy = 0;
    tileX = tileY = 0;
    nextX = nextY = 0;
    pending = 255;
    status = 1;
    stamp = 0;
    spriteSet = animation = direction = frame = 0;
}

// The name, offsets, speechLength and variant survive.
void NpcInfo::Reset() {
    active = 0;
    npcType = 0;
    tileX = tileY = 0;
    stamp = 0;
    speechShown = 0;
    speechTime = 0;
    spriteSet = animation = direction = frame = 0;
    std::memset(speechText, 0, sizeof speechText);
}

void GroundItem::Clear() {
    used = 0;
    itemCode = 0;
    tileX = tileY = 0;
    amount = 0;
    animation = 0;
}

const ItemDef& ItemDefFor(u16 code) {
    // Code 0x0503 is kind 3, number 5: index 773. Kind 40 would start at 10240, just past the
    // table.
    return ItemCodeHasDef(code) ? g_itemDefs[ItemDefIndex(code)] : kNoItemDef;
}

const SpellDef& SpellDefFor(u32 id) {
    return SpellIdValid(id) ? g_spellDefs[id] : kNoSpellDef;
}

void ResetRecordTables() {
    for (auto& c : g_characters) c = CharInfo();
    for (auto& m : g_monsters) m = MonsterInfo();
    for (auto& n : g_npcs) n = NpcInfo();
    for (auto& g : g_groundItems) g = GroundItem();
    for (auto& e : g_effects) e = EffectInfo();
    // The empty braces do the zeroing: most ItemDef members have no initialiser.
    for (auto& d : g_itemDefs) d = ItemDef{};
    for (auto& d : g_spellDefs) d = SpellDef{};
    g_monsterHighWater = 0;
    g_effectCount = 0;
}
