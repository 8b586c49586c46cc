/*
 * Runs the exchange page, where side 0 is the player and side 1 the partner. Items and gold
 * dragged from the bag are placed in the first free of the own rows, and a right click on a row
 * takes it back or changes its amount. g_exchangeState selects what is drawn and allowed, and each
 * action goes out through SendExchange, while gold amounts first pass through the shared number
 * box.
 */
#include "ui/exchange.h"

#include "core/command_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "ui/shop.h"

namespace {

constexpr u16 kWhite = 0xFFFF;
// The bag compares g_exchangeState with a plain 2 to mark offered items, so kOpen must keep that
// value.
constexpr i32 kRequested = 1, kOpen = 2;
constexpr i32 kAmountLength = 10;

ui::Text CharacterName(u32 index) {
    // The index is unsigned, so this one comparison guards the array at both ends.
    return index < static_cast<u32>(g_characterCapacity) ? ui::Text(g_characters[index].name)
                                                         : ui::Text("", 1);
}

// One side's six rows in its column: the icon, the name and the gold.
void DrawOffers(const ExchangeSide& side, const ui::ExchangeColumn& column) {
    const i32 iconX = column.iconX, textX = column.textX;
    for (i32 r = 0; r < ui::kTradeRows; ++r) {
        const u16 code = side.itemCodes[r];
        const i32 gold = side.gold[r];
        // A row is free only when both are zero, because a row of gold has no item code.
        if (code == 0 && gold == 0) continue;
        const i32 y = ui::kTradeRowY0 + ui::kTradeRowPitch * r;
        // Gold shows the icon and name of item code 0.
        ui::DrawItemIcon(code, iconX, y);
        ui::DrawText(textX, y + 5, ui::Text(ItemDefFor(code).name).text, kWhite);
        if (gold != 0) ui::DrawNumber(textX, y + 20, gold, 9, kWhite);
    }
}

// A side that has confirmed: its column darkened.
void Shade(const ui::ExchangeColumn& column) {
    ui::FillRectHalf(column.shadeFrom.x, column.shadeFrom.y, column.shadeTo.x, column.shadeTo.y,
                     0x000F);
}

// Sets up the number box and sends nothing. Purpose 2 is used for gold dropped on the window and 3
// for gold already in a row; the limit is the gold owned or the gold in that row.
void OpenAmountBox(u8 purpose, i32 limit) {
    g_inputMaxLength = kAmountLength;
    g_numberBoxPurpose = purpose;
    g_numberBoxLimit = limit;
    g_inputEnabled = 1;
}

}  // namespace

void DrawExchangeWindow() {
    using namespace ui;
    DrawFrame(kInterfaceSheet, 5, kExchangePage, kScreen.leftPage.x0, kScreen.leftPage.y0);
    const Text own(g_myName);
    if (g_exchangeState == kRequested) {
        DrawText(245 - 3 * own.n, 46, own.text, kWhite);
    } else if (g_exchangeState == kOpen) {
        DrawText(240 - 3 * own.n, 46, own.text, kWhite);
        const Text partner = CharacterName(g_exchangeSides[1].charIndex);
        DrawText(80 - 3 * partner.n, 46, partner.text, kWhite);
        DrawOffers(g_exchangeSides[1], kExchangePartner);
        DrawOffers(g_exchangeSides[0], kExchangeOwn);
    }
    // Shading comes after the offers so that it darkens them along with the column.
    if (g_exchangeSides[1].confirmed) Shade(kExchangePartner);
    if (g_exchangeSides[0].confirmed) Shade(kExchangeOwn);
    DrawTradeButtonLooks(ui::kExchangeLooks);
}

void ExchangeWindowPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    // A right click on the own rows ends here even if the row is empty, so it does not reach the
    // trade buttons.
    if (g_rightClick == 1 && g_exchangeState == kOpen && ui::kExchangeOwnRows.Contains(x, y)) {
        const i32 r = (y - ui::kTradeRowY0) / ui::kTradeRowPitch;
        const ExchangeSide& own = g_exchangeSides[0];
        if (own.itemCodes[r] != 0) {
            SendExchange(2, static_cast<u8>(r));
        } else if (own.gold[r] != 0) {
            // Remembers which row the amount belongs to, since the box itself is given only a
            // purpose and a limit.
            g_exchangeRow = static_cast<u8>(r);
            OpenAmountBox(3, own.gold[r]);
        }
        return;
    }
    ui::PressTradeButtons(ui::kExchangeLooks, x, y);
}

void ExchangeWindowRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    ExchangeSide& own = g_exchangeSides[0];
    if (g_exchangeState == kOpen && g_dragging == 1 && x < ui::kScreen.pageSplitX) {
        const u16 index = g_draggedSlot;
        // A slot already offered in any row is not offered again, and with
        // the six rows in use nothing more is taken.
        bool offered = false;
        i32 free = -1;
        // One pass looks for a duplicate and for the first free row. Gold rows keep bag index 0,
        // so the gold must be tested too: with slot 7 in row 0 and 500 gold in row 1, free becomes
        // 2. Slot 0 is not checked as a duplicate, as it would match those rows.
        for (i32 r = 0; r < ui::kTradeRows; ++r) {
            if (index != 0 && own.bagIndexes[r] == index) offered = true;
            if (free < 0 && own.bagIndexes[r] == 0 && own.gold[r] == 0) free = r;
        }
        if (!offered && free >= 0 && BagSlotValid(index)) {
            // Written at once, so the bag marks the slot as offered on its next draw and a second
            // drop of it is refused. For gold the index stays 0 and the amount is asked for
            // instead.
            own.bagIndexes[free] = static_cast<u8>(index);
            if (index > 0)
                SendExchange(1, static_cast<u8>(index));
            else
                OpenAmountBox(2, g_gold);
        }
    }
    // A button acts only after its own press, so an item dropped on a
    // button is only offered.
    if (ui::TradeButtonReleased(ui::kExchangeLooks, ui::kCancelButton, x, y)) {
        ui::ReplayHotKey('E');
        SendExchange(9, 0);
    } else if (ui::TradeButtonReleased(ui::kExchangeLooks, ui::kResetButton, x, y)) {
        // Nothing is sent while the first row holds neither an item nor gold.
        if (own.itemCodes[0] != 0 || own.gold[0] != 0) SendExchange(4, 0);
    } else if (ui::TradeButtonReleased(ui::kExchangeLooks, ui::kConfirmButton, x, y)) {
        SendExchange(11, 0);
    }
}
