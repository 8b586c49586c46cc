#include "ui/hover.h"

u8 g_cursorKind = 0;
u8 g_shownCursorKind = 0;

// The world, menu, status-bar and panel hovers fill this.
void DrawHoverInfo() {}
