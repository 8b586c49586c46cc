// The frame driver: called by the main loop whenever no message waits and
// the window is active; it decides by clock stamps what to do.
#pragma once
#include "core/command_state.h"
#include "platform/types.h"

extern i32 g_tickStamp;
extern i32 g_pickGridStamp;
extern i32 g_mapMouseStamp;
extern i32 g_mapMouseBusy;
extern i32 g_ambientStamp;
extern i32 g_renderStamp;

// Always 1.
int RunFrame();
// The clock time at which the next call has something to do, as the last
// call left its stamps: the logic tick, the drawn frame, the game clock's
// stamps (which pace the actors' walks and idling) and the actors' own
// intervals; the last call's time when it changed an actor (the next call
// acts on that at once). Messages, mouse and keys included, and the receive
// thread's hand-over are the caller's to wait for: each is followed by a call.
i32 NextFrameDue();
// Stamps back to 0 (tests).
void ResetFrameStamps();
