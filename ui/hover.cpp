/*
 * Draws the help for whatever lies under the mouse and picks the cursor that goes with it.
 * DrawHoverInfo decides which area the mouse is in, testing the overlays first, and hands over to
 * the status bar, to the hover function of an open page, or to the world. The helpers below it
 * work from the shared mouse position and draw straight away, so a box has to be filled before its
 * text. World help collects the wanted cursor kind while it draws and applies it through
 * SetCursorKind, which calls the system only on a change. The single piece of timing state is the
 * start time of the quick slot delay, kept by the status bar branch.
 */
#include "ui/hover.h"

#include <cstdio>
#include <cstring>

#include "core/command_state.h"
#include "core/game_clock.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/display_setup.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/pages.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "world/actors.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/view_panel.h"

u8 g_cursorKind = 0;
u8 g_shownCursorKind = 0;
i32 g_quickSlotHoverStart = 0;

namespace {

using namespace ui;

constexpr u16 kWhite = 0xFFFF;
constexpr u16 kTipFill = 0x000F;
constexpr i32 kQuickSlotDelayMs = 1000;
constexpr i32 kViewBottom = 392;
constexpr i32 kGuildEmblemSet = 9 * 256 + 9;
constexpr u8 kStaffWeapon = 4;
constexpr u16 kNoSpell = 255;
constexpr i32 kTipWidth = 130;

i32 Len(const char* s) {
    return static_cast<i32>(std::strlen(s));
}

// All three bounds are exclusive: a mouse exactly on g_viewLeft, on g_viewRight or on row 392 is
// outside. Callers use this to decide the cursor, not whether a name is drawn.
bool InView(i32 mx, i32 my) {
    return my < kViewBottom && g_viewLeft < mx && mx < g_viewRight;
}

// A box blended with its fill colour, framed.
void Box(i32 x1, i32 y1, i32 x2, i32 y2, u16 fill, u16 frame) {
    FillRectHalf(x1, y1, x2, y2, fill);
    FrameRect(x1, y1, x2, y2, frame);
}

// Text centred on cx: it starts 3 pixels per byte to the left.
void Centred(i32 cx, i32 y, const char* text, u16 colour) {
    DrawText(cx - 3 * Len(text), y, text, colour);
}
void CentredOutlined(i32 cx, i32 y, const char* text, u16 colour, u16 outline) {
    DrawTextOutlined(cx - 3 * Len(text), y, text, colour, outline);
}

// --- the status bar ------------------------------------------------------

// A value and its maximum: right-aligned, "/", left-aligned.
void ValueBox(i32 mx, i32 my, i32 value, i32 maximum, u16 fill) {
    // The value is a field of 5 digits at 6 pixels each starting at mx - 30, so it ends at mx,
    // just where the slash is drawn.
    Box(mx - 40, my + 20, mx + 50, my + 36, fill, 0);
    DrawNumber(mx - 30, my + 22, value, 5, kWhite);
    DrawTextOutlined(mx, my + 22, "/", kWhite, 0);
    DrawNumberLeft(mx + 6, my + 22, maximum, 5, kWhite);
}

void NameBox(i32 x1, i32 y1, i32 x2, i32 y2, i32 tx, i32 ty, const char* name) {
    Box(x1, y1, x2, y2, kTipFill, 0);
    DrawTextOutlined(tx, ty, name, kWhite, 0);
}

void StatusBarHover(i32 mx, i32 my) {
    const i32 now = g_clock.now;
    // The regions are tried in order and the first hit wins, so where two overlap the earlier one
    // gives the help.
    if (kHover.hpOrbTop.Contains(mx, my) || kHover.hpOrbBottom.Contains(mx, my)) {
        ValueBox(mx, my, g_hp, g_maxHp, 0xF800);
    } else if (kHover.mpOrb.Contains(mx, my)) {
        ValueBox(mx, my, g_mp, g_maxMp, kTipFill);
    } else if (kHover.menuButton.Contains(mx, my)) {
        NameBox(mx - 30, my + 20, mx + 30, my + 36, mx - 24, my + 22, "메인메뉴");
    } else if (kHover.runButton.Contains(mx, my)) {
        NameBox(mx - 36, my + 20, mx + 40, my + 36, mx - 30, my + 22, "걷기/달리기");
    } else if (kHover.pkButton.Contains(mx, my)) {
        NameBox(mx - 30, my + 20, mx + 30, my + 36, mx - 24, my + 22, "P.K MODE");
    } else if (kHover.chatModeButton.Contains(mx, my)) {
        // While the chat mode popup is open its button shows no label. This label goes above the
        // mouse, unlike the others on the bar.
        if (g_chatModePopup != 1)
            NameBox(mx - 30, my - 20, mx + 30, my, mx - 24, my - 15, "대화옵션");
    } else if (kHover.expGauge.Contains(mx, my)) {
        // The box grows with both numbers at 6 pixels per digit. With 1234 of 20000, a is 4 and b
        // is 5, so it runs from mx - 29 to mx + 41.
        const i32 a = CountDigits(g_exp), b = CountDigits(g_nextExp);
        Box(mx - 6 * a - 5, my + 20, mx + 6 * b + 11, my + 36, 0xF800, 0);
        DrawNumber(mx - 6 * a, my + 22, g_exp, a, kWhite);
        DrawTextOutlined(mx, my + 22, "/", kWhite, 0);
        DrawNumberLeft(mx + 6, my + 22, g_nextExp, b, kWhite);
    } else if (kHover.itemSlots.Contains(mx, my)) {
        // The division can give an index past the last slot near the right edge of the region,
        // hence the test before g_quickSlots is read. A slot number of 0 is an empty quick slot
        // and shows nothing.
        const i32 q = (mx - kItemSlotX0) / kQuickSlotPitch;
        const u16 slot = q < kItemQuickSlots ? g_quickSlots[q] : 0;
        if (slot != 0 && ClockPassed(now, g_quickSlotHoverStart, kQuickSlotDelayMs))
            DrawItemTooltip(static_cast<u16>(mx), static_cast<u16>(my), BagItemCode(slot));
    } else {
        // The delay counts from the last time the mouse was on a part of the bar that has no help
        // of its own. Sliding from one item slot straight to the next does not come through here,
        // so the time already waited is kept.
        g_quickSlotHoverStart = now;
    }
}

// --- the panels ------------------------------------------------------------

void ButtonTooltip(i32 mx, i32 my, const char* text) {
    // Nothing is measured here: the box is 30 pixels wide and the text starts 12 pixels left of
    // the mouse, which suits a label 24 pixels wide. A longer label needs a wider box.
    Box(mx - 15, my + 20, mx + 15, my + 36, kTipFill, 0);
    DrawTextOutlined(mx - 12, my + 22, text, kWhite, 0);
}

void TradeButtonTooltips(i32 mx, i32 my) {
    if (kTradeButtons.cancel.Contains(mx, my)) ButtonTooltip(mx, my, "취소");
    if (kTradeButtons.reset.Contains(mx, my)) ButtonTooltip(mx, my, "갱신");
    if (kTradeButtons.confirm.Contains(mx, my)) ButtonTooltip(mx, my, "확인");
}

// A label beside the mouse, as the menu popup and the equipment slots show it.
void SideLabel(i32 mx, i32 my, const char* label, bool framed) {
    // The box is 10 pixels wider than the text, which leaves 5 on either side. A label of 9 bytes
    // is 54 pixels wide and gets a box of 64.
    const i32 n = Len(label);
    FillRectHalf(mx + 12, my - 12, mx + 22 + 6 * n, my + 3, kTipFill);
    if (framed) FrameRect(mx + 12, my - 12, mx + 22 + 6 * n, my + 3, kWhite);
    DrawTextOutlined(mx + 17, my - 10, label, 0xEEEE, 0);
}

// The hover help of the page shown on the left; pages that have one set
// the interact cursor first when `setCursor` says so.
void LeftPageHover(bool setCursor) {
    const Page* page = LeftPageEntry(g_leftPanel);
    // A left page may lack a hover function; the cursor is then left alone as well.
    if (!page || !page->hover) return;
    if (setCursor) SetCursorKind(3);
    page->hover();
}

void RightPageHover() {
    // The hover function is called without a test, so an entry in the right page table must have
    // one. The cursor kind is not touched here.
    if (const Page* page = RightPageEntry(g_rightPanel)) page->hover();
}

// --- item tooltips -------------------------------------------------------------

const char* const kClassNames[4] = {"퇴마무사", "강신술사", "천상궁사", "금강력사"};

// One line of the strip tooltip: a strip, its label and its number.
struct Strips {
    // h is the height used so far, and the next strip starts at y + h. Strip only fills the
    // background and leaves h alone; Line also advances it. Code that calls Strip directly has to
    // add the height itself after drawing, or the next row lands on top.
    i32 x, y, h = 0;
    void Strip(i32 height) { FillRectHalf(x, y + h, x + kTipWidth, y + h + height, 0x0007); }
    void Line(i32 labelX, const char* label, i32 value, u16 colour) {
        Strip(15);
        DrawText(labelX, y + h + 2, label, colour);
        DrawNumber(x + 83, y + h + 2, value, 3, colour);
        h += 15;
    }
};

// The tooltip's height depends on the item, because bonuses and requirements get a row only when
// above zero. An item of kind 5 with an attack range, one bonus and one level requirement takes 25
// + 3 * 15 = 70 pixels; after a gap of 10 the description block runs from y + 80 to y + 110. The
// position is used as given, with no shift to fit the screen.
void StripTooltip(i32 x, i32 y, u16 code, const ItemDef& d) {
    const int kind = ItemKind(code);
    Strips s{x, y};
    s.Strip(25);
    CentredOutlined(x + 65, y + 5, Text(d.name).text, 0xEEEE, 0);
    s.h = 25;
    if (d.maxAttack > 0) {
        if (d.minAttack == d.maxAttack) {
            s.Line(x + 29, "공격력 :", d.maxAttack, 0xF800);
        } else {
            // A range needs two numbers and a dash on one strip, which Line cannot draw, so the
            // row is built by hand and h is advanced at its end.
            s.Strip(15);
            DrawText(x + 29, y + s.h + 2, "공격력 :", 0xF800);
            DrawNumber(x + 83, y + s.h + 2, d.minAttack, 3, 0xFF00);
            DrawText(x + 102, y + s.h + 2, "-", 0xFF00);
            DrawNumberLeft(x + 108, y + s.h + 2, d.maxAttack, 3, 0xFF00);
            s.h += 15;
        }
    }
    if (d.defence > 0) s.Line(x + 29, "방어력 :", d.defence, 0x031F);
    const struct {
        const char* label;
        i32 value;
    } bonuses[4] = {{"+   힘 :", d.strengthBonus},
                    {"+ 민첩 :", d.dexterityBonus},
                    {"+ 체질 :", d.constitutionBonus},
                    {"+ 지능 :", d.intelligenceBonus}};
    for (const auto& b : bonuses)
        if (b.value > 0) s.Line(x + 29, b.label, b.value, 0x03E0);
    if (kind == 4 || kind == 17) s.Line(x + 29, "  범위 :", d.range, 0xF00F);
    if ((kind == 6 || kind == 19) && d.builtInSpell != kNoSpell) {
        s.Strip(15);
        DrawText(x + 17, y + s.h + 2, "내장주술 :", 0xF00F);
        // The spell number is checked before the table lookup. With a number outside the table the
        // name stays blank, but the row keeps its height.
        if (SpellIdValid(d.builtInSpell))
            DrawText(x + 83, y + s.h + 2, Text(SpellDefFor(d.builtInSpell).name).text, 0xF00F);
        s.h += 15;
        s.Line(x + 17, "주술횟수 :", BagCharges(g_inventory[kWeaponSlot]), 0xF00F);
    }
    const struct {
        const char* label;
        i32 value;
    } reqs[6] = {{"승급제한 :", d.levelReq},        {"  힘제한 :", d.strengthReq},
                 {"민첩제한 :", d.dexterityReq},    {"체질제한 :", d.constitutionReq},
                 {"지능제한 :", d.intelligenceReq}, {"주술제한 :", d.magicPowerReq}};
    for (const auto& r : reqs)
        if (r.value > 0) s.Line(x + 17, r.label, r.value, 0x03E0);
    FillRectHalf(x, y + s.h + 10, x + kTipWidth, y + s.h + 40, 0x0007);
    Centred(x + 65, y + s.h + 12, Text(d.description1).text, kWhite);
    Centred(x + 65, y + s.h + 27, Text(d.description2).text, kWhite);
}

void BookTooltip(i32 x, i32 y, u16 code, const ItemDef& d) {
    FillRectHalf(x, y, x + kTipWidth, y + 120, kTipFill);
    CentredOutlined(x + 65, y + 5, Text(d.name).text, 0xEEEE, 0);
    const char* const labels[3] = {"독해등급 :", "독해법력 :", "독해력자 :"};
    for (i32 i = 0; i < 3; ++i)
        DrawTextOutlined(x + 47 - 3 * Len(labels[i]), y + 20 + 15 * i, labels[i], 0xEEEE, 0);
    // The book's number is the spell it teaches; a number past the spell
    // table teaches nothing that could be shown.
    const u32 spell = static_cast<u32>(code >> 8);
    if (SpellIdValid(spell)) {
        const SpellDef& s = SpellDefFor(spell);
        DrawNumber(x + 77, y + 20, s.readGrade, 4, kWhite);
        DrawNumber(x + 77, y + 35, s.readMagicPower, 4, kWhite);
        // 255 stands for a book open to all classes, and 0 to 3 index kClassNames. Other values
        // give a blank, which keeps the lookup inside the four names.
        const char* cls = s.readClass == 255 ? "전체공용"
                          : s.readClass < 4  ? kClassNames[s.readClass]
                                             : "";
        DrawTextOutlined(x + 77, y + 50, cls, kWhite, 0);
    }
    Centred(x + 65, y + 70, Text(d.description1).text, kWhite);
    Centred(x + 65, y + 85, Text(d.description2).text, kWhite);
}

}  // namespace

