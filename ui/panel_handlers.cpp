/*
 * Looks up the current page afresh on each call and forwards to it, so a page switched by one
 * handler is the one the next call reaches.
 */
#include "ui/panel_handlers.h"

#include "core/interface_state.h"
#include "ui/pages.h"

void HandleLeftPanelPress() {
    if (const ui::Page* page = ui::LeftPageEntry(g_leftPanel)) page->press();
}

void HandleLeftPanelRelease() {
    if (const ui::Page* page = ui::LeftPageEntry(g_leftPanel)) page->release();
}

void HandleRightPanelPress() {
    if (const ui::Page* page = ui::RightPageEntry(g_rightPanel)) page->press();
}

void HandleRightPanelRelease() {
    if (const ui::Page* page = ui::RightPageEntry(g_rightPanel)) page->release();
}
