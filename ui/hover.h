// Hover information: help for whatever lies under the mouse, and the cursor
// kind a click there would mean.
#pragma once
#include "platform/types.h"

// Wanted cursor kind: 0 normal, 1 attack, 2 pick up, 3 interact. The frame
// composition sets it to 0 at the start of every frame; the hover drawers
// and the drag icon choose it again.
extern u8 g_cursorKind;
// The kind last passed to the system; the cursor changes only when the
// wanted kind differs from it.
extern u8 g_shownCursorKind;

// Once per drawn frame, after the status bar and the input box.
void DrawHoverInfo();
