// State the command senders, the slash commands and the map mouse share with
// the interface above them: the run and light modes, the left page, the
// amounts the number boxes hand to the senders, the uncovered part of the
// view and the cursor position.
#pragma once
#include "platform/types.h"

// 1 while the player runs instead of walking; the move sender switches it
// off when stamina runs out.
extern u8 g_runMode;
// 1 while the world is drawn in light mode (the hidden slash command
// toggles it).
extern u8 g_lightMode;
// The left page: 1 exchange, 2 shop, 3 sell list, 4 the NPC service window.
extern u8 g_leftPanel;
// 1 after the first click on the NPC window's repair button; walking,
// attacking a monster and casting disarm it.
extern u8 g_repairArmed;
// The gold amount a drop of bag slot 0 carries.
extern u16 g_dropGoldAmount;
// The gold amount an exchange offer (code 1) or take-back (code 2) carries.
extern i32 g_exchangeGoldAmount;

// The part of the screen's width the side panels leave uncovered, set by the
// frame driver from the panel layout.
extern i32 g_viewLeft;
extern i32 g_viewRight;

// The cursor position of the last mouse poll, in screen pixels.
struct MousePoint {
    i32 x, y;
};
extern MousePoint g_mousePos;
