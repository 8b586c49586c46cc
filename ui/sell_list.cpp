/*
 * Collects bag items for sale in g_sellList, where an entry counts the slots of one item code and
 * saleMarks flags the slots themselves. A release over the page turns the drag held in g_dragging
 * and g_draggedSlot into an entry, and drawing shows six entries from firstRow on. The buttons
 * empty the list, confirm sending it first. They act on the look their press left in
 * g_buttonPressed, so the press handler has to run before the release handler.
 */
#include "ui/sell_list.h"

#include <cstring>

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "ui/shop.h"

namespace {

constexpr i32 kSellEntries = 10;
constexpr u16 kWhite = 0xFFFF;
constexpr int kChargedKind = 13;

}  // namespace

void ClearSellList() {
    std::memset(&g_sellList, 0, sizeof g_sellList);
}

// Six rows are visible, so the last possible first row is entryCount - 6: 7 entries give range 1
// and step 276, 10 give range 4 and step 69. The thumb offset is left alone, so a caller has to
// reset it along with the first row.
void UpdateSellListScroll() {
    SellList& s = g_sellList;
    s.scrollRange = s.entryCount >= 7 ? static_cast<u16>(s.entryCount - 6) : 0;
    // A list that does not scroll has no step (the shop's guard).
    s.thumbStep = s.scrollRange ? static_cast<u16>(276 / s.scrollRange) : 0;
    s.firstRow = 0;
}

i32 SellPrice(u16 code, u32 bagIndex) {
    const ItemDef& d = ItemDefFor(code);
    // A charged item without a charge count is priced as any other item.
    if (ItemKind(code) == kChargedKind && d.maxCharges != 0) {
        // With price 1000, 10 charges at most and 3 left, one charge is worth 100 and the offer is
        // 100 * 3 / 2 = 150.
        const float perCharge = static_cast<float>(d.price) / static_cast<float>(d.maxCharges);
        return static_cast<i32>(perCharge * static_cast<float>(BagCharges(bagIndex)) / 2.0f);
    }
    return static_cast<i32>((d.price >> 1) & 0x7FFFFFFF);
}

void AddToSellList() {
    const u32 index = g_draggedSlot;
    // The index is validated before it is used on saleMarks; a slot already marked is not counted
    // twice.
    if (index == 0 || !BagSlotValid(index) || g_sellList.saleMarks[index]) return;
    const u16 code = BagItemCode(index);
    // An empty slot would match every free entry.
    if (code == 0) return;
    SellList& s = g_sellList;
    s.firstRow = 0;
    s.thumbOffset = 0;
    for (i32 e = 0; e < kSellEntries; ++e) {
        if (s.itemCodes[e] != code) continue;
        s.counts[e] = static_cast<u16>(s.counts[e] + 1);
        s.saleMarks[index] = 1;
        // The entry remembers just the slot added last, whose charges then set the price shown;
        // the earlier slots stay known through their marks.
        s.bagIndexes[e] = static_cast<u8>(index);
        return;
    }
    for (i32 e = 0; e < kSellEntries; ++e) {
        if (s.itemCodes[e] != 0) continue;
        s.itemCodes[e] = code;
        s.counts[e] = static_cast<u16>(s.counts[e] + 1);
        s.saleMarks[index] = 1;
        s.bagIndexes[e] = static_cast<u8>(index);
        s.entryCount += 1;
        UpdateSellListScroll();
        return;
    }
    // Reached when ten other codes fill the list; the slot stays unmarked.
    ShowSystemMessage("더 이상 담을수 없습니다.");
}

void DrawSellListWindow() {
    using namespace ui;
    DrawFrame(kInterfaceSheet, 5, kSellListPage, kScreen.leftPage.x0, kScreen.leftPage.y0);
    for (i32 r = 0; r < kTradeRows; ++r) {
        const i32 e = g_sellList.firstRow + r;
        if (e >= kSellEntries) break;
        const u16 code = g_sellList.itemCodes[e];
        if (code == 0) continue;
        const i32 y = kTradeRowY0 + kTradeRowPitch * r;
        DrawItemIcon(code, kShopRows.Corner().x, y);
        DrawNumber(257, y + 17, g_sellList.counts[e], 2, kWhite);
        DrawText(90, y + 5, Text(ItemDefFor(code).name).text, 0x03E0);
        DrawText(90, y + 25, "가 격 :", ColourBarCell(88));
        // This is the price of one item, not multiplied by the entry's count.
        DrawNumber(140, y + 25, SellPrice(code, g_sellList.bagIndexes[e]), 10, kWhite);
    }
    DrawTradeButtonLooks(ui::kSellListLooks);
    DrawScrollBar(g_sellList.thumbOffset);
}

void SellListWindowPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    ui::PressTradeButtons(ui::kSellListLooks, x, y);
    if (ui::kTradeButtons.scrollUp.Contains(x, y)) ui::ScrollList(g_sellList, false);
    if (ui::kTradeButtons.scrollDown.Contains(x, y)) ui::ScrollList(g_sellList, true);
}

void SellListWindowRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    // A button acts only after its own press, so an item dropped on a
    // button is only added to the list.
    if (ui::TradeButtonReleased(ui::kSellListLooks, ui::kCancelButton, x, y)) {
        g_leftPanel = kNpcServicePage;
        ClearSellList();
    } else if (ui::TradeButtonReleased(ui::kSellListLooks, ui::kResetButton, x, y)) {
        ClearSellList();
    } else if (ui::TradeButtonReleased(ui::kSellListLooks, ui::kConfirmButton, x, y)) {
        // Sending takes no arguments and relies on the marks, so the list is cleared last.
        SendSellList();
        ui::ReplayHotKey('C');
        ClearSellList();
    }
    if (g_dragging == 1 && x < ui::kScreen.pageSplitX && y < ui::kScreen.dropLimitY)
        AddToSellList();
}
