// The mouse on the map and on the notice window, run on the frame driver's
// tick: walking, running, picking up, attacking, talking to NPCs, asking for
// an exchange and casting; scrolling and closing the notice.
#pragma once

// Called by the frame driver while a button is latched, the main menu is
// closed and the own character is neither dying nor dead, at most once per
// repeat interval, so that a held button keeps walking or attacking.
void HandleMapMouse();
// Called on every logic tick while the notice window is shown. A held button
// over a scrollable notice sleeps 50 ms per call.
void HandleNoticeMouse();
