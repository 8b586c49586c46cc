/*
 * Passes a press or release to the page shown on its side, chosen by g_leftPanel or g_rightPanel.
 * The left numbers are those DrawLeftPage uses, so a new left page needs a case in the press,
 * release and draw switches alike. Numbers without a case are ignored.
 */
#include "ui/panel_handlers.h"

#include "ui/bag.h"
#include "ui/char_window.h"
#include "ui/exchange.h"
#include "ui/npc_service.h"
#include "ui/panels.h"
#include "ui/sell_list.h"
#include "ui/shop.h"
#include "ui/spellbook.h"

void HandleLeftPanelPress() {
    switch (g_leftPanel) {
        case 0:
            CharacterWindowPress();
            break;
        case 1:
            ExchangeWindowPress();
            break;
        case 2:
            ShopWindowPress();
            break;
        case 3:
            SellListWindowPress();
            break;
        case 4:
            NpcServicePress();
            break;
        default:
            break;
    }
}

void HandleLeftPanelRelease() {
    // The page is looked up once, so a handler that changes g_leftPanel, as the NPC page's sell
    // button does, does not also run the new page's handler.
    switch (g_leftPanel) {
        case 0:
            CharacterWindowRelease();
            break;
        case 1:
            ExchangeWindowRelease();
            break;
        case 2:
            ShopWindowRelease();
            break;
        case 3:
            SellListWindowRelease();
            break;
        case 4:
            NpcServiceRelease();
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
