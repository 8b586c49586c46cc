/*
 * Holds the shared state of menu, buttons and drags, wraps sprite, text and sound output for the
 * interface, and draws the main menu and the side pages. The ui helpers draw into g_workPixels and
 * do nothing while it is null, so page code can call them without testing. DrawPanels is the entry
 * for drawing: it shows either the main menu or the open pages, reached through the page table.
 * Press handlers set the pressed looks, the drawers turn them into frames, and EndPressedLooks
 * clears them.
 */
#include "ui/panels.h"

#include <cstring>

#include "core/editcfg.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "sound/sound_table.h"
#include "ui/keys.h"
#include "ui/pages.h"
#include "ui/regions.h"
#include "world/view_panel.h"

u8 g_mainMenuOpen = 0;
u8 g_menuPopupOpen = 0;
u8 g_menuPopupButtonPressed = 0;
i32 g_frameLevel = 50;
// Indexed by the ui look constants, 1 while that button is held down; the release handlers compare
// it to tell whether the press began there.
u8 g_buttonPressed[ui::kButtonLookCount];
u8 g_statButtonPressed[4];
u8 g_npcButtonPressed[ui::kNpcLookCount];
u8 g_menuButtonPressed[3];
u8 g_dragging = 0;
u16 g_draggedSlot = 0;
u8 g_draggingSpell = 0;
u16 g_draggedSpell = 0;
i16 g_bagScroll = 0;
u8 g_chatModePopup = 0;
u8 g_clickConsumed = 0;

// Must run after the release handlers, which still read the looks and the drag. g_draggedSlot
// keeps its old value, which Drop ignores while g_dragging is 0.
void EndPressedLooks() {
    std::memset(g_buttonPressed, 0, sizeof g_buttonPressed);
    std::memset(g_statButtonPressed, 0, sizeof g_statButtonPressed);
    g_menuPopupButtonPressed = 0;
    std::memset(g_npcButtonPressed, 0, sizeof g_npcButtonPressed);
    std::memset(g_menuButtonPressed, 0, sizeof g_menuButtonPressed);
    g_dragging = 0;
    g_draggingSpell = 0;
    g_draggedSpell = 0;
    g_chatModePopup = 0;
    g_clickConsumed = 0;
}

namespace ui {

namespace {
HotKeyHook g_hotKeyHook = nullptr;
}  // namespace

// Gives nullptr for an unknown animation or frame. The 64-bit arguments let callers add offsets to
// page or look values without overflow before the range is tested here.
const CSprite* SheetFrame(i32 set, i64 a, i64 f, i32* tokens) {
    const CAnimation* anim = FindAnimation(FindSpriteSet(set), a);
    // The frame must lie within both the animation's own count and the array's capacity.
    if (!anim || f < 0 || f >= anim->frameCount || f >= kMaxFrames) return nullptr;
    if (tokens) *tokens = anim->frameTokens[f];
    return &anim->frames[f];
}

void DrawFrame(i32 set, i64 a, i64 f, i32 x, i32 y, Blit how, u16 tint) {
    i32 tokens = 0;
    // The token count belongs to the frame and is fetched with it, since the blitters take both.
    const CSprite* frame = SheetFrame(set, a, f, &tokens);
    if (!frame || !g_workPixels) return;
    switch (how) {
        case Blit::Plain:
            g_renderer.BlitRle(g_workPixels, *frame, x, y, tokens, g_workPitchPixels);
            break;
        case Blit::Half:
            g_renderer.BlitRleHalf(g_workPixels, *frame, x, y, tokens, g_workPitchPixels);
            break;
        case Blit::Tint:
            g_renderer.BlitRleTint(g_workPixels, *frame, x, y, tint, tokens, g_workPitchPixels);
            break;
    }
}

void DrawFrameFrom(i32 set, i64 a, i64 f, i32 x, i32 y, i32 firstRow) {
    i32 tokens = 0;
    const CSprite* frame = SheetFrame(set, a, f, &tokens);
    // firstRow must name a row of the frame: for a height of 40, 0 to 39 draw and 40 draws
    // nothing.
    if (!frame || !g_workPixels || firstRow < 0 || firstRow >= frame->height) return;
    g_renderer.BlitRleFrom(g_workPixels, *frame, x, y, firstRow, tokens, g_workPitchPixels);
}

void DrawItemIcon(u16 code, i32 x, i32 y, Blit how, u16 tint) {
    const ItemDef& d = ItemDefFor(code);
    DrawFrame(kItemIconSet, d.iconAnimation, d.iconFrame, x, y, how, tint);
}

void DrawSpellIcon(u32 spell, i32 x, i32 y) {
    if (!SpellIdValid(spell)) return;
    DrawFrame(kSpellIconSet, SpellSchool(spell), SpellNumber(spell), x, y);
}

Text::Text(const char* field, size_t size) {
    // Keeps one byte for the terminator. The field itself needs none: a full 20-byte field gives n
    // 20 if the buffer has room for 21 bytes, and a longer one is cut. n counts bytes, which the
    // centring of titles relies on.
    const size_t limit = size < sizeof text - 1 ? size : sizeof text - 1;
    const size_t len = strnlen(field, limit);
    std::memcpy(text, field, len);
    text[len] = 0;
    n = static_cast<i32>(len);
}

void DrawText(i32 x, i32 y, const char* text, u16 colour) {
    if (g_workPixels) g_font.DrawText(g_workPixels, x, y, text, colour, g_workPitchPixels);
}
void DrawTextOutlined(i32 x, i32 y, const char* text, u16 colour, u16 outline) {
    if (g_workPixels)
        g_font.DrawTextOutlined(g_workPixels, x, y, text, colour, outline, g_workPitchPixels);
}
void DrawNumber(i32 x, i32 y, i32 number, i32 cells, u16 colour) {
    if (g_workPixels)
        g_font.DrawNumber(g_workPixels, x, y, number, cells, colour, g_workPitchPixels);
}
void DrawNumberLeft(i32 x, i32 y, i32 number, i32 cells, u16 colour) {
    if (g_workPixels)
        g_font.DrawNumberLeft(g_workPixels, x, y, number, cells, colour, g_workPitchPixels);
}

void DrawNumberShadowed(i32 x, i32 y, i32 number, i32 cells, u16 colour, u16 shadow) {
    if (g_workPixels)
        g_font.DrawNumberShadowed(g_workPixels, x, y, number, cells, colour, shadow,
                                  g_workPitchPixels);
}

void FillRect(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour) {
    if (g_workPixels) g_renderer.FillRect(g_workPixels, x1, y1, x2, y2, colour, g_workPitchPixels);
}
void FillRectHalf(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour) {
    if (g_workPixels)
        g_renderer.FillRectHalf(g_workPixels, x1, y1, x2, y2, colour, g_workPitchPixels);
}
void FrameRect(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour) {
    if (g_workPixels) g_renderer.FrameRect(g_workPixels, x1, y1, x2, y2, colour, g_workPitchPixels);
}
void SunkenBox(i32 x1, i32 y1, i32 x2, i32 y2) {
    if (g_workPixels) g_renderer.BevelRect(g_workPixels, x1, y1, x2, y2, 0, 1, g_workPitchPixels);
}

u16 ColourBarCell(i32 cell) {
    return g_renderer.GetTilePixel(g_colorBar, 10, 10, cell);
}

void PlayInterfaceSound(i32 offset, i32 volume) {
    const i32 id = g_soundBaseInterface + offset;
    // An id outside the sound slots is dropped silently, as is every sound while g_sound is null.
    if (g_sound && id >= 0 && id < kSoundSlotCount) g_sound->Play(id, 0, volume);
}

// The hook sees the key first but cannot stop it: HandleKeyDown runs either way.
void ReplayHotKey(int vk) {
    if (g_hotKeyHook) g_hotKeyHook(vk);
    HandleKeyDown(vk);
}

void SetHotKeyHook(HotKeyHook hook) {
    g_hotKeyHook = hook;
}

}  // namespace ui