void SetCursorKind(u8 k) {
    if (k > 3) k = 0;
    g_cursorKind = k;
    // The comparison is with the shown kind, not the wanted one: the wanted kind is reset every
    // frame, so comparing with it would miss changes or repeat calls. The clamp above also keeps k
    // inside the four kinds when it indexes g_cursors.
    if (g_shownCursorKind != k) {
        plat::SetCursor(g_cursors[k]);
        g_shownCursorKind = k;
    }
}

void DrawItemTooltip(u16 ux, u16 uy, u16 code) {
    // The coordinates are widened to signed values so that the shifts below can subtract without
    // wrapping round. The item kind picks the layout, and a kind above 25 draws nothing.
    i32 x = ux, y = uy;
    const int kind = ItemKind(code);
    const ItemDef& d = ItemDefFor(code);
    if (kind == 0) {
        Box(x, y, x + 120, y + 20, kTipFill, kWhite);
        DrawTextOutlined(x + 2, y + 2, "소지금 : ", kWhite, 0);
    } else if (kind == 1 || kind == 2) {
        // A box that would pass the bottom edge moves up by its own height: y = 430 would end at
        // 496, so it becomes 364.
        if (y + 66 > 480) y -= 66;
        if (x + 70 > 640) x -= 70;
        FillRectHalf(x, y, x + kTipWidth, y + 66, kTipFill);
        CentredOutlined(x + 65, y + 5, Text(d.name).text, 0xEEEE, 0);
        Centred(x + 65, y + 22, Text(d.description1).text, kWhite);
        Centred(x + 65, y + 39, Text(d.description2).text, kWhite);
    } else if ((kind >= 3 && kind <= 13) || (kind >= 16 && kind <= 25)) {
        StripTooltip(x, y, code, d);
    } else if (kind == 14) {
        BookTooltip(x, y, code, d);
    } else if (kind == 15) {
        FillRectHalf(x, y, x + kTipWidth, y + 120, kTipFill);
        CentredOutlined(x + 65, y + 5, Text(d.name).text, 0xEEEE, 0);
        Centred(x + 65, y + 56, Text(d.description1).text, kWhite);
        Centred(x + 65, y + 73, Text(d.description2).text, kWhite);
    }
}

