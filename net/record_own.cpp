// Records of the own character's figures, bag, equipment and spells, and the
// pick-up record of any character.
#include <climits>

#include "core/game_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "net/record_handlers.h"
#include "sound/sound_table.h"
#include "world/actors.h"
#include "world/effects.h"

namespace records {

namespace {

// Item kinds that quick slots hold.
bool QuickSlotKind(u16 code) {
    const int kind = ItemKind(code);
    return kind < 3 || kind == 13 || kind == 15;
}

// Gold is held as i32; what the server adds stays within it.
i32 AddGold(i32 gold, i64 amount) {
    const i64 sum = static_cast<i64>(gold) + amount;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<i32>(sum);
}

void SetBagSlot(u32 slot, u16 code, u16 value) {
    g_inventory[kBagBase + slot] = code;
    g_inventory[kBagChargeBase + slot] = value & 0xFF;
}

}  // namespace

// 33: two bytes not examined, HP, MP, stamina.
void OnOwnVitals(const RecordReader& r) {
    g_hp = r.I16(3);
    g_mp = r.I16(5);
    g_stamina = r.U16(7);
}

// 55: equipment place 0..7, bag slot.
void OnOwnEquipSlot(const RecordReader& r) {
    const u8 place = r.U8(1), slot = r.U8(2);
    if (place >= kEquipSlotCount || !BagSlotValid(slot)) return;
    if (g_sound) g_sound->Play(g_soundBaseInterface + 1, 0, 100);
    g_inventory[place] = slot;
    RecalcPlayerStats();
}

// 66: two bytes not examined, gold, level, experience, magic-power grade,
// two bytes not used, stat points, the four base stats. A level past the
// experience table is kept too: what reads the table by level stops at its
// end.
void OnOwnFigures(const RecordReader& r) {
    g_gold = r.I32(3);
    g_level = r.U16(7);
    g_exp = r.I32(9);
    g_magicPower = r.U16(13);
    g_statPoints = r.U16(17);
    for (int i = 0; i < 4; ++i) g_baseStats[i] = r.U16(19 + 2 * i);
    RecalcPlayerStats();
}

// 77: character index, bag slot, item code, value, x1, y1, x2, y2, class,
// weapon type. The own character gets the item (or the gold) at once; the
// pick-up is played when the two cells differ.
void OnCharacterPicksUp(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 slot = r.U8(3);
    const u16 code = r.U16(4), value = r.U16(6);
    const u16 x1 = r.U16(8), y1 = r.U16(10), x2 = r.U16(12), y2 = r.U16(14);
    const u8 classId = r.U8(16), weaponType = r.U8(17);
    CharInfo* c = CharacterAt(index);
    if (!c || !LookValid(classId, weaponType) || !CellInMap(x1, y1) || !CellInMap(x2, y2)) return;
    const bool own = IsOwn(index);
    const bool gold = ItemKind(code) == 0;
    if (own && !gold && (!BagSlotValid(slot) || !ItemCodeHasDef(code))) return;

    RecountQuickSlots();
    const ActionCells cells{x1, y1, x2, y2};
    SetCommandCells(*c, cells);
    if (own) {
        if (gold)
            g_gold = AddGold(g_gold, value);
        else
            SetBagSlot(slot, code, value);
    }
    if (x1 != x2 || y1 != y2) {
        QueueCharacterCommand(*c, CharCommand::kPickUp, cells);
        TakeCommandWhenIdle(*c);
    }
    ApplyLook(*c, classId, weaponType);
}

// 78: bag slot, item code, value (its low byte the charges).
void OnOwnBagSlotSet(const RecordReader& r) {
    const u8 slot = r.U8(1);
    const u16 code = r.U16(2), value = r.U16(4);
    if (!BagSlotValid(slot) || !ItemCodeHasDef(code)) return;
    RecountQuickSlots();
    SetBagSlot(slot, code, value);
}

// 79: two bytes not examined, bag slot.
void OnOwnBagSlotEmptied(const RecordReader& r) {
    const u8 slot = r.U8(3);
    if (!BagSlotValid(slot)) return;
    const u16 old = g_inventory[kBagBase + slot];
    g_inventory[kBagBase + slot] = 0;
    g_inventory[kBagChargeBase + slot] = 0;
    if (QuickSlotKind(old)) RefreshQuickSlots(slot, old);
    RecalcPlayerStats();
}

// 81: 0, charges, one byte not examined, bag slot.
void OnOwnBagCharges(const RecordReader& r) {
    if (r.U8(1) != 0) return;
    const u8 charges = r.U8(2), slot = r.U8(4);
    if (!BagSlotValid(slot)) return;
    g_inventory[kBagChargeBase + slot] = charges;
}

// 82: spell id, level, one byte not examined. A level that rises spends one
// of the unspent spell points.
void OnOwnSpellLevel(const RecordReader& r) {
    const u8 spell = r.U8(1), level = r.U8(2);
    if (!SpellIdValid(spell)) return;
    u16& entry = g_inventory[kSpellLevelBase + spell];
    if (level > entry && g_spellPoints > 0) --g_spellPoints;
    entry = level;
}

// 166: character index, code (0..6 have a text), value.
void OnOwnAdvancement(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 code = r.U8(3);
    const u16 value = r.U16(4);
    CharInfo* c = CharacterAt(index);
    if (!c) return;
    if (IsOwn(index)) {
        g_systemMessage.shown = 1;
        g_systemMessage.time = Now();
        // Codes 1..5: the weapon skills sword, bow, axe, staff, spear.
        static constexpr int kSkillOfCode[6] = {-1, 0, 1, 2, 4, 3};
        if (code >= 1 && code <= 5) g_weaponSkills[kSkillOfCode[code]] = value & 0xFF;
        if (code == 6) {
            ++g_magicPower;
            g_spellPoints = value;
        }
        // Other codes keep the previous text, shown again.
        if (const char* text = AdvancementText(code))
            CopyWansungBounded(g_systemMessage.text, sizeof g_systemMessage.text, text);
    }
    // The one-shot animations are numbered by the codes; one the sprite set
    // does not hold draws nothing.
    SpawnEffect(EffectKind::kOneShot, c->tileX, c->tileY, 0, 0, code);
    RecalcPlayerStats();
}

}  // namespace records
