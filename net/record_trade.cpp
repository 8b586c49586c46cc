// Records of the NPC service window, the shop list and the exchange window.
#include <cstring>

#include "core/interface_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "net/record_handlers.h"

namespace records {

namespace {
constexpr u32 kShopEntries = 100;
constexpr int kExchangeRows = 6;
}  // namespace

// 31: two bytes not examined, NPC index.
void OnNpcServiceOpens(const RecordReader& r) {
    const u16 npc = r.U16(3);
    if (npc >= kNpcCapacity) return;
    g_currentNpc = npc;
    g_leftPanel = kNpcServicePage;
    g_rightPanel = kBagPage;
    g_panelLayout = kBothPagesOpen;
}

// 35: count n, n item codes, n stock bytes (0 sold out, 255 unlimited, else
// the number left). The first 100 entries are kept, each as sent: a code
// whose kind has no definition shows as an item without one.
void OnShopList(const RecordReader& r) {
    const u32 n = r.U16(1);
    const u32 kept = n < kShopEntries ? n : kShopEntries;
    const u32 stockAt = 3 + 2 * n;
    std::memset(&g_shopList, 0, sizeof g_shopList);
    g_shopList.count = static_cast<u16>(kept);
    for (u32 i = 0; i < kept; ++i) {
        g_shopList.itemCodes[i] = r.U16(3 + 2 * i);
        g_shopList.stock[i] = r.U8(stockAt + i);
    }
    g_leftPanel = kShopPage;
    UpdateShopListScroll();
}

// 37: own index, partner's index, 1 opens the window, own item codes (6),
// own gold (6), partner's item codes (6), partner's gold (6), own bag slots (6).
// The bag slot of an own row that names an item must lie in the bag; an
// empty row's slot byte is kept as it came.
void OnExchangeContents(const RecordReader& r) {
    const u16 own = r.U16(1), partner = r.U16(3);
    if (!CharacterAt(own) || !CharacterAt(partner)) return;
    for (int row = 0; row < kExchangeRows; ++row) {
        const u16 mine = r.U16(6 + 2 * row);
        if (!ItemCodeHasDef(mine) || !ItemCodeHasDef(r.U16(42 + 2 * row)) ||
            (mine != 0 && !BagSlotValid(r.U8(78 + row))))
            return;
    }
    std::memset(g_exchangeSides, 0, sizeof g_exchangeSides);
    ExchangeSide& mine = g_exchangeSides[0];
    ExchangeSide& theirs = g_exchangeSides[1];
    mine.charIndex = own;
    theirs.charIndex = partner;
    if (r.U8(5) == 1) g_exchangeState = 2;
    for (int row = 0; row < kExchangeRows; ++row) {
        mine.itemCodes[row] = r.U16(6 + 2 * row);
        mine.gold[row] = r.I32(18 + 4 * row);
        theirs.itemCodes[row] = r.U16(42 + 2 * row);
        theirs.gold[row] = r.I32(54 + 4 * row);
        mine.bagIndexes[row] = r.U8(78 + row);
    }
}

}  // namespace records
