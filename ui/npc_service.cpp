/*
 * Draws the NPC service page and handles its buttons. NpcServicePress only records a pressed look
 * and plays a sound; NpcServiceRelease acts if the button comes up over the same control whose
 * look is set. Buying sends a request, selling switches the left page, and repair first arms a
 * mode through g_repairArmed, then sends the selected bag slot. Drawing, press and release all ask
 * NpcOffersRepair, so the repair button shows and works under the same condition.
 */
#include "ui/npc_service.h"

#include <cstring>

#include "core/command_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "net/commands.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "ui/sell_list.h"
#include "world/view_panel.h"

namespace {

constexpr u16 kWhite = 0xFFFF;
constexpr u16 kBoxOutline = 0x000F;

const NpcInfo* CurrentNpc() {
    // An index outside the table means no NPC: the window then has no name and offers no repair.
    return g_currentNpc < kNpcCapacity ? &g_npcs[g_currentNpc] : nullptr;
}

// A white text with the box's outline, centred on x 160.
void BoxLine(const char* text, i32 y) {
    // Half of 6 pixels per byte: a text of 10 bytes starts at x 130. A two-byte character counts
    // as two.
    const i32 n = static_cast<i32>(std::strlen(text));
    ui::DrawTextOutlined(160 - 3 * n, y, text, kWhite, kBoxOutline);
}

void DrawRepairBox() {
    ui::FillRect(52, 172, 258, 298, 0);
    // The renderer is called directly here, so the buffer test that the ui drawing helpers make
    // themselves has to be repeated.
    if (g_workPixels)
        g_renderer.BevelRect(g_workPixels, 50, 170, 260, 300, 0, 1, g_workPitchPixels);
    BoxLine("(충전/수리)", 140);
    BoxLine("항목을 선택하세요", 155);
    const u32 slot = g_selectedBagSlot;
    const u16 code = BagItemCode(slot);
    // With an empty slot selected the box still shows its two heading lines.
    if (code == 0) return;
    const ItemDef& d = ItemDefFor(code);
    BoxLine(ui::Text(d.name).text, 175);
    ui::DrawItemIcon(code, 144, 219);
    ui::DrawNumber(133, 195, BagCharges(slot), 3, kWhite);
    ui::DrawTextOutlined(157, 195, "/", kWhite, kBoxOutline);
    ui::DrawNumberLeft(169, 195, d.maxCharges, 3, kWhite);
    const int kind = ItemKind(code);
    // The price is shown for these two kinds only; the charges appear for every item.
    if (kind == 6 || kind == 19) {
        BoxLine("(수리/충전) 비용", 265);
        ui::DrawNumber(166, 280, RepairCost(slot), 3, kWhite);
    }
}

}  // namespace

bool NpcOffersRepair() {
    const NpcInfo* npc = CurrentNpc();
    return npc && npc->npcType >= 2 && npc->npcType <= 4;
}

i32 RepairCost(u32 bagIndex) {
    const u16 code = BagItemCode(bagIndex);
    const ItemDef& d = ItemDefFor(code);
    // Signed before subtracting, so an item with more charges than its maximum gives a negative
    // number and costs 0. With maximum 20, 5 charges left and repairCost 3, the price is 45.
    const i32 missing = static_cast<i32>(d.maxCharges) - static_cast<i32>(BagCharges(bagIndex));
    return missing > 0 ? static_cast<i32>(d.repairCost) * missing : 0;
}

void DrawNpcServiceWindow() {
    using namespace ui;
    DrawFrame(kInterfaceSheet, 5, kNpcServicePage, kScreen.leftPage.x0, kScreen.leftPage.y0);
    // Frames 0 to 2 are buy, sell and repair at rest, and 3 to 5 the same buttons pressed.
    DrawFrame(kInterfaceSheet, 11, 3 * g_npcButtonPressed[kBuyLook], kNpcService.buy.Corner());
    DrawFrame(kInterfaceSheet, 11, 3 * g_npcButtonPressed[kSellLook] + 1,
              kNpcService.sell.Corner());
    if (const NpcInfo* npc = CurrentNpc()) {
        const Text name(npc->name);
        DrawTextOutlined(160 - name.n * 6 / 2, 11, name.text, 0xFF0F, 0x001F);
    }
    if (g_buttonPressed[kNpcCloseLook] == 1)
        DrawFrame(kInterfaceSheet, 1, 0, kNpcService.close.Corner());
    if (!NpcOffersRepair()) return;
    DrawFrame(kInterfaceSheet, 11, 3 * g_npcButtonPressed[kRepairLook] + 2,
              kNpcService.repair.Corner());
    if (g_repairArmed == 1) DrawRepairBox();
}

void NpcServicePress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (ui::kNpcService.buy.Contains(x, y)) {
        g_npcButtonPressed[ui::kBuyLook] = 1;
        ui::PlayInterfaceSound(0);
    }
    // Repair is offered only where its button is drawn.
    if (ui::kNpcService.repair.Contains(x, y) && NpcOffersRepair()) {
        g_npcButtonPressed[ui::kRepairLook] = 1;
        ui::PlayInterfaceSound(0);
    }
    if (ui::kNpcService.sell.Contains(x, y)) {
        g_npcButtonPressed[ui::kSellLook] = 1;
        ui::PlayInterfaceSound(0);
    }
    if (ui::kNpcService.close.Contains(x, y)) {
        g_buttonPressed[ui::kNpcCloseLook] = 1;
        ui::PlayInterfaceSound(2);
    }
}

void NpcServiceRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (ui::kNpcService.buy.Contains(x, y) && g_npcButtonPressed[ui::kBuyLook] == 1) {
        SendOpenShop();
    } else if (ui::kNpcService.sell.Contains(x, y) && g_npcButtonPressed[ui::kSellLook] == 1) {
        // Emptied before the page is shown, so nothing from an earlier sale is left in the list.
        ClearSellList();
        g_leftPanel = kSellListPage;
    } else if (ui::kNpcService.close.Contains(x, y) && g_buttonPressed[ui::kNpcCloseLook] == 1) {
        // Closing also puts the left side back to the character page and disarms repair, so the
        // next opening starts fresh.
        g_panelLayout = WithPage(g_panelLayout, kLeftPageOpen, false);
        g_chatOffsetX = 0;
        g_leftPanel = kCharacterPage;
        g_repairArmed = 0;
    } else if (ui::kNpcService.repair.Contains(x, y) && g_npcButtonPressed[ui::kRepairLook] == 1 &&
               NpcOffersRepair()) {
        // The first release arms, a later one sends. Slot 0 holds the gold and is refused, as is
        // an empty slot. Repair stays armed after sending, so another item can follow.
        if (g_repairArmed != 1) {
            g_repairArmed = 1;
        } else if (g_selectedBagSlot > 0 && BagItemCode(g_selectedBagSlot) != 0) {
            SendRepairItem();
        }
    }
}
