// Interface state that the server records write and the interface reads:
// the panel model, the chat boxes' offset, run mode, the armed repair button
// and light mode. It lives here, below both, so the records never call up.
#pragma once
#include "platform/types.h"

// 0 none, 1 left page, 2 right page, 3 both.
extern u8 g_panelLayout;
// Left page: 0 character window, 1 exchange, 2 shop, 3 sell list, 4 NPC service.
extern i32 g_leftPanel;
// Right page: 0 bag, 3 spell book.
extern i32 g_rightPanel;
// x offset of the chat boxes: 320 while the left page alone is open, else 0.
extern u16 g_chatOffsetX;
// 0 walk, 1 run.
extern u8 g_runMode;
// 1 after the first click on the NPC window's repair button.
extern u8 g_repairArmed;
// 1 while the world is drawn dark except around light sources.
extern u8 g_lightMode;
