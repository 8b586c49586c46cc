/*
 * Runs one turn of the in-world game: clock, mouse, at most one server message, then a logic tick
 * and a drawn frame when their stamps say so. RunFrame never waits; NextFrameDue turns the same
 * stamps and periods into the time the message loop may sleep until. The two must therefore change
 * together, or the loop oversleeps work or spins for nothing.
 */
#include "app/frame.h"

#include <cstring>

#include "app/render.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "net/dispatch.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "screens/return_select.h"
#include "sound/music.h"
#include "sound/sound_manager.h"
#include "sound/sound_table.h"
#include "ui/map_mouse.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "world/actors.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/visible.h"

i32 g_tickStamp = 0;
i32 g_pickGridStamp = 0;
i32 g_mapMouseStamp = 0;
i32 g_mapMouseBusy = 0;
i32 g_ambientStamp = 0;
i32 g_renderStamp = 0;

namespace {

// The logic tick's period, and the drawn frame's: the "Frame Level" slider
// shortens it. NextFrameDue reads the same periods.
constexpr i32 kTickMs = 5;
// With g_frameLevel at 40 the period is 60 ms, so the next frame is drawn from 61 ms after the
// last.
i32 RenderPeriodMs() {
    return 100 - g_frameLevel;
}

// The first clock time at which ClockPassed(now, stamp, period) holds: more
// than `period` ms after the stamp.
i32 DueAt(i32 stamp, i32 period) {
    // Unsigned arithmetic lets the sum wrap with the clock instead of overflowing; stamp 1000 and
    // period 5 give 1006.
    return static_cast<i32>(static_cast<u32>(stamp) + static_cast<u32>(period) + 1u);
}

}  // namespace

void ResetFrameStamps() {
    g_tickStamp = g_pickGridStamp = g_mapMouseStamp = g_ambientStamp = g_renderStamp = 0;
    g_mapMouseBusy = 0;
}

int RunFrame() {
    // The layout indexes kViewEdges, so an unknown one keeps the edges of the turn before.
    if (KnownLayout(g_panelLayout)) {
        g_viewLeft = ui::kViewEdges[g_panelLayout].left;
        g_viewRight = ui::kViewEdges[g_panelLayout].right;
    }
    g_clock.Update();
    const i32 now = g_clock.now;
    PollMouse();

    // At most one server message is applied per call.
    if (g_receiveState.load(std::memory_order_acquire) == 2) {
        DispatchServerMessages(g_receiveBuffer, g_messageLength);
        g_receiveStatus = 0;
        // Stored last: the release gives the buffer back, after which it may be overwritten.
        g_receiveState.store(0, std::memory_order_release);
    }
    ApplyDisconnectionLine();

    if (ClockPassed(now, g_tickStamp, kTickMs)) {
        if (ClockPassed(now, g_pickGridStamp, 200)) {
            if (g_map.pickGrid) std::memset(g_map.pickGrid, 0, kPickGridCells * sizeof(u32));
            g_map.BuildPickGrid();
            g_pickGridStamp = now;
        }
        const CharInfo* me = FindOwnCharacter();
        const i32 interval = me && me->classId == 2 && me->weaponType == 1 ? 200 : 300;
        // Paces a held button: a press handled at 1000 with interval 300 can be handled again from
        // 1301.
        if (ClockPassed(now, g_mapMouseStamp, interval)) g_mapMouseBusy = 0;
        if (g_noticePresent == 1) {
            HandleNoticeMouse();
        } else if (g_mapMouseBusy == 0 && !(me && IsDyingOrDead(*me)) && g_mouseLatch != 0 &&
                   g_mainMenuOpen == 0) {
            HandleMapMouse();
            g_mapMouseStamp = now;
            g_mapMouseBusy = 1;
        }
        if (ClockPassed(now, g_ambientStamp, 30000)) {
            g_ambientStamp = now;
            const int k = RandomBelow(3);
            if (g_sound) g_sound->Play(g_soundBaseAmbient + k, 0, 100);
        }
        AdvanceMapAnimationTime(g_clock.stamp100);
        UpdateEffects();
        if (g_music) g_music->Poll();
        // Set to now, not moved on by the period, so ticks missed in a long turn are not made up.
        g_tickStamp = now;
    }

    UpdateActors();
    UpdateCamera(g_panelLayout);

    if (ClockPassed(now, g_renderStamp, RenderPeriodMs())) {
        g_map.effectCount = static_cast<i32>(g_effectCount);
        BuildVisibleSet();
        RenderFrame();
        g_renderStamp = now;
    }
    if (g_playPhase.load() == 0) ReturnToCharacterSelect();
    return 1;
}

i32 NextFrameDue() {
    i32 due = DueAt(g_tickStamp, kTickMs);
    // The pick grid, map mouse and ambient stamps are left out because RunFrame tests them only
    // inside the logic tick.
    auto earlier = [&due](i32 t) {
        if (ClockDiff(t, due) < 0) due = t;
    };
    earlier(DueAt(g_renderStamp, RenderPeriodMs()));
    earlier(DueAt(g_clock.stamp50, 50));
    earlier(DueAt(g_clock.stamp100, 100));
    earlier(DueAt(g_clock.stamp200, 200));
    return ActorsNextDue(due);
}
