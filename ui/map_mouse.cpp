/*
 * Turns the polled mouse state into game commands. HandleMapMouse converts the cursor to a map
 * cell; a latched left button then goes to LeftPress, which acts on whatever lies under the
 * cursor, and a new right click goes to RightPress, which casts. The latch lets a held button
 * repeat, while g_mouseClick is cleared once used, so talking and casting happen once per press.
 * HandleNoticeMouse sets g_clickConsumed for its scroll column and button row, and LeftPress is
 * not reached while that flag is set.
 */
#include "ui/map_mouse.h"

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/commands.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/spellbook.h"
#include "world/actors.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace {

constexpr i32 kViewBottom = 392;  // left presses at or below this row go nowhere
constexpr u32 kNoSpell = 255;
constexpr u32 kNoticeScrollPauseMs = 50;

void LeftPress(i32 x, i32 y, u16 tileX, u16 tileY, i32 cell) {
    if (y >= kViewBottom || !(g_viewLeft < x && x < g_viewRight)) return;
    const u32 p = TargetUnderMouse();
    // The own character counts as bare ground, so a press on it picks up or walks.
    if (p == 0 || IsOwnCharacter(p)) {
        if (g_map.groundItemGrid && g_map.groundItemGrid[cell] != 0) {
            SendPickUp(tileX, tileY);
        } else {
            // Walking disarms a pending repair; picking up leaves it armed.
            g_repairArmed = 0;
            SendMoveTo(tileX, tileY);
        }
        return;
    }
    const ActorRef actor = ResolveActor(p);
    switch (ActorCodeKind(p)) {
        case ActorKind::kCharacter:
            if (!actor.character || IsDead(*actor.character)) return;
            // Asking for an exchange needs PK mode off and g_exchangeState 0. The state becomes 1
            // here, so a held button does not ask again on the next call.
            if (g_panelLayout != kNoPageOpen && g_leftPanel == kExchangePage && g_pkMode == 0 &&
                g_exchangeState == 0) {
                g_exchangeState = 1;
                SendExchange(0, 0);
            } else if (g_pkMode == 1) {
                SendAttack();
            }
            break;
        case ActorKind::kNpc:
            // An NPC code talks whatever its index: the request carries the code.
            if (g_mouseClick == 1) {
                SendTalkToNpc();
                g_mouseClick = 0;
            }
            break;
        case ActorKind::kMonster:
            if (!actor.monster || IsDyingOrDead(*actor.monster)) return;
            g_repairArmed = 0;
            SendAttack();
            break;
        case ActorKind::kNone:
            break;
    }
}

void RightPress() {
    const u32 builtIn = BuiltInSpell();
    const u32 spell = g_selectedSpell;
    // A selected spell of 200 or more is no spell at all: nothing of it is read.
    const bool held = SpellIdValid(spell) &&
                      (SpellLevel(spell) != 0 || (builtIn != kNoSpell && spell == builtIn));
    // The built-in spell counts even at level 0; any other needs a level. With an mpCost of 30, 30
    // MP is enough and 29 brings the message.
    if (held) {
        if (g_mp >= static_cast<i32>(SpellDefFor(spell).mpCost)) {
            g_repairArmed = 0;
            SendCastSpell();
        } else {
            ShowSystemMessage("기력이 모자랍니다.");
        }
    } else {
        ShowSystemMessage("당신은 주술을 가지고 있지 않습니다.");
    }
    // Cleared after a refusal too, so a message appears once per press.
    g_mouseClick = 0;
}

}  // namespace

void HandleMapMouse() {
    // The remainder and division below need a width other than 0.
    if (g_map.width <= 0 || g_map.height <= 0) return;
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    const i32 cell = g_map.PixelToCell(static_cast<i32>(static_cast<float>(x) + g_cameraX),
                                       static_cast<i32>(static_cast<float>(y) + g_cameraY));
    // Cells are numbered row by row: on a map 100 wide, cell 305 is column 5 of row 3.
    const u16 tileX = static_cast<u16>(cell % g_map.width);
    const u16 tileY = static_cast<u16>(cell / g_map.width);
    const CharInfo* me = FindOwnCharacter();
    if (me && IsDead(*me)) return;

    if (g_mouseLatch == 1 && g_dragging == 0 && g_clickConsumed == 0)
        LeftPress(x, y, tileX, tileY, cell);
    if (g_mouseClick == 2 && g_viewLeft < x && x < g_viewRight && g_dragging == 0) RightPress();
}

void HandleNoticeMouse() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (g_mouseLatch == 1 && g_noticeScrollRange > 0) {
        // The column shifts 3 pixels per unit of g_noticeWidest: at 40 it starts at 450, and x 451
        // to 459 hits it.
        const i32 column = 330 + 3 * g_noticeWidest;
        if (column < x && x < column + 10) {
            g_clickConsumed = 1;
            if (5 < y && y < 15 && g_noticeTop > 0) {
                // Text position and thumb move together; the tests keep g_noticeTop from leaving 0
                // to g_noticeScrollRange.
                g_noticeTop -= 1;
                g_noticeThumb -= g_noticeScrollStep;
            } else if (335 < y && y < 345 && g_noticeTop < g_noticeScrollRange) {
                g_noticeTop += 1;
                g_noticeThumb += g_noticeScrollStep;
            }
        }
        plat::Sleep(kNoticeScrollPauseMs);
    }
    if (g_mouseClick == 1) {
        if (350 < y && y < 370) {
            g_clickConsumed = 1;
            if (219 < x && x < 229) {
                g_noticeDontShow = g_noticeDontShow == 1 ? 0 : 1;
            } else if (330 < x && x < 370) {
                // The install folder is read again; a failed deletion goes
                // unreported and the window closes all the same.
                if (g_noticeDontShow == 1) plat::DeleteFile(InstallFile("\\notice.txt"));
                g_noticePresent = 0;
            }
        }
        // Cleared wherever the click landed, so holding the button does not flip the tick again.
        g_mouseClick = 0;
    }
}
