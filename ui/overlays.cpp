/*
 * Draws what lies over the pages: the typed line or amount box, the notice window and the dragged
 * icon. It shows state that the mouse and key code sets, and the notice's layout has to agree with
 * the hit areas in HandleNoticeMouse. The first two draw on the work surface and skip drawing when
 * there is none; the dragged icon goes to the surface its caller passes.
 */
#include "ui/overlays.h"

#include <cstring>

#include "core/command_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/display_setup.h"
#include "ui/hangul_input.h"
#include "ui/hover.h"
#include "ui/input_state.h"
#include "ui/panels.h"
#include "world/view_panel.h"

namespace {

constexpr u16 kWhite = 0xFFFF;
constexpr u16 kNoticeTint = 0x0003;
constexpr i32 kNoticeRowsShown = 20;

void Bevel(i32 x1, i32 y1, i32 x2, i32 y2, i32 style, i32 thickness) {
    if (g_workPixels)
        g_renderer.BevelRect(g_workPixels, x1, y1, x2, y2, style, thickness, g_workPitchPixels);
}

void JohabText(i32 x, i32 y, const char* text) {
    if (g_workPixels) g_font.DrawJohabText(g_workPixels, x, y, text, kWhite, g_workPitchPixels);
}

// The typed line as drawn: its text (with the syllable being composed at
// its end) cut to its field and terminated, and its committed length.
struct TypedLine {
    TypedLine() {
        const size_t size = sizeof g_hangulInput.text;
        // One byte is kept back for the terminator, so text that fills the whole field loses its
        // last byte instead of running on.
        const size_t n = strnlen(g_hangulInput.text, size - 1);
        std::memcpy(text, g_hangulInput.text, n);
        text[n] = 0;
        // A negative length counts as 0, which keeps the underscore from being drawn left of the
        // field.
        length = g_hangulInput.length < 0 ? 0 : g_hangulInput.length;
    }
    char text[sizeof g_hangulInput.text];
    i32 length;
};

}  // namespace

void DrawInputBox() {
    if (g_inputEnabled != 1) return;
    const TypedLine line;
    // Purpose 0 is the typed line in the status bar, 1 to 3 the amount box; other values draw
    // nothing.
    if (g_numberBoxPurpose == 0) {
        // The underscore stands after the committed text, six pixels a byte: at length 5 it is at
        // x 254, where the syllable being composed appears.
        JohabText(224 + 6 * line.length, 464, "_");
        JohabText(224, 464, line.text);
    } else if (g_numberBoxPurpose >= 1 && g_numberBoxPurpose <= 3) {
        ui::FillRect(270, 200, 370, 220, 0x0003);
        ui::FrameRect(270, 200, 370, 220, kWhite);
        ui::FillRectHalf(270, 220, 370, 260, 0);
        Bevel(270, 200, 370, 260, 1, 2);
        ui::DrawTextOutlined(277, 202, "값을 넣으세요.", kWhite, 0);
        ui::FillRect(290, 237, 350, 257, 0);
        ui::FrameRect(290, 237, 350, 257, kWhite);
        JohabText(294 + 6 * line.length, 243, "_");
        JohabText(294, 243, line.text);
    }
}

void DrawNoticeWindow() {
    // The widest line is at most a line's size.
    i32 w = g_noticeWidest;
    // All horizontal positions follow from w, so it is clamped first. A width of 40 gives a window
    // from 190 to 460 with its text starting at 200.
    if (w < 0) w = 0;
    if (w > kChatLineSize) w = kChatLineSize;
    const i32 left = 310 - 3 * w, right = 340 + 3 * w;
    ui::FillRectHalf(left, 5, right, 345, kNoticeTint);
    Bevel(left, 5, right, 345, 1, 2);
    ui::FillRectHalf(left, 345, right, 375, kNoticeTint);
    Bevel(left, 346, right, 375, 1, 2);
    ui::DrawText(244, 354, "공지 안보기", kWhite);
    // The check box and the close button stay at fixed places whatever the width, matching the
    // fixed ranges that HandleNoticeMouse tests.
    Bevel(218, 350, 230, 370, 0, 1);
    if (g_noticeDontShow == 1) ui::DrawText(222, 354, "@", kWhite);
    Bevel(330, 350, 370, 370, 1, 1);
    ui::DrawText(335, 354, "닫 기", kWhite);
    for (i32 i = 0; i < kNoticeRowsShown; ++i) {
        const i32 n = g_noticeTop + i;
        // Rows outside the stored lines stay blank, so g_noticeTop may point near either end.
        if (n < 0 || n >= kNoticeLineCount) continue;
        // A stored line may fill its field without a terminator; the extra byte makes room for
        // one.
        char line[kNoticeLineSize + 1];
        const size_t len = strnlen(g_noticeLines[n], kNoticeLineSize);
        std::memcpy(line, g_noticeLines[n], len);
        line[len] = 0;
        ui::DrawText(320 - 3 * w, 15 + 15 * i, line, kWhite);
    }
    if (g_noticeScrollRange > 0) {
        const i32 x = 335 + 3 * w;
        if (g_workPixels) g_renderer.VLine(g_workPixels, 15, 335, x, kWhite, g_workPitchPixels);
        // Only the thumb moves, by g_noticeThumb; the two arrows stay at the ends of the column.
        ui::DrawFrame(kInterfaceSheet, 6, 0, 331 + 3 * w, 15 + g_noticeThumb);
        ui::DrawFrame(kInterfaceSheet, 6, 1, 331 + 3 * w, 7);
        ui::DrawFrame(kInterfaceSheet, 6, 2, 331 + 3 * w, 335);
    }
}

void DrawDragIcon(u16* dst, i32 pitch) {
    const i32 mx = g_mousePos.x, my = g_mousePos.y;
    // The cursor requests run from general to specific, so the one for a drag comes last.
    if (g_mainMenuOpen == 1) SetCursorKind(0);
    if (my > 400) SetCursorKind(3);
    i32 tokens = 0;
    const CSprite* icon = nullptr;
    if (g_dragging == 1) {
        // The icon of the slot being dragged, the one a drop acts on.
        const ItemDef& d = ItemDefFor(BagItemCode(g_draggedSlot));
        icon = ui::SheetFrame(kItemIconSet, d.iconAnimation, d.iconFrame, &tokens);
        SetCursorKind(3);
    } else if (g_draggingSpell == 1) {
        // An invalid spell gets the drag cursor but no icon.
        if (SpellIdValid(g_draggedSpell))
            icon = ui::SheetFrame(kSpellIconSet, SpellSchool(g_draggedSpell),
                                  SpellNumber(g_draggedSpell), &tokens);
        SetCursorKind(3);
    }
    // A missing frame leaves icon null. The token count comes from SheetFrame together with the
    // frame and belongs to that frame only.
    if (icon && dst) g_renderer.BlitRle(dst, *icon, mx, my, tokens, pitch);
}
