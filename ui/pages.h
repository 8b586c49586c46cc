// The side pages as one table: for each page the drawer, the press and
// release handlers and the hover help, looked up by the page shown on its
// side (core/interface_state.h names the pages). The panel drawer, the
// panel handlers and the hover help reach the pages only through it.
#pragma once
#include "platform/types.h"

namespace ui {

struct Page {
    void (*draw)();
    void (*press)();
    void (*release)();
    // nullptr: the page has no hover help and leaves the cursor alone.
    void (*hover)();
};

// The entry of a left page (g_leftPanel), a right page (g_rightPanel), or
// nullptr for a value that names no page.
const Page* LeftPageEntry(i32 page);
const Page* RightPageEntry(i32 page);

}  // namespace ui
