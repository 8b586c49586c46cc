// The main window's procedure, the chat record and the typed-line history.
#pragma once
#include "platform/types.h"
#include "platform/window.h"
#include "ui/input_state.h"

// The history of sent lines, the whisper addressee and the combat lock
// live in the player block; the time of the last chat line and the left
// button's release flag in ui/input_state.h (the hot keys and the screens
// read them too).

plat::LResult MainWndProc(plat::WindowId window, u32 message, plat::WParam wParam,
                          plat::LParam lParam);

// Rewrites a typed "name message" line into a whisper payload: 1 when the
// addressee is online, 0 otherwise.
int BuildWhisperLine();

namespace app {
// Empties the history (tests).
void ClearHistory();

// Where a press or release at (x, y) goes in the world: the status bar
// takes every point below row 410 and, for the left button while its menu
// popup is open, the popup; the main menu, the pages and the map the rest.
enum class MouseTarget { StatusBar, Interface };
MouseTarget MouseTargetOf(i32 x, i32 y, bool left);
}  // namespace app
