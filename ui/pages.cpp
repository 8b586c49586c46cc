/*
 * Maps a page number to its drawer, press, release and hover functions, so callers need not know
 * the single pages. The entries are constants that last as long as the program, so the returned
 * pointers stay valid.
 */
#include "ui/pages.h"

#include "core/interface_state.h"
#include "ui/bag.h"
#include "ui/char_window.h"
#include "ui/exchange.h"
#include "ui/hover.h"
#include "ui/npc_service.h"
#include "ui/sell_list.h"
#include "ui/shop.h"
#include "ui/spellbook.h"

namespace ui {

namespace {

// Indexed by LeftPage: the character window, the exchange, the shop, the
// sell list and the NPC service.
constexpr Page kLeftPages[] = {
    {DrawCharacterWindow, CharacterWindowPress, CharacterWindowRelease, DrawEquipmentHover},
    {DrawExchangeWindow, ExchangeWindowPress, ExchangeWindowRelease, DrawExchangeHover},
    {DrawShopWindow, ShopWindowPress, ShopWindowRelease, DrawShopHover},
    {DrawSellListWindow, SellListWindowPress, SellListWindowRelease, DrawSellHover},
    {DrawNpcServiceWindow, NpcServicePress, NpcServiceRelease, nullptr},
};
constexpr i32 kLeftPageCount = static_cast<i32>(sizeof kLeftPages / sizeof kLeftPages[0]);
// The table is indexed by page number, so its order must match these values; a page renumbered or
// added without its row stops the build.
static_assert(kCharacterPage == 0 && kExchangePage == 1 && kShopPage == 2);
static_assert(kSellListPage == 3 && kNpcServicePage == 4 && kLeftPageCount == 5);

// All four members have the same function type, so two handlers in the wrong order would still
// compile.
constexpr Page kBagEntry = {DrawBag, BagPress, BagRelease, DrawInventoryHover};
constexpr Page kSpellBookEntry = {DrawSpellBook, SpellBookPress, SpellBookRelease, DrawSpellHover};

}  // namespace

const Page* LeftPageEntry(i32 page) {
    // Negative numbers and those from 5 up give nullptr, which callers must test.
    return page >= 0 && page < kLeftPageCount ? &kLeftPages[page] : nullptr;
}

const Page* RightPageEntry(i32 page) {
    switch (page) {
        case kBagPage:
            return &kBagEntry;
        case kSpellBookPage:
            return &kSpellBookEntry;
        default:
            return nullptr;
    }
}

}  // namespace ui
