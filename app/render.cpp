#include "app/render.h"

#include "display/display_setup.h"

// The frame composition (map, effects, darkness, chat, panels, status bar,
// tooltips, fade, cursor) fills this; until then the frame is presented as it is.
void RenderFrame() {
    PresentWorkSurface();
}
