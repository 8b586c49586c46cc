#include "ui/overlays.h"

// The input box, the notice window and the dragged icon fill these.
void DrawInputBox() {}
void DrawNoticeWindow() {}
void DrawDragIcon(u16*, i32) {}
