/*
 * Paints the bar from the player's globals on each draw, and turns presses and releases on it into
 * changes of those globals, quick-slot commands and replayed hot keys. A press flips the run and
 * PK lamps at once, but for the menu button, the popup buttons and the chat selector it only sets
 * a flag. The release finishes those, and also ends a drag of an item or a spell onto a slot.
 * Drawing reads the same flags to pick the pushed, open or highlighted look.
 */
#include "ui/statusbar.h"

#include "core/player.h"
#include "core/quick_slots.h"
#include "core/tables.h"
#include "net/commands.h"
#include "platform/window.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "world/actors.h"

using ui::kStatusBar;

namespace {

// Rows of a gauge shown for value v of a gauge `rows` high whose full value
// is `full`: the ratio in double precision held as a float, times the value,
// truncated, held to 0..rows. A full value of 0 or less shows nothing.
i32 GaugeRows(double value, double full, i32 rows) {
    // Leaving early for a full value of 0 also keeps the division below from dividing by zero.
    if (full <= 0 || value <= 0) return 0;
    // With 77 rows, a full value of 154 and a value of 51, the ratio is 0.5 and 25.5 is cut to 25
    // rows.
    const float ratio = static_cast<float>(rows / full);
    const i32 f = static_cast<i32>(static_cast<float>(value) * ratio);
    return f < 0 ? 0 : (f > rows ? rows : f);
}

// An image that fills from the bottom: its last f of `rows` rows, at the
// places they take when the whole image stands at (x, y).
void Fill(i64 a, i64 frame, i32 x, i32 y, i32 rows, i32 f) {
    // For y 367, 77 rows and f 25, the drawing skips 52 rows and starts at y 419, so the bottom
    // edge stays in place while the top edge moves.
    if (f > 0) ui::DrawFrameFrom(kInterfaceSheet, a, frame, x, y + rows - f, rows - f);
}

// Experience rows: between this level's threshold and the next. The last
// level of the table has no next threshold and shows a full gauge; a level
// past the table shows none.
i32 ExperienceRows() {
    const u32 level = g_level;
    // Both size tests must come before the table reads, since level + 1 is used as an index.
    if (level + 1 == static_cast<u32>(kLevelTableSize)) return 60;
    if (level + 1 > static_cast<u32>(kLevelTableSize)) return 0;
    const i64 lo = g_levelTable[level], hi = g_levelTable[level + 1];
    if (hi - lo <= 0) return 0;
    // With thresholds 1000 and 1480, 1200 experience gives a ratio of 0.125 and 25 of the 60 rows.
    const float ratio = static_cast<float>(60.0 / static_cast<double>(hi - lo));
    const i32 f = static_cast<i32>(static_cast<float>(g_exp - lo) * ratio);
    return f < 0 ? 0 : (f > 60 ? 60 : f);
}

// A quick slot shows a bag slot 1..89; 0 and anything past the bag is empty.
u16 QuickSlotCode(u16 slot) {
    return slot == 0 ? 0 : BagItemCode(slot);
}

// The selector row under the mouse, or -1.
i32 ChatRowUnderMouse() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (!kStatusBar.chatModeRows.Contains(x, y)) return -1;
    // Rows count upward: the topmost is 3 and the bottom one is 0. The range test covers a point
    // of the region that falls outside the four rows.
    const i32 r = 3 - (y - ui::kChatRowBaseY) / ui::kChatRowHeight;
    return r >= 0 && r <= 3 ? r : -1;
}

void DrawTilePosition() {
    const CharInfo* me = FindOwnCharacter();
    if (!me) return;
    ui::DrawNumber(26, 463, me->tileX, 3, 0xFFFF);
    ui::DrawText(50, 463, "/", 0xFFFF);
    ui::DrawNumberLeft(56, 463, me->tileY, 3, 0xFFFF);
}

// Key codes the popup's buttons replay, -1 for the buttons that do nothing.
constexpr int kPopupKeys[7] = {'C', 'I', 'M', -1, -1, -1, plat::kVkEscape};

