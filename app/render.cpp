#include "app/render.h"

#include <cstring>

#include "app/startup.h"
#include "core/chat_lines.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "display/darken.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "platform/window.h"
#include "ui/hover.h"
#include "ui/overlays.h"
#include "ui/panels.h"
#include "ui/statusbar.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/view_panel.h"

namespace {

// The world is drawn above the status bar.
constexpr i32 kWorldClipBottom = 420;
constexpr i32 kSpellIconSet = 9 * 256 + 4;
constexpr i32 kChatScrollMs = 10000;
constexpr i32 kAnnouncementMs = 60000;
constexpr i32 kSystemMessageMs = 10000;
// Colour-sheet cells of the chat kinds 0..6 and the whisper kinds 0 and 1.
constexpr i32 kChatColourCells[7] = {72, 10, 108, 40, 120, 88, 158};
constexpr i32 kWhisperColourCells[2] = {12, 88};

u16 SheetColour(i32 cell) {
    return g_renderer.GetTilePixel(g_colorBar, 10, 10, cell);
}

// A text field copied with a terminator, so that a full field is drawn
// without reading past it.
template <size_t N>
struct Line {
    explicit Line(const char (&field)[N]) {
        n = strnlen(field, N);
        std::memcpy(text, field, n);
        text[n] = 0;
    }
    char text[N + 1];
    size_t n;
};

void DrawChat(u16* dst, i32 pitch, i32 x0) {
    // A kind without a colour of its own keeps the one used last; the first
    // line starts from the colour of own speech.
    u16 colour = SheetColour(kChatColourCells[0]);
    for (i32 i = 0; i < kChatLineCount; ++i) {
        const Line chat(g_chatLines[i]);
        const i32 y = 13 * i + 20;
        g_renderer.FillRectHalf(dst, x0 + 17, y, x0 + 6 * static_cast<i32>(chat.n) + 23, y + 12, 0,
                                pitch);
        if (g_chatKinds[i] <= 6) colour = SheetColour(kChatColourCells[g_chatKinds[i]]);
        g_font.DrawJohabText(dst, x0 + 21, y, chat.text, 0, pitch);
        g_font.DrawJohabText(dst, x0 + 20, y, chat.text, colour, pitch);

        const Line whisper(g_whisperLines[i]);
        if (g_whisperKinds[i] <= 1) colour = SheetColour(kWhisperColourCells[g_whisperKinds[i]]);
        g_font.DrawTextOutlined(dst, x0 + 20, 13 * i + 150, whisper.text, colour, 0, pitch);
    }
}

// Ten seconds after the last new line, and every ten seconds after that,
// the lines move up one and the last is emptied.
void ScrollChat(i32 now) {
    if (ClockPassed(now, g_chatTime, kChatScrollMs)) {
        g_chatTime = now;
        for (i32 i = 0; i + 1 < kChatLineCount; ++i) {
            std::memcpy(g_chatLines[i], g_chatLines[i + 1], kChatLineSize);
            g_chatKinds[i] = g_chatKinds[i + 1];
        }
        std::memset(g_chatLines[kChatLineCount - 1], 0, kChatLineSize);
    }
    if (ClockPassed(now, g_whisperTime, kChatScrollMs)) {
        g_whisperTime = now;
        for (i32 i = 0; i + 1 < kChatLineCount; ++i)
            std::memcpy(g_whisperLines[i], g_whisperLines[i + 1], kChatLineSize);
        std::memset(g_whisperLines[kChatLineCount - 1], 0, kChatLineSize);
    }
}

// The selected spell's icon, when the player knows the spell or holds a
// kind-6 item that carries it. 255 (and every id from 200 on) is no spell.
void DrawSpellIcon(u16* dst, i32 pitch) {
    const u32 spell = g_selectedSpell;
    if (!SpellIdValid(spell)) return;
    const u16 weapon = EquippedItemCode(kWeaponSlot);
    const bool carried = ItemKind(weapon) == 6 && ItemDefFor(weapon).builtInSpell == spell;
    if (SpellLevel(spell) == 0 && !carried) return;
    const CAnimation* a = FindAnimation(FindSpriteSet(kSpellIconSet), SpellSchool(spell));
    const i32 f = SpellNumber(spell);
    if (!a || f >= a->frameCount) return;
    g_renderer.BlitRle(dst, a->frames[f], 580, 15, a->frameTokens[f], pitch);
}

void DrawAnnouncement(u16* dst, i32 pitch) {
    const Line text(g_announcement);
    const i32 n = static_cast<i32>(text.n);
    g_renderer.FillRectHalf(dst, 310 - 3 * n, 0, 330 + 3 * n, 20, 0xF800, pitch);
    g_font.DrawJohabText(dst, 320 - 3 * n, 3, text.text, 0xFFFF, pitch);
}

void DrawSystemMessage(u16* dst, i32 pitch, i32 x0) {
    const Line text(g_systemMessage.text);
    const i32 n = static_cast<i32>(text.n);
    g_renderer.FillRectHalf(dst, x0 + 5, 238, x0 + 6 * n + 15, 254, 0x001F, pitch);
    g_font.DrawTextOutlined(dst, x0 + 10, 240, text.text, 0xFFFF, 0, pitch);
}

}  // namespace

int RenderFrame() {
    const i32 now = g_clock.now;
    // Without a surface (a display that did not come back) nothing is
    // drawn, but the times still run and the present tries to restore it.
    u16* const dst = g_workPixels;
    const i32 pitch = g_workPitchPixels;
    const i32 x0 = g_chatOffsetX;

    g_renderer.clipMaxY = kWorldClipBottom;
    g_map.Draw(dst, pitch);
    DrawEffects();
    g_renderer.clipMaxY = kSurfaceRows;

    g_cursorKind = 0;
    RunDarkeningPass(g_lightMode);

    TakePostedChatLine();
    if (dst) DrawChat(dst, pitch, x0);
    ScrollChat(now);

    DrawPanels();
    if (dst) DrawSpellIcon(dst, pitch);
    DrawStatusBar();
    DrawInputBox();
    DrawHoverInfo();

    if (g_announcementShown == 1) {
        if (dst) DrawAnnouncement(dst, pitch);
        if (ClockPassed(now, g_announcementTime, kAnnouncementMs)) g_announcementShown = 0;
    }
    if (g_noticePresent == 1 || g_noticePresent == 2) DrawNoticeWindow();
    if (g_systemMessage.shown == 1 && dst) DrawSystemMessage(dst, pitch, x0);

    WorldFadeFrame(now);
    if (ClockPassed(now, g_systemMessage.time, kSystemMessageMs)) g_systemMessage.shown = 0;

    DrawDragIcon(dst, pitch);
    if (PresentWorkSurface()) {
        plat::SetCursor(g_cursors[0]);
        g_shownCursorKind = 0;
    }
    return 1;
}
