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
// Stamps back to 0 (tests).
void ResetFrameStamps();
