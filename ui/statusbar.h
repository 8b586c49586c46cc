// The status bar: its drawing and its mouse handlers.
#pragma once

// Once per drawn frame, after the panels and before the input box.
void DrawStatusBar();

void HandleStatusBarPress();
void HandleStatusBarRelease();
