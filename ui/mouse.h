// Mouse polling: which button is held, which press is new, where the cursor is.
#pragma once
#include "core/command_state.h"
#include "platform/types.h"
#include "platform/window.h"

// PollMouse also writes the cursor position, g_mousePos (core/command_state.h).
extern u8 g_mouseHeld;   // 0 none, 1 left, 2 right
extern u8 g_mouseLatch;  // the button of the press in progress
extern u8 g_mouseClick;  // the button of a new press, cleared by whoever acts on it
extern u8 g_rightClick;
// The four cursors: 0 normal, 1 attack, 2 pick up, 3 interact.
extern plat::CursorKind g_cursors[4];

void PollMouse();
// Presses and releases above the status bar in the world.
void HandleMousePress();
void HandleMouseRelease();
