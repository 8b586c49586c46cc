/*
 * Holds the player block and works out the values derived from it. RecalcPlayerStats starts again
 * from the base stats, the faction's gains per level and the worn items instead of adjusting
 * earlier results, so repeated calls do not pile up bonuses. BuildLevelTable has to run before it,
 * because the next experience threshold is read from g_levelTable.
 */
#include "core/player.h"

#include <cstring>
#include <type_traits>

#include "core/tables.h"

PlayerBlock g_player;
i32 g_levelTable[kLevelTableSize];

static_assert(std::is_trivially_copyable_v<PlayerBlock>, "the block is cleared with one fill");

void ClearPlayerBlock() {
    std::memset(&g_player, 0, sizeof g_player);
}

namespace {

struct Faction {
    double perLevel[4];  // strength, dexterity, constitution, intelligence
    double attack, defence, mp, stamina, hp;
};

constexpr Faction kFactions[4] = {
    {{1.2, 1.0, 1.0, 0.8}, 60, 65, 224, 1.6, 2.6},
    {{0.7, 0.7, 0.8, 1.8}, 20, 40, 320, 1.2, 2.2},
    {{0.7, 1.8, 0.8, 0.7}, 40, 50, 276, 1.6, 2.4},
    {{1.8, 0.6, 1.2, 0.4}, 80, 80, 160, 1.4, 2.8},
};

// Drops the fraction, toward zero; values beyond i32 are held at its ends.
i32 Trunc(double v) {
    // NaN fails every comparison, so the negated test catches it as well and gives 0. The bounds
    // come before the cast because converting an out-of-range double to an integer is undefined.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<i32>(v);
}

// The attack after the faction's rule for the weapon kind in the weapon hand.
i32 ApplyWeaponRule(int faction, int kind, i32 a) {
    // Kinds come in pairs 13 apart that share a rule, such as 3 and 16. Faction 2 and unlisted
    // kinds keep the attack unchanged. Faction 0 with kind 3 turns 101 into 121, the fraction of
    // 121.2 being dropped.
    switch (faction) {
        case 0:
            if (kind == 3 || kind == 16) return Trunc(a * 1.2);
            if (kind == 4 || kind == 17) return a / 3;
            break;
        case 1:
            if (kind == 4 || kind == 17) return a / 2;
            if (kind == 6 || kind == 19) return Trunc(a * 1.5);
            break;
        case 3:
            if (kind == 4 || kind == 17) return a / 4;
            if (kind == 5 || kind == 18) return Trunc(a * 1.05);
            break;
        default:
            break;
    }
    return a;
}

}  // namespace

void BuildLevelTable() {
    g_levelTable[0] = 0;
    // The 32 in total is taken off again when an entry is stored, so level 1 begins at 0. Next,
    // increment becomes 85 and level 2 begins at 85; then it becomes 148, counted twice, and level
    // 3 begins at 381.
    double total = 32, increment = 22, step = 63;
    for (int L = 1; L < kLevelTableSize; ++L) {
        g_levelTable[L] = Trunc(total - 32);
        increment += step;
        // A new step counts from the next pass on: the 93 chosen at L = 61 enters increment at L =
        // 62 and first shows in entry 63.
        if (L > 150)
            step = 3224;
        else if (L > 120)
            step = 2312;
        else if (L > 100)
            step = 1201;
        else if (L > 80)
            step = 800;
        else if (L > 60)
            step = 93;
        total += L * increment;
    }
}

i32 NextLevelExp(u32 level) {
    u32 next = level + 1;
    return g_levelTable[next < kLevelTableSize ? next : kLevelTableSize - 1];
}

void RecalcPlayerStats() {
    float* attr = g_attributes;
    for (int i = 0; i < 4; ++i) attr[i] = g_baseStats[i];

    const int faction = g_myFaction;
    // A faction outside 0..3 has no row: it gains nothing per level, the maxima keep their old
    // values, and attack and defence come from equipment alone.
    const Faction* f = faction < 4 ? &kFactions[faction] : nullptr;
    if (f) {
        for (int i = 0; i < 4; ++i)
            attr[i] = static_cast<float>(attr[i] + g_level * f->perLevel[i]);
    }

    // Bonuses of every equipment slot; an empty slot names bag slot 0,
    // whose code 0 is the all-zero definition 0.
    for (int e = 0; e < kEquipSlotCount; ++e) {
        const ItemDef& d = ItemDefFor(EquippedItemCode(e));
        attr[0] = static_cast<float>(attr[0] + d.strengthBonus);
        attr[1] = static_cast<float>(attr[1] + d.dexterityBonus);
        attr[2] = static_cast<float>(attr[2] + d.constitutionBonus);
        attr[3] = static_cast<float>(attr[3] + d.intelligenceBonus);
    }

    i32 a = 0, d = 0;
    if (f) {
        const double S = attr[0], C = attr[2], I = attr[3];
        // Strength 250 with a factor of 60 gives 150.
        g_attack = static_cast<u16>(Trunc(S / 100 * f->attack));
        a = g_attack;
        d = Trunc(C / 100 * f->defence);
        g_maxMp = static_cast<i16>(Trunc(I / 100 * f->mp));
        g_maxStamina = static_cast<u16>(Trunc(C * f->stamina + 30));
        g_maxHp = static_cast<i16>(Trunc(C * f->hp));
    }

    // This must precede the equipment sums below: the rule scales only the attack that comes from
    // strength, and the items' own attack is added unscaled.
    a = ApplyWeaponRule(faction, ItemKind(EquippedItemCode(kWeaponSlot)), a);

    for (int e = 0; e < kEquipSlotCount; ++e) {
        const u16 code = EquippedItemCode(e);
        if (code == 0) {
            // Also drops a slot naming a bag slot outside the bag.
            g_inventory[e] = 0;
            continue;
        }
        const ItemDef& def = ItemDefFor(code);
        a += def.maxAttack;
        d += def.defence;
    }

    g_nextExp = NextLevelExp(g_level);
    g_attack = static_cast<u16>(a);
    g_defence = static_cast<u16>(d);
}