void DrawMenuButtonTooltip(i32 button) {
    static const char* const kLabels[7] = {"인물(C)", "소지함(I)", "주술(M)",    "교환(E)",
                                           "임무(Q)", "자취(H)",   "시스템(Esc)"};
    // The index comes from dividing a mouse position, so it is checked before it reaches the seven
    // labels. Their order must match the order of the popup's buttons.
    if (button < 0 || button > 6) return;
    SideLabel(g_mousePos.x, g_mousePos.y, kLabels[button], true);
}

void DrawShopHover() {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    if (kShopHoverRows.Contains(mx, my)) {
        // The row under the mouse plus the scroll position gives the list index: the third row
        // with firstRow at 10 is entry 12. The limit of 100 guards the list near its end, and a
        // code of 0 is an empty row.
        const i32 e = (my - kTradeRowY0) / kTradeRowPitch + g_shopList.firstRow;
        if (e < 100 && g_shopList.itemCodes[e] != 0)
            DrawItemTooltip(static_cast<u16>(mx + 20), static_cast<u16>(my + 20),
                            g_shopList.itemCodes[e]);
    }
    // The buttons are tested whether or not a row was hit, as they do not depend on the list.
    TradeButtonTooltips(mx, my);
}

void DrawSellHover() {
    TradeButtonTooltips(g_mousePos.x, g_mousePos.y);
}

