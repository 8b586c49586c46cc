#include "ui/panels.h"

#include <cstring>

u8 g_mainMenuOpen = 0;
u8 g_menuPopupOpen = 0;
i32 g_frameLevel = 50;
u8 g_buttonPressed[22];
u8 g_statButtonPressed[4];
u8 g_statusBarPressed = 0;
u8 g_npcButtonPressed[3];
u8 g_menuButtonPressed[3];
u8 g_dragging = 0;
u16 g_draggedSlot = 0;
i16 g_bagScroll = 0;
u8 g_draggingSpell = 0;
u8 g_draggedSpell = 0;
u8 g_chatModePopup = 0;
u8 g_clickConsumed = 0;

void EndPressedLooks() {
    std::memset(g_buttonPressed, 0, sizeof g_buttonPressed);
    std::memset(g_statButtonPressed, 0, sizeof g_statButtonPressed);
    g_statusBarPressed = 0;
    std::memset(g_npcButtonPressed, 0, sizeof g_npcButtonPressed);
    std::memset(g_menuButtonPressed, 0, sizeof g_menuButtonPressed);
    g_dragging = 0;
    g_draggingSpell = 0;
    g_draggedSpell = 0;
    g_chatModePopup = 0;
    g_clickConsumed = 0;
}

// The main menu and the panel pages fill this.
void DrawPanels() {}
