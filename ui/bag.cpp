/*
 * Draws the bag page and turns mouse presses on it into a selection, a use request, a drag or a
 * change of tab. Slot indexes run along rows of 30 columns, and Scroll() decides which five
 * columns are on screen, so drawing and hit testing both go through it. A press leaves its result
 * in shared globals: DrawBag reads the selection, while the character and exchange windows read
 * g_dragging and g_draggedSlot on release. Slot 0 stands for the gold and is handled apart from
 * the item slots.
 */
#include "ui/bag.h"

#include "core/item_rules.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "platform/window.h"
#include "ui/hover.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "world/actors.h"

using ui::kBag;

namespace {

constexpr u16 kWhite = 0xFFFF;

// The first column shown, held to the six tabs (0, 5, ... 25).
i32 Scroll() {
    const i32 s = g_bagScroll;
    // A value between two tabs rounds down to the nearer left one: 13 gives 13 - 3 = 10. Stopping
    // at 25 keeps the five shown columns within 25 to 29, the end of a row.
    return s < 0 ? 0 : (s > 25 ? 25 : s - s % 5);
}

bool Worn(i32 index) {
    return index != 0 && IsEquipped(static_cast<u16>(index));
}

// Rows without an item hold bag index 0, so slot 0 has to be ruled out first or it would match any
// free row.
bool Offered(i32 index) {
    if (g_exchangeState != 2 || index == 0) return false;
    for (u8 b : g_exchangeSides[0].bagIndexes)
        if (b == index) return true;
    return false;
}

bool MarkedForSale(i32 index) {
    // The range test comes first because it guards the array read after it.
    return index >= 0 && index < kBagSlotCount && g_sellList.saleMarks[index] != 0;
}

// The top-left of grid cell (c, r), where its icon stands.
ui::Point CellAt(i32 c, i32 r) {
    return {ui::kBagGridX0 + ui::kBagCell * c, ui::kBagGridY0 + ui::kBagCell * r};
}

// Later calls paint over earlier ones: the frames of a worn item first, then the icon, then the
// charges and the letters P, E and S, which would be hidden if drawn before it.
void DrawCell(i32 c, i32 r, i32 index) {
    const ui::Point at = CellAt(c, r);
    const i32 x = at.x, y = at.y;
    const u16 code = BagItemCode(static_cast<u32>(index));
    if (Worn(index)) {
        ui::FrameRect(x + 1, y - 1, x + 45, y + 45, 0xFFFF);
        ui::FrameRect(x + 3, y + 1, x + 43, y + 43, 0x001F);
    }
    if (code != 0) {
        // An item that CanUseItem refuses is still shown, but tinted.
        if (CanUseItem(code))
            ui::DrawItemIcon(code, x, y);
        else
            ui::DrawItemIcon(code, x, y, ui::Blit::Tint, 0xF000);
    }
    // Slot 0 gets a fixed picture whatever its code, since the gold can be there without an item
    // code.
    if (index == 0) ui::DrawFrame(kItemIconSet, 0, 0, at);
    if (ItemKind(code) == 13) ui::DrawNumber(x + 27, y + 33, BagCharges(index), 3, kWhite);
    if (Worn(index)) ui::DrawTextOutlined(x + 6, y + 1, "P", 0x007F, 0);
    if (Offered(index)) ui::DrawTextOutlined(x + 6, y + 30, "E", 0x07E0, 0);
    if (MarkedForSale(index)) ui::DrawTextOutlined(x + 37, y, "S", 0xF000, 0xFFFF);
}

// One line of the item details: a label outlined on black, and its number
// in the label's colour unless the line gives its own.
struct Line {
    const char* label;
    i32 labelX;
    u16 colour;
    i32 value;
    i32 valueX;  // absolute
    i32 cells;
    // Kept wider than a u16 colour so that -1 can mean "use the label's colour" while 0 remains a
    // usable colour.
    i32 valueColour = -1;
};

void DrawLine(const Line& l, i32 y) {
    ui::DrawTextOutlined(l.labelX, y, l.label, l.colour, 0);
    const u16 valueColour = l.valueColour < 0 ? l.colour : static_cast<u16>(l.valueColour);
    ui::DrawNumber(l.valueX, y, l.value, l.cells, valueColour);
}

// Both figures share the line at y 90. Alone, either one starts at x 444; together they move 80
// pixels apart from it, to 364 and 524. A maximum attack of 0 hides the attack even if a minimum
// is set, and equal limits print one number instead of a range.
void DrawAttackAndDefence(const ItemDef& d) {
    const bool attack = d.maxAttack != 0, defence = d.defence != 0;
    if (attack) {
        const i32 x = defence ? 364 : 444;
        ui::DrawTextOutlined(x, 90, "공격력 :", 0xF800, 0);
        if (d.minAttack != d.maxAttack) {
            ui::DrawNumber(x + 56, 90, d.minAttack, 3, 0xFF00);
            ui::DrawText(x + 80, 90, "-", 0xFF00);
            ui::DrawNumberLeft(x + 92, 90, d.maxAttack, 4, 0xFF00);
        } else {
            ui::DrawNumber(x + 56, 90, d.maxAttack, 4, 0xF800);
        }
    }
    if (defence) {
        const i32 x = attack ? 524 : 444;
        ui::DrawTextOutlined(x, 90, "방어력 :", 0x003F, 0);
        ui::DrawNumber(x + 56, 90, d.defence, 4, 0x003F);
    }
}

// Worn items: attack, defence, bonuses, requirements, the built-in spell
// and the range, the lines after the first stacked 15 pixels apart.
void DrawEquipmentDetails(const ItemDef& d, int kind, i32 index) {
    DrawAttackAndDefence(d);
    i32 y = 105;
    const Line lines[] = {
        {"+   힘 :", 444, 0x07E0, d.strengthBonus, 500, 4},
        {"+ 민첩 :", 444, 0x07E0, d.dexterityBonus, 500, 4},
        {"+ 체질 :", 444, 0x07E0, d.constitutionBonus, 500, 4},
        {"+ 지능 :", 444, 0x07E0, d.intelligenceBonus, 500, 4},
        {"최소 등급 :", 435, 0xF10F, d.levelReq, 499, 4},
        {"최소 힘 :", 441, 0xF10F, d.strengthReq, 500, 4},
        {"최소 민첩 :", 435, 0xF10F, d.dexterityReq, 496, 4},
        {"최소 체질 :", 435, 0xF10F, d.constitutionReq, 496, 4},
        {"최소 지능 :", 435, 0xF10F, d.intelligenceReq, 496, 4},
    };
    for (const Line& l : lines) {
        // A zero value takes no row, so later lines move up. With just a strength bonus and a
        // level requirement, they stand at 105 and 120 and the next line starts at 135.
        if (l.value == 0) continue;
        DrawLine(l, y);
        y += 15;
    }
    // A built-in spell of 255 means the item has none, and must be ruled out before SpellDefFor is
    // asked for it. The charges come from the bag slot, not the item's definition, which is why
    // index is passed in.
    if ((kind == 6 || kind == 19) && d.builtInSpell != 255) {
        const u16 cell8 = ui::ColourBarCell(8);
        const ui::Text spell(SpellDefFor(d.builtInSpell).name);
        ui::DrawTextOutlined(435, y, "내장 주술 :", 0xF10F, 0);
        ui::DrawText(502, y, spell.text, cell8);
        y += 15;
        ui::DrawTextOutlined(435, y, "주술 횟수 :", 0xF10F, 0);
        ui::DrawNumber(502, y, BagCharges(index), 4, cell8);
        y += 15;
    }
    if (kind == 4 || kind == 17) DrawLine({"공격 범위 :", 435, 0xF10F, d.range, 502, 4}, y);
}

// A spell book: what reading the spell it teaches takes.
void DrawBookDetails(u16 code) {
    // The spell's id is the high byte of the item code: 0x0C0E gives 12. It is checked before the
    // spell table is read.
    const u32 spell = code >> 8;
    if (!SpellIdValid(spell)) return;
    const SpellDef& s = SpellDefFor(spell);
    if (s.readGrade != 0)
        DrawLine({"독해가능 등급 :", 423, 0xFF0F, s.readGrade, 423 + 96, 4, kWhite}, 90);
    if (s.readMagicPower != 0)
        DrawLine({"독해가능 주술등급 :", 411, 0xFF0F, s.readMagicPower, 411 + 120, 4, kWhite}, 105);
    static const char* const kClasses[4] = {"퇴마무사", "강신술사", "천상궁사", "금강력사"};
    // 255 means every class and 0 to 3 pick a name from the table. Any other value leaves who
    // null, and the label then stands without a name.
    const char* who = s.readClass == 255 ? "전체공용"
                      : s.readClass < 4  ? kClasses[s.readClass]
                                         : nullptr;
    ui::DrawTextOutlined(405, 120, "독해가능 주술자 :", 0xFF0F, 0);
    if (who) ui::DrawText(405 + 108, 120, who, kWhite);
}

void DrawDetails(i32 index) {
    const u16 code = BagItemCode(static_cast<u32>(index));
    const ItemDef& d = ItemDefFor(code);
    const int kind = ItemKind(code);

    const ui::Text name(d.name);
    // Text is centred on x 480 at 6 pixels per unit of n, hence the 3 * n. With n = 8 the name
    // covers 456 to 504, the left arrows start at 444, 12 pixels before it, and the right ones at
    // 504.
    ui::DrawText(468 - 3 * name.n, 52, "<<", kWhite);
    ui::DrawTextOutlined(480 - 3 * name.n, 52, name.text, ui::ColourBarCell(8), 0);
    ui::DrawText(480 + 3 * name.n, 52, ">>", kWhite);

    if (kind == 1 && d.hpRecovery != 0)
        DrawLine({"체력 회복력 :", 429, 0xFF0F, d.hpRecovery, 429 + 84, 3, kWhite}, 90);
    if (kind == 2 && d.mpRecovery != 0)
        DrawLine({"기력 회복력 :", 429, 0xFF0F, d.mpRecovery, 429 + 84, 3, kWhite}, 90);
    // Kind 14 is left out because DrawBookDetails lays out its own lines at the same heights.
    if ((kind >= 3 && kind <= 13) || (kind >= 16 && kind <= 25))
        DrawEquipmentDetails(d, kind, index);
    if (kind == 14) DrawBookDetails(code);

    const ui::Text d1(d.description1), d2(d.description2);
    ui::DrawTextOutlined(480 - 3 * d1.n, 175, d1.text, kWhite, 0);
    ui::DrawTextOutlined(480 - 3 * d2.n, 190, d2.text, kWhite, 0);
}

}  // namespace