void DrawExchangeHover() {
    TradeButtonTooltips(g_mousePos.x, g_mousePos.y);
}

void DrawInventoryHover() {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    if (kHover.rightClose.Contains(mx, my)) ButtonTooltip(mx, my, "취소");
}

void DrawEquipmentHover() {
    static const char* const kSlotLabels[8] = {"< 머리 >",   "< 목 >",     "< 왼손 >",
                                               "< 오른손 >", "< 왼팔찌 >", "< 오른팔찌 >",
                                               "< 몸통 >",   "< 발 >"};
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    // e indexes the labels, the slot rectangles and the start of g_inventory alike, so the three
    // must keep the same order, and kEquipSlotCount may not exceed the eight labels. Slot 6 takes
    // its rectangle from the hover regions instead of the window's. The first slot hit ends the
    // search.
    for (i32 e = 0; e < kEquipSlotCount; ++e) {
        const Rect box = e == 6 ? kHover.bodySlot : kCharWindow.equipment[e];
        if (!box.Contains(mx, my)) continue;
        SideLabel(mx, my, kSlotLabels[e], false);
        const u16 code = EquippedItemCode(e);
        // An empty slot still shows its label; only the item tooltip needs something worn there.
        if (g_inventory[e] != 0 && code != 0)
            DrawItemTooltip(static_cast<u16>(mx + 17), static_cast<u16>(my + 20), code);
        break;
    }
    if (kCharWindow.close.Contains(mx, my)) ButtonTooltip(mx, my, "취소");
}

