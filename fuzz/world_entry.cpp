// The lobby's and the world entry's replies on arbitrary bytes: a character
// list, the own record and the nearby list, over the real tables and player
// block with a 64 x 64 map. Each part is copied into a buffer of exactly its
// length, so a read past it is caught; afterwards every index the replies
// set lies inside its table and every name is terminated.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "screens/char_select.h"
#include "screens/world_entry.h"
#include "world/map.h"

namespace {

// Input: one control byte (bit 0: force the own record's magic, bit 1:
// force an own index from byte 1), then the 136-byte list, the 2,088-byte
// own record and the nearby list, each as far as the input reaches.
void Check() {
    if (g_myCharIndex >= g_characterCapacity) std::abort();
    if (g_highestCharIndex >= g_characterCapacity) std::abort();
    if (g_map.ownCharIndex < 0 || g_map.ownCharIndex >= g_characterCapacity) std::abort();
    if (strnlen(g_myName, sizeof g_myName) > 12) std::abort();
    if (g_myFaction > 3 || g_level >= kLevelTableSize) std::abort();
    for (int i = 0; i < 4; ++i)
        if (g_quickSlots[i] >= kBagSlotCount) std::abort();
    if (g_selectedSpell >= 200 && g_selectedSpell != 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static bool ready = [] {
        ResetRecordTables();
        BuildLevelTable();
        g_map.Resize(64);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 70000) return 0;
    const u8 control = data[0];
    ++data;
    --size;
    ClearPlayerBlock();
    g_highestCharIndex = 0;
    g_map.ownCharIndex = 0;

    const size_t listSize = size < kCharacterListSize ? size : kCharacterListSize;
    if (listSize == kCharacterListSize) {
        std::vector<u8> list(data, data + listSize);
        CharacterList out{};
        if (ParseCharacterList(list.data(), &out)) {
            if (out.count < 0 || out.count > kCharacterSlots) std::abort();
            for (const CharacterSlot& s : out.slots)
                if (strnlen(s.name, sizeof s.name) > 12) std::abort();
        }
    }
    data += listSize;
    size -= listSize;

    if (size >= static_cast<size_t>(kOwnRecordSize)) {
        std::vector<u8> own(data, data + kOwnRecordSize);
        if (control & 1) {
            own[2080] = 0x15, own[2081] = 0xCD, own[2082] = 0x5B, own[2083] = 0x07;
        }
        if (control & 2) own[2085] &= 0x07;
        if (ApplyOwnCharacterRecord(own.data()) == 1 && g_myCharIndex == 0) std::abort();
        data += kOwnRecordSize;
        size -= kOwnRecordSize;
    }
    std::vector<u8> nearby(data, data + (size < 65535 ? size : 65535));
    ApplyNearbyList(nearby.data(), static_cast<u32>(nearby.size()));
    Check();
    for (int i = 0; i <= g_highestCharIndex; ++i)
        if (strnlen(g_characters[i].name, sizeof g_characters[i].name) >=
                sizeof g_characters[i].name ||
            strnlen(g_characters[i].guildName, sizeof g_characters[i].guildName) >=
                sizeof g_characters[i].guildName)
            std::abort();
    for (int i = 1; i <= g_highestCharIndex; ++i) g_characters[i].Reset();
    return 0;
}
