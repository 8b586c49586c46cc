/*
 * Draws the character page and handles the mouse on it: raising attributes, wearing an item
 * dragged from the bag and taking one off with a right click. Figures come from globals, and
 * changes are requested through the Send calls rather than written here. StatRow and StatRowY tie
 * the drawn "+" buttons to the rows that are hit, and g_statPoints decides whether those buttons
 * exist at all.
 */
#include "ui/char_window.h"

#include "core/item_rules.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"

using ui::kCharWindow;

namespace {

constexpr u16 kWhite = 0xFFFF;
constexpr u16 kNameColour = 0xEEEE;

// Drawing, press and release all ask this, so buttons that are not shown cannot be clicked.
bool StatButtonsLive() {
    return g_statPoints > 0;
}

// The "+" row under y (inside the buttons' box).
i32 StatRow(i32 y) {
    // The inverse of StatRowY by whole division. The result indexes g_statButtonPressed, so
    // callers first check that the point is inside the box.
    return (y - ui::kStatRowY0) / ui::kStatRowHeight;
}

// The top of attribute row i and of its "+" button.
i32 StatRowY(i32 i) {
    return ui::kStatRowY0 + ui::kStatRowHeight * i;
}

// Kinds that can be worn: 3..14 and 16..25.
bool Wearable(int kind) {
    // Kind 14, which the bag describes as a spell book, passes as well; kind 15 does not.
    return (kind >= 3 && kind <= 14) || (kind >= 16 && kind <= 25);
}

}  // namespace

void DrawCharacterWindow() {
    using ui::DrawNumber;
    ui::DrawFrame(kInterfaceSheet, 5, kCharacterPage, ui::kScreen.leftPage.x0,
                  ui::kScreen.leftPage.y0);

    const ui::Text name(g_myName);
    // Centres the name on x 248 at 6 pixels per unit of n: n = 10 starts it at 218.
    ui::DrawText(248 - name.n * 6 / 2, 70, name.text, kNameColour);
    DrawNumber(276, 83, g_level, 3, kWhite);
    DrawNumber(240, 97, g_exp, 9, kWhite);
    DrawNumber(264, 118, g_hp, 5, kWhite);
    DrawNumber(264, 132, g_mp, 5, kWhite);
    for (i32 i = 0; i < 4; ++i)
        DrawNumber(270, StatRowY(i), static_cast<i32>(g_attributes[i]), 4, kWhite);
    DrawNumber(270, 238, g_attack, 4, kWhite);
    DrawNumber(270, 252, g_defence, 4, kWhite);
    DrawNumber(264, 266, g_stamina, 5, kWhite);
    // The remaining points and the buttons disappear together once the points reach 0.
    if (StatButtonsLive()) {
        DrawNumber(270, 209, g_statPoints, 4, kNameColour);
        for (i32 i = 0; i < 4; ++i)
            ui::DrawFrame(kInterfaceSheet, 12, g_statButtonPressed[i], kCharWindow.statButtons.x0,
                          StatRowY(i));
    }
    for (i32 i = 0; i < 4; ++i) {
        ui::DrawText(84, 308 + 14 * i, "/", kWhite);
        DrawNumber(60, 308 + 14 * i, g_figurePairs[0][i], 3, kWhite);
        ui::DrawNumberLeft(96, 308 + 14 * i, g_figurePairs[1][i], 3, kWhite);
    }
    for (i32 j = 0; j < 5; ++j) DrawNumber(212, 313 + 14 * j, g_weaponSkills[j], 3, kWhite);
    DrawNumber(212, 383, g_magicPower, 3, kWhite);
    for (i32 e = 0; e < kEquipSlotCount; ++e) {
        const u16 code = EquippedItemCode(e);
        // An empty equipment slot has code 0 and draws no icon.
        if (code == 0) continue;
        const ui::Point at = kCharWindow.equipment[e].Corner();
        ui::DrawItemIcon(code, at.x, at.y);
    }
    if (g_buttonPressed[ui::kCharacterCloseLook] == 1)
        ui::DrawFrame(kInterfaceSheet, 1, 0, kCharWindow.close.Corner());
}

void CharacterWindowPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kCharWindow.close.Contains(x, y)) {
        g_buttonPressed[ui::kCharacterCloseLook] = 1;
        ui::PlayInterfaceSound(2);
    }
    if (StatButtonsLive() && kCharWindow.statButtons.Contains(x, y)) {
        g_statButtonPressed[StatRow(y)] = 1;
        ui::PlayInterfaceSound(0);
    }
}

void CharacterWindowRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kCharWindow.close.Contains(x, y) && g_buttonPressed[ui::kCharacterCloseLook] == 1)
        ui::ReplayHotKey('C');
    // Ends a drag begun in the bag. The slot is validated before its item code is looked up, and
    // an item already worn is not sent again. The drop position picks the last argument: x 100
    // sends 0, x 200 sends 1.
    if (g_dragging == 1 && x < ui::kScreen.pageSplitX && y < ui::kScreen.dropLimitY &&
        BagSlotValid(g_draggedSlot)) {
        const int kind = ItemKind(BagItemCode(g_draggedSlot));
        if (Wearable(kind) && !IsEquipped(g_draggedSlot))
            SendUseItem(static_cast<u8>(g_draggedSlot), x < 160 ? 0 : 1);
    }
    if (StatButtonsLive() && kCharWindow.statButtons.Contains(x, y)) {
        // The row is taken from where the button is released, not from where it was pressed.
        const i32 row = StatRow(y);
        g_statButtonPressed[row] = 1;
        SendRaiseStat(static_cast<u8>(row));
    }
    if (g_rightClick == 1) {
        for (i32 e = 0; e < kEquipSlotCount; ++e) {
            // Goes on past slots that are empty or not under the pointer; the first match is sent
            // and ends the search.
            if (!kCharWindow.equipment[e].Contains(x, y) || EquippedItemCode(e) == 0) continue;
            SendUnequip(static_cast<u8>(e));
            RecalcPlayerStats();
            return;
        }
    }
}