void DrawSpellHover() {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    if (kHover.rightClose.Contains(mx, my)) {
        ButtonTooltip(mx, my, "취소");
        return;
    }
    if (!kHover.spellRows.Contains(mx, my)) return;
    const u32 school = g_spellSchool;
    // The school is checked before it indexes g_spellPage, and the page limit keeps the result
    // inside that school's own fifty spells.
    if (school >= static_cast<u32>(kSpellSchools)) return;
    const u32 page = g_spellPage[school];
    if (page > 9) return;
    // Each school has 50 spells, 5 to a page, in rows 52 pixels high from y = 112. School 2, page
    // 3 and my = 230 give 100 + 15 + 118 / 52 = 117.
    const u32 s = school * 50 + page * 5 + static_cast<u32>((my - 112) / 52);
    const CharInfo* me = FindOwnCharacter();
    // Without the player's own character, or with a weapon type other than kStaffWeapon, no spell
    // help appears, not even for learned spells.
    if (!me || me->weaponType != kStaffWeapon) return;
    const ItemDef& weapon = ItemDefFor(EquippedItemCode(kWeaponSlot));
    // The worn weapon can carry a spell itself. Such a spell is shown even at level 0, while other
    // spells must have been learned.
    const bool builtIn = g_inventory[kWeaponSlot] != 0 && weapon.builtInSpell == s;
    const u16 level = SpellLevel(s);
    if (level == 0 && !builtIn) return;
    const SpellDef& d = SpellDefFor(s);
    const u16 face = ColourBarCell(8), frame = ColourBarCell(120);
    Box(mx - 100, my + 10, mx + 100, my + 125, face, frame);
    const Text name(d.name);
    DrawTextOutlined(mx - 3 * name.n, my + 15, name.text, frame, 0);
    const u16 gradeColour = ColourBarCell(10);
    DrawTextOutlined(mx - 54, my + 30, "등  급 : ", gradeColour, 0);
    // For the weapon's built-in spell the grade shown is the weapon's, even if the player has also
    // learned that spell.
    DrawNumberShadowed(mx + 12, my + 30, builtIn ? weapon.spellGrade : level, 3, gradeColour, 0);
    const struct {
        const char* label;
        i32 cell, min, max;
    } elements[4] = {{"화  력 : ", 24, d.fireMin, d.fireMax},
                     {"수  력 : ", 40, d.waterMin, d.waterMax},
                     {"풍  력 : ", 46, d.windMin, d.windMax},
                     {"령  력 : ", 58, d.spiritMin, d.spiritMax}};
    i32 y = my + 45;
    // The growth is added to both ends of a range: growth 3 at level 4 adds 12, so 10 to 15 is
    // shown as 22 to 27.
    const i32 growth = d.gradeGrowth * level;
    for (const auto& e : elements) {
        // An element without power takes no row and the next one moves up. The test uses the base
        // values, before growth is added.
        if (e.min + e.max <= 0) continue;
        const u16 c = ColourBarCell(e.cell);
        DrawText(mx - 54, y, e.label, c);
        DrawNumber(mx, y, e.min + growth, 3, c);
        DrawText(mx + 18, y, "-", c);
        DrawNumberLeft(mx + 24, y, e.max + growth, 3, c);
        y += 15;
    }
    const u16 text = ColourBarCell(88);
    const Text d1(d.description1), d2(d.description2);
    DrawTextOutlined(mx - 3 * d1.n, my + 95, d1.text, text, 0);
    DrawTextOutlined(mx - 3 * d2.n, my + 110, d2.text, text, 0);
}

