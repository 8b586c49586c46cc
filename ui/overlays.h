// The overlays drawn over the interface: the input box, the notice window
// and the dragged icon.
#pragma once
#include "platform/types.h"

// While text entry is on; after the status bar, before the hover help.
void DrawInputBox();
// While the notice window is present (g_noticePresent 1 or 2).
void DrawNoticeWindow();
// The dragged item or spell with its cursor, last before the present.
void DrawDragIcon(u16* dst, i32 pitch);
