#include "ui/panel_handlers.h"

#include "ui/bag.h"
#include "ui/char_window.h"
#include "ui/panels.h"
#include "ui/spellbook.h"

// Left pages 1..4 (exchange, shop, sell list, NPC service) take no clicks
// here.
void HandleLeftPanelPress() {
    switch (g_leftPanel) {
        case 0:
            CharacterWindowPress();
            break;
        default:
            break;
    }
}

void HandleLeftPanelRelease() {
    switch (g_leftPanel) {
        case 0:
            CharacterWindowRelease();
            break;
        default:
            break;
    }
}

void HandleRightPanelPress() {
    if (g_rightPanel == 0)
        BagPress();
    else if (g_rightPanel == 3)
        SpellBookPress();
}

void HandleRightPanelRelease() {
    if (g_rightPanel == 0)
        BagRelease();
    else if (g_rightPanel == 3)
        SpellBookRelease();
}
