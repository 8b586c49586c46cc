// The server record walk on arbitrary message bodies, over the real tables
// and player block, with a 64 x 64 map. The body is copied into a buffer of
// exactly its length, so a read past it is caught.
#include <cstring>
#include <vector>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/game_socket.h"
#include "net/records.h"
#include "world/map.h"

namespace {

void NoSend(const u8*, int) {}

constexpr u16 kFallingItem = 33;
constexpr u16 kLyingItem = 40;

void ResetEntry(u32 index) {
    if (index < static_cast<u32>(g_characterCapacity)) g_characters[index] = CharInfo();
    if (index < static_cast<u32>(g_monsterCapacity)) g_monsters[index] = MonsterInfo();
    if (index < static_cast<u32>(kGroundItemCapacity)) g_groundItems[index].Clear();
}

// Every table entry a record may write is named by a u16 of its body (or is
// one of the entries set up below), so resetting those after each run gives
// the next run the start values at a fraction of a full reset.
void ResetAfter(const std::vector<u8>& body) {
    for (size_t i = 0; i + 1 < body.size(); ++i) ResetEntry(body[i] | body[i + 1] << 8);
    for (u32 fixed : {0u, 1u, static_cast<u32>(kFallingItem), static_cast<u32>(kLyingItem)})
        ResetEntry(fixed);
    for (auto& n : g_npcs) n = NpcInfo();
    for (auto& e : g_effects) e.inUse = 0;
}

void Prepare() {
    ClearPlayerBlock();
    g_monsterHighWater = 0;
    g_myCharIndex = 1;
    // Guild names of every length up to the line's 19 bytes.
    g_guildNameCount = 4;
    std::strcpy(g_guildNames[1], "\xB9\xAB\xB8\xED");
    std::memset(g_guildNames[2], 0xB0, 19);
    std::strcpy(g_guildNames[3], "Guild");
    // A falling item with its drop effect on cell (5, 6), a lying one on
    // (8, 7), and a grid cell naming an index outside the table.
    g_groundItems[kFallingItem].used = 2;
    g_effects[0].inUse = 1;
    g_effects[0].kind = 222;
    g_effects[0].x = 5;
    g_effects[0].y = 6;
    g_effects[0].value = kFallingItem;
    g_effectCount = 1;
    g_map.ClearLayers();
    g_groundItems[kLyingItem].used = 1;
    g_map.groundItemGrid[7 * 64 + 8] = kLyingItem;
    g_map.groundItemGrid[7 * 64 + 9] = 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static bool ready = [] {
        for (int x = 0; x < kCodeTableEntries; ++x) g_codeTable[x] = static_cast<u16>(x * 40503u);
        BuildCodeTableInverse();
        ResetRecordTables();
        g_map.Resize(64);
        net::SetSendHook(NoSend);
        SetRecordWalkLogging(false);
        g_clock.now = 0x7FFFFF00;  // the combat lock wraps past i32
        return true;
    }();
    (void)ready;
    if (size > 65535) return 0;
    Prepare();
    std::vector<u8> body(data, data + size);
    WalkServerRecords(body.empty() ? nullptr : body.data(), static_cast<u32>(body.size()));
    ResetAfter(body);
    return 0;
}
