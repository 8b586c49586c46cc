#include "core/item_rules.h"

#include "core/player.h"
#include "core/tables.h"

int CanUseItem(u16 code) {
    const ItemDef& d = ItemDefFor(code);
    if (d.levelReq > g_level) return 0;
    if (d.strengthReq > g_attributes[0] || d.dexterityReq > g_attributes[1] ||
        d.constitutionReq > g_attributes[2] || d.intelligenceReq > g_attributes[3])
        return 0;
    if (d.magicPowerReq > g_magicPower) return 0;
    return 1;
}

int IsEquipped(u16 slot) {
    // An equipment slot holding 0 is empty: the gold slot is never worn.
    if (slot == 0) return 0;
    for (int e = 0; e < kEquipSlotCount; ++e)
        if (g_inventory[e] == slot) return 1;
    return 0;
}
