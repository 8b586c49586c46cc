// The side pages' press and release handlers, which the mouse routing calls
// by panel layout; each hands the press to the page shown on its side
// (ui/pages.h), and a value that names no page takes nothing.
#pragma once

void HandleLeftPanelPress();
void HandleLeftPanelRelease();
void HandleRightPanelPress();
void HandleRightPanelRelease();
