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

void Prepare() {
    ResetRecordTables();
    ClearPlayerBlock();
    g_myCharIndex = 1;
    // Guild names of every length up to the line's 19 bytes.
    g_guildNameCount = 4;
    std::strcpy(g_guildNames[1], "\xB9\xAB\xB8\xED");
    std::memset(g_guildNames[2], 0xB0, 19);
    std::strcpy(g_guildNames[3], "Guild");
    // A falling item with its drop effect on cell (5, 6).
    g_groundItems[33].used = 2;
    g_effects[0].inUse = 1;
    g_effects[0].kind = 222;
    g_effects[0].x = 5;
    g_effects[0].y = 6;
    g_effects[0].value = 33;
    g_effectCount = 1;
    g_map.ClearLayers();
    g_map.groundItemGrid[7 * 64 + 8] = 40;
    g_map.groundItemGrid[7 * 64 + 9] = 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static bool ready = [] {
        for (int x = 0; x < kCodeTableEntries; ++x) g_codeTable[x] = static_cast<u16>(x * 40503u);
        BuildCodeTableInverse();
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
    return 0;
}
