// The panel model (which pages are open), the interface's pressed looks and
// drags, the main menu's drawing, and the small drawing and sound helpers
// the panel windows share.
#pragma once
#include <cstddef>

#include "core/interface_state.h"
#include "platform/types.h"
#include "ui/rect.h"

class CAnimation;
class CSprite;

// g_panelLayout, g_leftPanel, g_rightPanel and g_runMode: core/interface_state.h.
extern u8 g_mainMenuOpen;
extern u8 g_menuPopupOpen;  // the status bar's menu popup
extern u8 g_menuPopupButtonPressed;
extern i32 g_frameLevel;  // 0..99, the "Frame Level" slider
namespace ui {
// The slots of g_buttonPressed, the pressed looks of the interface's
// buttons. The menu popup's seven buttons take 0..6; each trade page's
// three buttons take three slots from its first, in TradeButton order.
enum ButtonLook : i32 {
    kPopupLooks = 0,
    kCharacterCloseLook = 8,
    kBagCloseLook = 9,
    kSpellBookCloseLook = 10,
    kNpcCloseLook = 11,
    kShopLooks = 12,
    kMainMenuCloseLook = 15,
    kExchangeLooks = 16,
    kSellListLooks = 19,
    kButtonLookCount = 22,
};
enum TradeButton : i32 { kCancelButton = 0, kResetButton = 1, kConfirmButton = 2 };
// The slots of g_npcButtonPressed.
enum NpcButtonLook : i32 { kRepairLook = 0, kBuyLook = 1, kSellLook = 2, kNpcLookCount = 3 };
}  // namespace ui

// Pressed looks, by ui::ButtonLook.
extern u8 g_buttonPressed[ui::kButtonLookCount];
extern u8 g_statButtonPressed[4];
// By ui::NpcButtonLook.
extern u8 g_npcButtonPressed[ui::kNpcLookCount];
extern u8 g_menuButtonPressed[3];
// A bag item dragged, and its bag index.
extern u8 g_dragging;
extern u16 g_draggedSlot;
// A spell dragged, and its id (also the spell the book last pressed).
extern u8 g_draggingSpell;
extern u16 g_draggedSpell;
// First bag column shown: 0, 5, ... 25 (tab = value / 5).
extern i16 g_bagScroll;
extern u8 g_chatModePopup;
extern u8 g_clickConsumed;

// Every left release ends all pressed looks and drags.
void EndPressedLooks();
// The side panels and the main menu, once per drawn frame after the world,
// the darkness and the chat and before the status bar. While the main menu
// is open it alone is drawn.
void DrawPanels();
void DrawMainMenu();
// The right page: its background (frame 5 + g_rightPanel), then the page.
void DrawRightPanel();

// Interface sprite sets (group 9).
inline constexpr i32 kInterfaceSheet = 9 * 256 + 1;
inline constexpr i32 kItemIconSet = 9 * 256 + 3;
inline constexpr i32 kSpellIconSet = 9 * 256 + 4;

namespace ui {

// Frame f of animation a of sprite set `set`, with its token count; nullptr
// when the set, the animation or the frame does not exist.
const CSprite* SheetFrame(i32 set, i64 a, i64 f, i32* tokens);

enum class Blit { Plain, Half, Tint };
// Draws a frame into the work surface when it exists; nothing otherwise.
void DrawFrame(i32 set, i64 a, i64 f, i32 x, i32 y, Blit how = Blit::Plain, u16 tint = 0);
inline void DrawFrame(i32 set, i64 a, i64 f, Point at, Blit how = Blit::Plain, u16 tint = 0) {
    DrawFrame(set, a, f, at.x, at.y, how, tint);
}
// Draws the frame's rows from `firstRow` on, that row at screen row y.
void DrawFrameFrom(i32 set, i64 a, i64 f, i32 x, i32 y, i32 firstRow);
// The icon of an item code (its definition's icon animation and frame).
void DrawItemIcon(u16 code, i32 x, i32 y, Blit how = Blit::Plain, u16 tint = 0);
// The icon of a spell id; ids of 200 and above draw nothing.
void DrawSpellIcon(u32 spell, i32 x, i32 y);

// A text field of N bytes that may fill its field without a terminator,
// copied with one, so that drawing never reads past the field.
struct Text {
    Text(const char* field, size_t size);
    template <size_t N>
    explicit Text(const char (&field)[N]) : Text(field, N) {}
    char text[64];
    i32 n;
};

// Text drawers into the work surface.
void DrawText(i32 x, i32 y, const char* text, u16 colour);
void DrawTextOutlined(i32 x, i32 y, const char* text, u16 colour, u16 outline);
void DrawNumber(i32 x, i32 y, i32 number, i32 cells, u16 colour);
void DrawNumberLeft(i32 x, i32 y, i32 number, i32 cells, u16 colour);
void DrawNumberShadowed(i32 x, i32 y, i32 number, i32 cells, u16 colour, u16 shadow);
// Renderer primitives into the work surface (FillRect: columns x1..x2 - 1,
// rows y1..y2; FrameRect and BevelRect include both corners).
void FillRect(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour);
void FillRectHalf(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour);
void FrameRect(i32 x1, i32 y1, i32 x2, i32 y2, u16 colour);
void SunkenBox(i32 x1, i32 y1, i32 x2, i32 y2);
// A cell of the colour bar (10 x 10 cells of colorbar.bmp).
u16 ColourBarCell(i32 cell);

// Interface sounds: 83 press, 84 equip/set, 85 cancel (g_soundBaseInterface
// + 0, 1, 2), at volume 100.
void PlayInterfaceSound(i32 offset, i32 volume = 100);

// The interface's buttons replay hot keys through the key handler.
void ReplayHotKey(int vk);
// Tests may watch the replayed keys (the key handler still runs).
using HotKeyHook = void (*)(int vk);
void SetHotKeyHook(HotKeyHook hook);

}  // namespace ui
