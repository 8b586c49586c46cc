// State the command senders, the slash commands and the map mouse share with
// the interface above them: the amounts the number boxes hand to the
// senders, the uncovered part of the view and the cursor position. The run
// and light modes, the left page and the armed repair button are in
// core/interface_state.h.
#pragma once
#include "core/interface_state.h"
#include "platform/types.h"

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
