/*
 * Lets the player choose quantities from the stock in g_shopList and send them as a buy list, and
 * holds the button and scroll bar helpers that the sell list page uses too. A press on a row
 * changes its quantity, while a press on a button just sets its look in g_buttonPressed. The
 * release handler then acts if that look is still set and the mouse is still on the button. Cancel
 * and confirm empty the whole block, reset the quantities alone.
 */
#include "ui/shop.h"

#include <cstring>

#include "core/command_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "platform/window.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"

namespace {

constexpr i32 kShopEntries = 100;
constexpr u16 kMaxQuantity = 30;
constexpr u8 kUnlimited = 255;
constexpr u16 kWhite = 0xFFFF;

bool CtrlHeld() {
    return (plat::GetKeyState(plat::kVkControl) & 0x80) != 0;
}

}  // namespace

namespace ui {

// Entries outside 0..99 are ignored. Raising stops at the smaller of 30 and the stock, so a
// sold-out entry with stock 0 stays at 0.
void ChangeShopQuantity(i32 entry, bool right, bool ctrl) {
    if (entry < 0 || entry >= kShopEntries) return;
    u16& q = g_shopList.quantities[entry];
    const u16 stock = g_shopList.stock[entry];
    if (!right) {
        // Stock 255 is unlimited: only the 30 bounds the quantity.
        if (q >= kMaxQuantity || q >= stock) return;
        if (ctrl) {
            // The sum is cut to the limits instead of refused: 25 becomes 30 with unlimited stock,
            // and 5 becomes 12 with a stock of 12.
            u16 raised = static_cast<u16>(q + 10);
            if (raised > kMaxQuantity) raised = kMaxQuantity;
            if (stock != kUnlimited && raised > stock) raised = stock;
            q = raised;
        } else {
            q = static_cast<u16>(q + 1);
        }
    } else if (q > 0) {
        // Quantities are unsigned, so 10 or less goes straight to 0 rather than wrapping round; 15
        // becomes 5.
        q = ctrl ? (q <= 10 ? 0 : static_cast<u16>(q - 10)) : static_cast<u16>(q - 1);
    }
}

// Offset 0 puts the thumb at y 74; the full travel of 276 puts it at y 350, just above the lower
// arrow at 358.
void DrawScrollBar(u16 thumbOffset) {
    DrawFrame(kInterfaceSheet, 6, 1, kTradeButtons.scrollUpImage);
    DrawFrame(kInterfaceSheet, 6, 2, kTradeButtons.scrollDownImage);
    DrawFrame(kInterfaceSheet, 6, 0, kTradeButtons.thumbImage.x,
              kTradeButtons.thumbImage.y + thumbOffset);
}

namespace {

// The three buttons in TradeButton order: the box, the pressed image
// (animation 1, frame = the button) and the click a press plays.
struct TradeButtonArt {
    // A reference is enough because kTradeButtons has static storage and outlives the table.
    const Rect& box;
    Point look;
    i32 sound;
};
const TradeButtonArt kTradeArt[3] = {
    {kTradeButtons.cancel, kTradeButtons.cancel.Corner(), 2},
    {kTradeButtons.reset, kTradeButtons.resetLook, 2},
    {kTradeButtons.confirm, kTradeButtons.confirmLook, 0},
};

}  // namespace

void DrawTradeButtonLooks(ButtonLook first) {
    // The slot, the table row and the image frame share the index b, so the TradeButton order,
    // kTradeArt and the art have to stay in step.
    for (i32 b = 0; b < 3; ++b)
        if (g_buttonPressed[first + b] == 1) DrawFrame(kInterfaceSheet, 1, b, kTradeArt[b].look);
}

void PressTradeButtons(ButtonLook first, i32 x, i32 y) {
    // The three boxes do not overlap, so at most one button takes the press.
    for (i32 b = 0; b < 3; ++b) {
        if (!kTradeArt[b].box.Contains(x, y)) continue;
        g_buttonPressed[first + b] = 1;
        PlayInterfaceSound(kTradeArt[b].sound);
    }
}

// The look must still be set here, so this test has to run before EndPressedLooks clears it.
bool TradeButtonReleased(ButtonLook first, TradeButton button, i32 x, i32 y) {
    return kTradeArt[button].box.Contains(x, y) && g_buttonPressed[i32{first} + i32{button}] == 1;
}

}  // namespace ui

void ClearShopList() {
    std::memset(&g_shopList, 0, sizeof g_shopList);
}

void DrawShopWindow() {
    using namespace ui;
    DrawFrame(kInterfaceSheet, 5, kShopPage, kScreen.leftPage.x0, kScreen.leftPage.y0);
    for (i32 r = 0; r < kTradeRows; ++r) {
        const i32 e = g_shopList.firstRow + r;
        if (e >= kShopEntries) break;
        const u16 code = g_shopList.itemCodes[e];
        // Code 0 marks an empty entry, which leaves its row blank.
        if (code == 0) continue;
        const ItemDef& d = ItemDefFor(code);
        const i32 y = kTradeRowY0 + kTradeRowPitch * r;
        DrawItemIcon(code, kShopRows.Corner().x, y);
        DrawNumber(257, y + 17, g_shopList.quantities[e], 2, kWhite);
        DrawTextOutlined(180, y + 5, "잔 량 :", 0, 0x03E0);
        const u8 stock = g_shopList.stock[e];
        if (stock == 0)
            DrawText(225, y + 5, "품절", 0xF800);
        else if (stock == kUnlimited)
            DrawText(225, y + 5, "무한", 0xFF0F);
        else
            DrawNumber(225, y + 5, stock, 3, kWhite);
        DrawText(90, y + 5, Text(d.name).text, 0x03E0);
        DrawText(90, y + 25, "가 격 :", 0xFF0F);
        // Masking off the top bit keeps the number from turning negative as an i32.
        DrawNumber(140, y + 25, static_cast<i32>(d.price & 0x7FFFFFFF), 10, kWhite);
    }
    DrawTradeButtonLooks(ui::kShopLooks);
    DrawScrollBar(g_shopList.thumbOffset);
}

void ShopWindowPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (ui::kShopRows.Contains(x, y)) {
        // At y 170 the row is (170 - 65) / 51 = 2; with firstRow 3 that is entry 5. The check
        // against count keeps presses on rows past the end of the list from changing anything.
        const i32 e = (y - ui::kTradeRowY0) / ui::kTradeRowPitch + g_shopList.firstRow;
        if (e < g_shopList.count) ui::ChangeShopQuantity(e, g_rightClick == 1, CtrlHeld());
    }
    ui::PressTradeButtons(ui::kShopLooks, x, y);
    if (ui::kTradeButtons.scrollUp.Contains(x, y)) ui::ScrollList(g_shopList, false);
    if (ui::kTradeButtons.scrollDown.Contains(x, y)) ui::ScrollList(g_shopList, true);
}

void ShopWindowRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (ui::TradeButtonReleased(ui::kShopLooks, ui::kCancelButton, x, y)) {
        g_leftPanel = kNpcServicePage;
        ClearShopList();
    } else if (ui::TradeButtonReleased(ui::kShopLooks, ui::kResetButton, x, y)) {
        // Stock, item codes and scroll position survive, so the player can start choosing again on
        // the same rows.
        std::memset(g_shopList.quantities, 0, sizeof g_shopList.quantities);
    } else if (ui::TradeButtonReleased(ui::kShopLooks, ui::kConfirmButton, x, y)) {
        ui::ReplayHotKey('C');
        // The quantities have to be sent before the block is zeroed.
        SendBuyList();
        ClearShopList();
    }
}