void DrawBag() {
    if (g_buttonPressed[ui::kBagCloseLook] == 1)
        ui::DrawFrame(kInterfaceSheet, 1, 0, kBag.close.Corner());
    const i32 scroll = Scroll();
    const i32 selected = g_selectedBagSlot;
    // The fill goes down before the cells so that the icon stands on top of it. For slot 37 with
    // scroll 5, the column is 37 % 30 - 5 = 2 in row 1; a selection on another tab falls outside 0
    // to 4 and is not filled.
    if (BagSlotValid(selected)) {
        // Only a column shown has its cell filled.
        const i32 c = selected % ui::kBagSlotsPerRow - scroll;
        if (c >= 0 && c < ui::kBagColumnsShown) {
            const ui::Point at = CellAt(c, selected / ui::kBagSlotsPerRow);
            ui::FillRect(at.x + 1, at.y, at.x + 46, at.y + 44, 0x000F);
        }
    }
    for (i32 r = 0; r < ui::kBagRows; ++r)
        for (i32 c = 0; c < ui::kBagColumnsShown; ++c)
            DrawCell(c, r, r * ui::kBagSlotsPerRow + c + scroll);
    const i32 tab = scroll / 5;
    ui::DrawFrame(kInterfaceSheet, 9, tab, kBag.tabImage.x + ui::kBagTabWidth * tab,
                  kBag.tabImage.y);
    // Details follow the selection even when its column is scrolled out of view. Slot 0 passes
    // without an item code, other empty slots do not.
    if (BagSlotValid(selected) && (selected == 0 || BagItemCode(selected) != 0))
        DrawDetails(selected);
    ui::DrawNumber(460, 380, g_gold, 10, kWhite);
}

void BagPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kBag.close.Contains(x, y)) {
        g_buttonPressed[ui::kBagCloseLook] = 1;
        ui::PlayInterfaceSound(2);
    } else if (kBag.grid.Contains(x, y)) {
        const i32 index = ui::BagSlotAt(x, y, Scroll());
        // Either mouse button selects the slot, and this happens before the test for a right
        // click, so an empty cell can be selected too.
        g_selectedBagSlot = static_cast<u8>(index);
        const u16 code = BagItemCode(static_cast<u32>(index));
        if (g_rightClick == 1) {
            const CharInfo* me = FindOwnCharacter();
            // The own character may not be found, so the pointer is tested before its state is
            // read. A worn item is not sent for use from here.
            const bool able = me && !IsDyingOrDead(*me);
            if (able && ItemKind(code) != 0 && !IsEquipped(static_cast<u16>(index)) &&
                CanUseItem(code))
                SendUseItem(static_cast<u8>(index), 2);
        } else if (code != 0 || index == 0) {
            // Starts a drag that the release handlers of the other windows finish. An empty slot
            // cannot be dragged, except slot 0, which carries gold into an exchange.
            g_dragging = 1;
            g_draggedSlot = static_cast<u16>(index);
            g_cursorKind = 3;
            // The platform cursor is set only when it differs from the one already shown.
            if (g_shownCursorKind != 3) {
                plat::SetCursor(plat::CursorKind::Interact);
                g_shownCursorKind = 3;
            }
        }
    } else if (kBag.tabs.Contains(x, y)) {
        // Stores the first column of the tab under the pointer: the third tab gives 2 * 5 = 10, a
        // multiple of 5 as Scroll() expects.
        g_bagScroll = static_cast<i16>(((x - ui::kBagTabX0) / ui::kBagTabWidth) * 5);
    }
}

void BagRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kBag.close.Contains(x, y) && g_buttonPressed[ui::kBagCloseLook] == 1) ui::ReplayHotKey('I');
}