namespace ui {

void GroundItemLabel(u16 code, i32 amount, char* out, size_t size) {
    // With size 0 there is no room even for the terminator, so out is left untouched. Otherwise
    // snprintf cuts a long label to fit, which can split a two-byte character.
    if (size == 0) return;
    if (code == 0)
        std::snprintf(out, size, "[금] %d", amount);
    else
        std::snprintf(out, size, "%s", Text(ItemDefFor(code).name).text);
}

}  // namespace ui

namespace {

struct ScreenPoint {
    i32 x, y;
};

// The screen point of a cell with a pixel offset.
ScreenPoint Project(i32 tileX, i32 tileY, i32 offX, i32 offY) {
    // The camera is cut to whole pixels before subtracting, so all names shift by the same whole
    // amount. A cell at x = 640 with offset 8 and a camera at 500.7 lands on 148.
    const i32 camX = static_cast<i32>(g_cameraX), camY = static_cast<i32>(g_cameraY);
    const WorldPixel at = g_map.CellToPixel(tileX, tileY);
    return {at.x + offX - camX, at.y + offY - camY};
}

// Draws the name and guild but only reports the cursor through `wanted`; the caller applies it
// once. The PK test comes second so that attack replaces interact.
void CharacterHover(const CharInfo& c, bool inView, u8* wanted) {
    u16 nameColour = 0xFFFF;
    if (inView) *wanted = 3;
    if (g_pkMode == 1) {
        *wanted = 1;
        nameColour = 0xF000;
    }
    const ScreenPoint p = Project(c.tileX, c.tileY, c.offX, c.offY);
    const Text name(c.name);
    const i32 n = name.n;
    // The guild number comes from the server: it selects an emblem and a
    // colour only when both exist.
    const i32 guild = c.guild;
    if (guild > 0) {
        // The guild number is split by 16 to address the emblem: guild 37 becomes 2 and 5. Emblem
        // and guild name are placed by the length of the character's name, not the guild's, so the
        // guild name starts flush with the name below it.
        DrawFrame(kGuildEmblemSet, guild / 16, guild % 16, p.x + 7 - 3 * n, p.y - 74);
        const u16 colour = g_renderer.GetTilePixel(g_guildColorImage, 10, 10, guild);
        DrawTextOutlined(p.x + 32 - 3 * n, p.y - 75, Text(c.guildName).text, colour, 0);
    }
    DrawTextOutlined(p.x + 32 - 3 * n, p.y - 62, name.text, nameColour, 0x0001);
}

void GroundHover(i32 mx, i32 my) {
    // Besides the missing grid, an empty map has to stop here, because the cell is divided by the
    // map width further down.
    if (!g_map.groundItemGrid || g_map.width <= 0 || g_map.height <= 0) {
        SetCursorKind(0);
        return;
    }
    const i32 cell = g_map.PixelToCell(static_cast<i32>(static_cast<float>(mx) + g_cameraX),
                                       static_cast<i32>(static_cast<float>(my) + g_cameraY));
    const u16 index = g_map.groundItemGrid[cell];
    // Index 0 means that nothing lies on the cell; the upper bound keeps the lookup inside
    // g_groundItems.
    if (index == 0 || index >= kGroundItemCapacity) {
        SetCursorKind(0);
        return;
    }
    const GroundItem& item = g_groundItems[index];
    // Cells are numbered row by row, so remainder and quotient give the column and row: with a
    // width of 100, cell 1234 is column 34, row 12.
    const ScreenPoint q = Project(cell % g_map.width, cell / g_map.width, 0, 0);
    char label[64] = {};
    GroundItemLabel(item.itemCode, item.amount, label, sizeof label);
    char johab[64] = {};
    // The label is built in Wansung but this font call takes Johab, so it is converted first. The
    // converted length n is the one used for centring.
    const i32 n = WansungToJohab(label, johab);
    if (g_workPixels) {
        g_font.DrawJohabText(g_workPixels, q.x + 32 - 3 * n, q.y - 22, johab, kWhite,
                             g_workPitchPixels);
    }
    // Gold already carries its amount in the label, and a single item needs no count. The number
    // starts 6 pixels after the end of the text.
    if (item.itemCode != 0 && item.amount > 1)
        DrawNumber(q.x + 3 * n + 38, q.y - 22, item.amount, 3, kWhite);
    if (InView(mx, my)) SetCursorKind(2);
}

}  // namespace

