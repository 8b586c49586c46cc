/*
 * Shows one page of five spells from the chosen school and turns presses on it into a selection, a
 * drag or a request to raise a spell. The tabs write g_spellSchool and g_spellPage, and both
 * drawing and presses read them back through ShownPage, so they agree on which spell a row holds.
 * A row is filled in when its spell has a level or is the one built into the wielded weapon.
 */
#include "ui/spellbook.h"

#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "world/actors.h"

using ui::kSpellBook;

namespace {

constexpr u16 kWhite = 0xFFFF;
constexpr i32 kPagesPerSchool = 10, kRowsPerPage = 5;

// The school and page shown, or false when either is out of range (then
// no spell of the book is shown or taken).
bool ShownPage(i32* school, i32* page) {
    // The school is checked before it indexes g_spellPage, which keeps a page for each school.
    if (g_spellSchool >= kSpellSchools) return false;
    *school = g_spellSchool;
    *page = g_spellPage[*school];
    return *page < kPagesPerSchool;
}

// Row 3 of page 2 is spell 2 * 5 + 3 = 13 of its school.
u32 RowSpell(i32 school, i32 page, i32 row) {
    return static_cast<u32>(school * kSpellsPerSchool + page * kRowsPerPage + row);
}

}  // namespace

// Returns 255 for none: without an own character, with a weapon of another type or kind, or once
// its charges are used up. The spell thus leaves the book with the last charge, unless the player
// has a level in it.
u32 BuiltInSpell() {
    const CharInfo* me = FindOwnCharacter();
    if (!me || me->weaponType != 4) return 255;
    const u16 slot = g_inventory[kWeaponSlot];
    const u16 code = BagItemCode(slot);
    const int kind = ItemKind(code);
    if (kind != 6 && kind != 19) return 255;
    const u16 spell = ItemDefFor(code).builtInSpell;
    if (spell == 255 || BagCharges(slot) == 0) return 255;
    return spell;
}

void DrawSpellBook() {
    // Drawn ahead of the page check, so the close button shows its press even when no page can be
    // shown.
    if (g_buttonPressed[ui::kSpellBookCloseLook] == 1)
        ui::DrawFrame(kInterfaceSheet, 1, 0, kSpellBook.close.Corner());
    i32 school = 0, page = 0;
    if (!ShownPage(&school, &page)) return;
    ui::DrawFrame(kInterfaceSheet, 7, school,
                  kSpellBook.schoolTabImage.x + ui::kSchoolTabImagePitch * school,
                  kSpellBook.schoolTabImage.y);
    ui::DrawFrame(kInterfaceSheet, 9, page, kSpellBook.pageTabImage.x + ui::kPageTabWidth * page,
                  kSpellBook.pageTabImage.y);

    const u32 builtIn = BuiltInSpell();
    for (i32 r = 0; r < kRowsPerPage; ++r) {
        const u32 s = RowSpell(school, page, r);
        const i32 y = ui::kSpellRowTopY0 + ui::kSpellRowPitch * r;
        // The highlight comes before the level test, so a selected row is marked even if its spell
        // is not known and the row stays blank.
        if (s == g_selectedSpell) ui::FillRectHalf(399, y, 606, y + 44, 0x000F);
        if (SpellLevel(s) == 0 && s != builtIn) continue;
        const SpellDef& d = SpellDefFor(s);
        ui::DrawFrame(kSpellIconSet, school, page * kRowsPerPage + r, 353, y);
        const ui::Text name(d.name);
        ui::DrawTextOutlined(405, y + 2, name.text, 0xEEEE, 0);
        // A built-in spell shows the weapon's remaining charges where other spells show their
        // mpCost, even if the player also has a level in it.
        if (s == builtIn) {
            ui::DrawTextOutlined(500, y + 2, "주술 횟수 :", 0xEEEE, 0);
            ui::DrawNumber(570, y + 2, BagCharges(g_inventory[kWeaponSlot]), 3, kWhite);
        } else {
            ui::DrawTextOutlined(500, y + 2, "기력 소모 :", 0xEEEE, 0);
            ui::DrawNumber(570, y + 2, d.mpCost, 3, kWhite);
        }
        if (g_spellPoints > 0) {
            ui::SunkenBox(570, y + 24, 600, y + 39);
            ui::DrawNumber(572, y + 26, g_spellPoints, 2, kWhite);
            ui::DrawFrame(kInterfaceSheet, 12, 0, kSpellBook.plusImageX,
                          ui::kPlusRowY0 + ui::kPlusRowPitch * r);
        }
        const ui::Text d1(d.description1), d2(d.description2);
        ui::DrawText(405, y + 16, d1.text, kWhite);
        ui::DrawText(405, y + 30, d2.text, kWhite);
    }
}

void SpellBookPress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (kSpellBook.close.Contains(x, y)) {
        g_buttonPressed[ui::kSpellBookCloseLook] = 1;
        ui::PlayInterfaceSound(2);
    }
    if (kSpellBook.schoolTabs.Contains(x, y)) {
        g_spellSchool = static_cast<u8>((x - ui::kSpellTabX0) / ui::kSchoolTabWidth);
        ui::PlayInterfaceSound(0);
    }
    if (kSpellBook.pageTabs.Contains(x, y) && g_spellSchool < kSpellSchools) {
        g_spellPage[g_spellSchool] = static_cast<u8>((x - ui::kSpellTabX0) / ui::kPageTabWidth);
        ui::PlayInterfaceSound(0);
    }
    // Read after the tabs have been handled, so the new school and page apply at once.
    i32 school = 0, page = 0;
    if (!ShownPage(&school, &page)) return;
    if (kSpellBook.rows.Contains(x, y) && g_rightClick != 1) {
        // At y 200 the row is (200 - 112) / 52 = 1. An unknown spell can be selected too, but a
        // drag starts just for one with a level.
        const u32 s = RowSpell(school, page, (y - ui::kSpellRowY0) / ui::kSpellRowHeight);
        g_selectedSpell = static_cast<u8>(s);
        g_draggedSpell = static_cast<u16>(s);
        if (SpellLevel(s) > 0) g_draggingSpell = 1;
    }
    // The "+" boxes lie inside the rows, so a left press on one also selects its spell. The
    // remainder rejects the gaps between buttons: y 200 gives 56 % 51 = 5, a hit on row 1, while y
    // 170 gives 26, a miss.
    if (kSpellBook.plusButtons.Contains(x, y) &&
        (y - ui::kPlusRowY0) % ui::kPlusRowPitch < ui::kPlusHeight && g_spellPoints > 0) {
        const u32 s = RowSpell(school, page, (y - ui::kPlusRowY0) / ui::kPlusRowPitch);
        // A spell shown through the weapon alone has level 0, so nothing is sent for it.
        if (SpellLevel(s) > 0) SendSpellButton(static_cast<u8>(s));
    }
}

void SpellBookRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    // The look set by the press is required, so a drag that ends on the close button does not
    // trigger the hot key.
    if (kSpellBook.close.Contains(x, y) && g_buttonPressed[ui::kSpellBookCloseLook] == 1)
        ui::ReplayHotKey('M');
}
