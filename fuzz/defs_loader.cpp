// The three definition-file loaders on arbitrary file contents. The first
// byte picks the file; the rest is its contents. The loaded definitions are
// then used the way the game uses them, so any unchecked index shows.
#include <unistd.h>
#include <cstdio>
#include <string>

#include "core/defs.h"
#include "core/player.h"
#include "core/tables.h"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::string path = FuzzScratchDir() + "/fuzz-defs-" + std::to_string(::getpid());
    static const bool built = (BuildLevelTable(), true);
    (void)built;
    if (size == 0) return 0;
    const int which = data[0] % 3;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    volatile long sink = 0;
    if (which == 0) {
        ReadItemFile(path);
        ConvertItemRecords();
        // Wear what the file's first records describe and recalculate.
        ClearPlayerBlock();
        for (int e = 0; e < kEquipSlotCount && 1 + 2 * e < static_cast<int>(size); ++e) {
            g_inventory[e] = data[1 + 2 * e];
            g_inventory[kBagBase + (data[1 + 2 * e] % kBagSlotCount)] =
                static_cast<u16>(data[1 + 2 * e] | data[size - 1] << 8);
        }
        g_myFaction = data[size - 1] % 5;
        g_level = static_cast<u16>(data[size / 2] * 257);
        RecalcPlayerStats();
        for (int i = 0; i < kItemKindsInFile * 256; ++i) {
            const ItemDef& d = g_itemDefs[i];
            sink = sink + SpellDefFor(d.builtInSpell).mpCost + std::string(d.name).size() +
                   std::string(d.description1).size() + std::string(d.description2).size();
        }
    } else if (which == 1) {
        ReadSpellFile(path);
        ConvertSpellRecords();
        for (int i = 0; i < kSpellDefCount; ++i) {
            const SpellDef& s = g_spellDefs[i];
            sink = sink + std::string(s.name).size() + std::string(s.description1).size() +
                   std::string(s.description2).size();
        }
    } else {
        ReadMonsterFile(path);
        for (int t = -1; t <= kMonsterTypeCount + 1; ++t)
            if (const MonsterType* m = FindMonsterType(t)) sink = sink + m->attackInterval;
    }
    return 0;
}