namespace {

// A title centred on the menu: black text in a white outline.
void MenuTitle(const char* text, i32 y) {
    // Glyphs are 6 pixels per byte, so the 9 bytes of MAIN MENU start 27 pixels left of the
    // centre.
    const i32 n = static_cast<i32>(std::strlen(text));
    ui::DrawTextOutlined(ui::kMainMenu.titleCentreX - n * 6 / 2, y, text, 0, 0xFFFF);
}

}  // namespace

void DrawMainMenu() {
    using ui::DrawFrame;
    using ui::kMainMenu;
    DrawFrame(kInterfaceSheet, 5, 4, kMainMenu.background);
    if (g_buttonPressed[ui::kMainMenuCloseLook] == 1)
        DrawFrame(kInterfaceSheet, 1, 0, kMainMenu.close.Corner());
    MenuTitle("MAIN MENU", kMainMenu.titleY);
    // Each button has its rest and pressed frames side by side: button 1 uses 2 at rest and 3 when
    // pressed.
    for (i32 i = 0; i < 3; ++i)
        DrawFrame(kInterfaceSheet, 10, 2 * i + g_menuButtonPressed[i],
                  kMainMenu.buttons[i].Corner());
    // Levels, titles and sliders are three parallel lists; a change of order must be made in all
    // of them.
    const i32 levels[3] = {g_frameLevel, g_sfxVolume, g_musicVolume};
    const char* const titles[3] = {"Frame Level", "Sound Level", "Music Level"};
    const ui::Rect* const sliders[3] = {&kMainMenu.frameLevel, &kMainMenu.soundLevel,
                                        &kMainMenu.musicLevel};
    for (i32 k = 0; k < 3; ++k) {
        // Title, track and knob are placed from the top of the slider's press area, so they move
        // with it. The knob comes after the track to lie on top.
        const i32 top = sliders[k]->y0;
        MenuTitle(titles[k], top + kMainMenu.sliderTitleDy);
        DrawFrame(kInterfaceSheet, 14, 0, ui::kSliderX0, top + kMainMenu.trackDy);
        DrawFrame(kInterfaceSheet, 6, 0, ui::KnobX(levels[k]), top + kMainMenu.knobDy);
    }
}

void DrawRightPanel() {
    // The background follows the page value, whichever page it names.
    ui::DrawFrame(kInterfaceSheet, 5, 5 + static_cast<i64>(g_rightPanel), ui::kScreen.rightPage.x0,
                  ui::kScreen.rightPage.y0);
    // Drawn after the background, which would otherwise cover it. A value that names no page
    // leaves the background without contents.
    if (const ui::Page* page = ui::RightPageEntry(g_rightPanel)) page->draw();
}

void DrawPanels() {
    // The menu hides both pages, matching the mouse routing, which gives them no presses while it
    // is open.
    if (g_mainMenuOpen == 1) {
        DrawMainMenu();
        return;
    }
    if (LeftPageOpen(g_panelLayout)) {
        if (const ui::Page* page = ui::LeftPageEntry(g_leftPanel)) page->draw();
    }
    if (RightPageOpen(g_panelLayout)) DrawRightPanel();
}
