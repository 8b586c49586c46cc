// The side pages' press and release handlers, which the mouse routing calls
// by the panel layout: the left page (character window, exchange, shop, sell
// list, NPC service) and the right page (bag, spell book).
#pragma once

void HandleLeftPanelPress();
void HandleLeftPanelRelease();
void HandleRightPanelPress();
void HandleRightPanelRelease();
