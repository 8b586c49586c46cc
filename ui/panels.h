// The panel model and the interface's pressed looks and drags.
#pragma once
#include "core/interface_state.h"
#include "platform/types.h"

// g_panelLayout, g_leftPanel and g_rightPanel: core/interface_state.h.
extern u8 g_mainMenuOpen;
extern u8 g_menuPopupOpen;  // the status bar's menu popup
extern i32 g_frameLevel;    // 0..99, the "Frame Level" slider
extern u8 g_buttonPressed[22];
extern u8 g_statButtonPressed[4];
extern u8 g_statusBarPressed;
extern u8 g_npcButtonPressed[3];
extern u8 g_menuButtonPressed[3];
extern u8 g_dragging;      // 1 while a bag item is dragged
extern u16 g_draggedSlot;  // the bag slot dragged
// The first bag column shown: 0, 5, 10, 15, 20 or 25 (bag tabs 1..6).
extern i16 g_bagScroll;
extern u8 g_draggingSpell;
extern u8 g_draggedSpell;
extern u8 g_chatModePopup;
extern u8 g_clickConsumed;

// Every left release ends all pressed looks and drags.
void EndPressedLooks();
// The side panels and the main menu, once per drawn frame after the world,
// the darkness and the chat and before the status bar.
void DrawPanels();