void DrawWorldHover() {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    u8 wanted = 0;
    // The pick grid is asked first, so an actor hides an item on the ground behind it. GroundHover
    // sets the cursor itself, hence the early return.
    const u32 code = PickGridCodeAt(g_map.pickGrid, mx, my);
    if (code == 0) {
        GroundHover(mx, my);
        return;
    }
    const ActorRef actor = ResolveActor(code);
    const bool inView = InView(mx, my);
    if (actor.character) {
        CharacterHover(*actor.character, inView, &wanted);
    } else if (actor.npc) {
        const NpcInfo& npc = *actor.npc;
        const ScreenPoint p = Project(npc.tileX, npc.tileY, npc.offX, npc.offY);
        const Text name(npc.name);
        DrawTextOutlined(p.x + 32 - 3 * name.n, p.y - 62, name.text, 0x001F, 0x0001);
        if (inView) wanted = 3;
    } else if (actor.monster) {
        const MonsterInfo& m = *actor.monster;
        const CSpriteSet* set = FindSpriteSet(m.spriteSet);
        const ScreenPoint p = Project(m.tileX, m.tileY, m.offX, m.offY);
        // A monster's name comes from its sprite set rather than from the monster, and the set may
        // not be found, so it is tested before use.
        const Text name = set ? Text(set->name) : Text("", 1);
        DrawTextOutlined(p.x + 32 - 3 * name.n, p.y - 62, name.text, 0xF800, 0);
        if (inView) wanted = 1;
    }
    // A code that resolves to no actor arrives here with 0, which brings back the normal cursor.
    SetCursorKind(wanted);
}

void DrawHoverInfo() {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    // The order of the tests is the order of precedence: the main menu silences all hover help,
    // then the popup and the status bar hide whatever lies beneath them. Each of these returns
    // before a page or the world can draw.
    if (g_mainMenuOpen == 1) return;
    if (g_menuPopupOpen == 1 && kHover.popup.Contains(mx, my)) {
        DrawMenuButtonTooltip((mx - kPopupButtonX0) / kPopupButtonWidth);
        return;
    }
    // The orb stands higher than the rest of the bar, so the bar's area is a full-width strip plus
    // a taller corner on the left.
    if (my > kHover.barTopY || (mx < kHover.orbRightX && my > kHover.orbTopY)) {
        StatusBarHover(mx, my);
        return;
    }
    const i32 split = kScreen.pageSplitX;
    // A mouse exactly on the split column belongs to the open page when only one is open, and to
    // the right page when both are.
    switch (g_panelLayout) {
        case kNoPageOpen:
            DrawWorldHover();
            break;
        case kLeftPageOpen:
            if (mx > split)
                DrawWorldHover();
            else
                LeftPageHover(true);
            break;
        case kRightPageOpen:
            if (mx < split)
                DrawWorldHover();
            else
                RightPageHover();
            break;
        case kBothPagesOpen:
            // The character window's help leaves the cursor alone here.
            if (mx < split)
                LeftPageHover(g_leftPanel != kCharacterPage);
            else
                RightPageHover();
            break;
        default:
            break;
    }
}
