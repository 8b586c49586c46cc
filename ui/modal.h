// Services of the modal screens: one message at a time, and the modal box.
#pragma once
#include "platform/types.h"

// Takes one waiting message and dispatches it; never waits. A quit message
// taken here is not dispatched but remembered, so that the modal screens
// end (MainWindowGone) instead of running on over a destroyed window.
void PumpOneMessage();
// True once the main window has been destroyed or a quit was taken.
bool MainWindowGone();
// Forgets a remembered quit (tests).
void ResetMessageState();

// A box over the 640x480 image `background` with `text` (Wansung). Mode 0:
// no buttons, 1 at the next left press. Mode 1: "확 인" gives 1, "취 소"
// gives -1; presses elsewhere are consumed. -1 when the window is gone.
int ShowModalMessage(const u16* background, const char* text, u8 mode);