// Binds the dragged bag slot to the quick slot under x. Each refusal returns before anything is
// sent or stored. The index q is not range-checked here, so x must already lie in the item slot
// region, as the release handler tests.
bool DropOnItemSlot(i32 x) {
    const i32 q = (x - ui::kItemSlotX0) / ui::kQuickSlotPitch;
    if (!BagSlotValid(g_draggedSlot)) return false;
    const u16 code = BagItemCode(g_draggedSlot);
    const int kind = ItemKind(code);
    if (kind != 1 && kind != 2 && kind != 13 && kind != 15) return false;
    // The comparison is by item code, not by bag slot, so a second stack of an item already bound
    // is refused too.
    for (int n = 0; n < 4; ++n)
        if (QuickSlotCode(g_quickSlots[n]) == code) return false;
    // The local slot is set right after sending, without waiting for an answer. The recount
    // follows because the numbers drawn on the icons belong to the new binding.
    SendSetQuickSlot(static_cast<u8>(q), static_cast<u8>(g_draggedSlot));
    g_quickSlots[q] = g_draggedSlot;
    RecountQuickSlots();
    ui::PlayInterfaceSound(1);
    return true;
}

bool DropOnSpellSlot(i32 x) {
    const i32 q = (x - ui::kSpellSlotX0) / ui::kQuickSlotPitch;
    if (!SpellIdValid(g_draggedSpell)) return false;
    for (int n = 0; n < 4; ++n)
        if (g_spellQuickSlots[n] == g_draggedSpell) return false;
    // The command numbers item slots 0..3 and spell slots 4..7, so the second spell slot goes out
    // as 5.
    SendSetQuickSlot(static_cast<u8>(q + 4), static_cast<u8>(g_draggedSpell));
    g_spellQuickSlots[q] = g_draggedSpell;
    ui::PlayInterfaceSound(1);
    return true;
}

}  // namespace

void DrawStatusBar() {
    using ui::DrawFrame;
    // The two background halves come first, because later calls paint over them.
    DrawFrame(kInterfaceSheet, 3, 0, 0, 362);
    DrawFrame(kInterfaceSheet, 3, 1, 320, 362);

    // The clamp writes to the global itself, so other readers of the value see the reduced one
    // too. Mana and stamina below work the same way.
    if (g_hp > g_maxHp) g_hp = g_maxHp;
    Fill(0, 0, 18, 367, 77, GaugeRows(g_hp, g_maxHp, 77));
    if (g_mp > g_maxMp) g_mp = g_maxMp;
    Fill(0, 2, 66, 408, 64, GaugeRows(g_mp, g_maxMp, 64));

    if (g_pkMode == 1) DrawFrame(kInterfaceSheet, 18, 0, kStatusBar.pkLampImage, ui::Blit::Half);
    Fill(15, 0, 104, 392, 60, ExperienceRows());
    if (g_stamina > g_maxStamina) g_stamina = g_maxStamina;
    Fill(15, 1, 103, 388, 62, GaugeRows(g_stamina, g_maxStamina, 62));
    if (g_runMode == 1) DrawFrame(kInterfaceSheet, 16, 0, kStatusBar.runLampImage);

    for (i32 i = 0; i < 4; ++i) {
        const u16 code = QuickSlotCode(g_quickSlots[i]);
        if (code == 0) continue;
        const i32 dx = ui::kQuickSlotPitch * i;
        ui::DrawItemIcon(code, ui::kItemSlotX0 + dx, kStatusBar.itemIconY);
        ui::DrawNumberShadowed(kStatusBar.itemCount.x + dx, kStatusBar.itemCount.y,
                               g_quickSlotCounts[i], 3, 0xFFFF, 0);
    }
    // 255 marks an empty spell slot, whereas an empty item slot is 0.
    for (i32 i = 0; i < 4; ++i)
        if (g_spellQuickSlots[i] != 255)
            ui::DrawSpellIcon(g_spellQuickSlots[i], kStatusBar.spellIcons[i].x,
                              kStatusBar.spellIcons[i].y);

    const i32 chatX = kStatusBar.chatModeImageX, buttonY = ui::ChatRowImageY(-1);
    if (g_chatModePopup == 1) {
        DrawFrame(kInterfaceSheet, 13, g_chatMode, chatX, buttonY, ui::Blit::Tint, 0xF000);
        const i32 under = ChatRowUnderMouse();
        for (i32 r = 0; r < 4; ++r)
            DrawFrame(kInterfaceSheet, 13, r, chatX, ui::ChatRowImageY(r),
                      r == under ? ui::Blit::Tint : ui::Blit::Plain, 0x000F);
    } else {
        DrawFrame(kInterfaceSheet, 13, g_chatMode, chatX, buttonY);
    }

    // Open and pressed combine into frames 0..3: closed, closed and pressed, open, open and
    // pressed.
    DrawFrame(kInterfaceSheet, 2, 2 * g_menuPopupOpen + g_menuPopupButtonPressed,
              kStatusBar.menuButtonImage);
    if (g_menuPopupOpen == 1)
        for (i32 b = 0; b < 7; ++b)
            DrawFrame(kInterfaceSheet, 8, b, ui::kPopupButtonX0 + ui::kPopupButtonWidth * b,
                      kStatusBar.popupImageY + 2 * g_buttonPressed[ui::kPopupLooks + b]);
    DrawFrame(kInterfaceSheet, 17, 0, 240, 403);
    DrawTilePosition();
}

void HandleStatusBarPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kStatusBar.menuButton.Contains(x, y)) {
        g_menuPopupButtonPressed = 1;
        ui::PlayInterfaceSound(0);
    } else if (kStatusBar.runLamp.Contains(x, y)) {
        g_runMode = g_runMode ? 0 : 1;
        ui::PlayInterfaceSound(0);
    } else if (kStatusBar.pkLamp.Contains(x, y)) {
        g_pkMode = g_pkMode ? 0 : 1;
        ui::PlayInterfaceSound(0);
    } else if (kStatusBar.chatModeButton.Contains(x, y) && g_menuPopupOpen != 1) {
        // The selector opens on the press, and the release over a row makes the choice.
        g_chatModePopup = 1;
    } else if (kStatusBar.popup.Contains(x, y) && g_menuPopupOpen == 1) {
        g_clickConsumed = 1;
        g_buttonPressed[ui::kPopupLooks + (x - ui::kPopupButtonX0) / ui::kPopupButtonWidth] = 1;
    }
}

void HandleStatusBarRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kStatusBar.menuButton.Contains(x, y) && g_menuPopupButtonPressed == 1) {
        g_menuPopupOpen = g_menuPopupOpen ? 0 : 1;
        // Returning here keeps the release that toggles the popup from also being tested against
        // the popup's buttons below.
        return;
    }
    if (kStatusBar.chatModeRows.Contains(x, y) && g_chatModePopup == 1) {
        // A point below the last row gives a negative number, which the u8 cast turns into a large
        // one (-1 becomes 255), so it falls back to mode 0.
        const u8 mode = static_cast<u8>(3 - (y - ui::kChatRowBaseY) / ui::kChatRowHeight);
        g_chatMode = mode > 3 ? 0 : mode;
    } else if (kStatusBar.itemSlots.Contains(x, y) && g_dragging == 1) {
        DropOnItemSlot(x);
    } else if (kStatusBar.spellSlots.Contains(x, y) && g_draggingSpell == 1) {
        DropOnSpellSlot(x);
    }
    if (g_menuPopupOpen == 1 && kStatusBar.popup.Contains(x, y)) {
        // The release position alone picks the key: the third button replays 'M'. A -1 button
        // leaves the popup open.
        const int key = kPopupKeys[(x - ui::kPopupButtonX0) / ui::kPopupButtonWidth];
        if (key >= 0) {
            ui::ReplayHotKey(key);
            g_menuPopupOpen = 0;
        }
    }
}
