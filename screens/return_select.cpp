#include "screens/return_select.h"

#include <cstring>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "screens/char_select.h"
#include "screens/world_entry.h"
#include "sound/sound_table.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/panels.h"
#include "world/map.h"

namespace {

constexpr u8 kMagic[4] = {0xDE, 0x01, 0x02, 0x03};

// The work surface's picture into g_savedFrame (both 640 x 480).
void SaveLastFrame() {
    if (!g_workPixels || !g_savedFrame.pixels) return;
    const i32 w = g_savedFrame.width < 640 ? g_savedFrame.width : 640;
    const i32 h = g_savedFrame.height < 480 ? g_savedFrame.height : 480;
    for (i32 y = 0; y < h; ++y)
        std::memcpy(g_savedFrame.pixels + y * g_savedFrame.width,
                    g_workPixels + y * g_workPitchPixels, static_cast<size_t>(w) * 2);
}

void ClearWorld() {
    if (g_map.width > 0 && g_map.height > 0) {
        const size_t cells = static_cast<size_t>(g_map.width) * static_cast<size_t>(g_map.height);
        if (g_map.actorGrid) std::memset(g_map.actorGrid, 0, cells * sizeof *g_map.actorGrid);
        if (g_map.groundItemGrid)
            std::memset(g_map.groundItemGrid, 0, cells * sizeof *g_map.groundItemGrid);
    }
    for (i32 i = 1; i < g_characterCapacity; ++i) g_characters[i].Reset();
    for (i32 i = 1; i < g_monsterCapacity; ++i) g_monsters[i].Reset();
    for (GroundItem& g : g_groundItems) g.Clear();
}

// The saved frame faded to black: +10 at most every 5 ms, from 0 until the
// alpha passes 255, each step presented. No messages are handled. Each turn
// sleeps 1 ms, which leaves the steps to the clock and lets a clock that
// only moves with the sleeps (the headless one) move.
void FadeSavedFrame() {
    i32 alpha = 0;
    i32 stamp = 0;
    for (;;) {
        g_clock.Update();
        const i32 now = g_clock.now;
        CopyImageToWorkSurface(g_savedFrame);
        BlendScreenCells(static_cast<u16>(alpha), 0xFFFF, kLightCells);
        if (ClockPassed(now, stamp, 4)) {
            alpha += 10;
            stamp = now;
        }
        if (alpha > 255) return;
        PresentWorkSurface();
        plat::Sleep(1);
    }
}

// In-world messages the server sent after the leave record wait in the
// socket; they are read and dropped, so that the character list's reply is
// read from its first byte. Only what is framed is taken: lobby replies have
// no header, and none is owed before the list is asked for.
void DrainFramedMessages() {
    for (;;) {
        if (net::SelectGameSocket(plat::kNetRead | plat::kNetClose) != 0) return;
        if (net::WaitNetEvent(0) != plat::WaitResult::Signalled) return;
        u8 header[kMessageHeaderSize];
        if (WaitAndReceive(header, sizeof header) != 1) return;
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return;
        const u16 length = static_cast<u16>(header[4] | header[5] << 8);
        if (length != 0 && WaitAndReceive(g_receiveBuffer, length) != 1) return;
    }
}

}  // namespace

const char* FactionMusic(u32 faction) {
    static const char* const kMusic[4] = {"청비-배경음악.mp3", "아수라-배경음악.mp3",
                                          "가루다-배경음악.mp3", "시바-배경음악.mp3"};
    return faction < 4 ? kMusic[faction] : nullptr;
}

void ReturnToCharacterSelect() {
    g_runMode = 0;
    SaveLastFrame();
    // The chat lines, the notice, the inventory and the quick slots of the
    // character that left go with the block; the guild names come back.
    ClearPlayerBlock();
    for (int i = 0; i < 4; ++i) g_spellQuickSlots[i] = 255;
    LoadGuildNames();
    ClearWorld();
    FadeSavedFrame();

    if (ReenterCharacterSelection() == 0) {
        g_playPhase.store(2, std::memory_order_release);
    } else {
        if (const char* music = FactionMusic(g_myFaction)) PlayMusic(music);
        g_receiveState.store(0, std::memory_order_release);
        g_playPhase.store(1, std::memory_order_release);
        // Last: the receive thread takes the socket again with a clean
        // framing state.
        g_inWorld.store(1, std::memory_order_release);
    }
    g_mainMenuOpen = 0;
}

i32 ReenterCharacterSelection() {
    CharacterList list{};
    DrainFramedMessages();
    SendLobbyRequest(kLobbyList);
    g_receivePartial = 0;
    g_receiveStatus = 0;
    if (!ReadCharacterListOrEnd(&list)) return 0;
    SetFade(255, kFadeFromBlack);
    if (SelectCharacterScreen(list) == 0) return 0;
    SetFade(255, kFadeFromBlack);  // the world fades in from black
    g_inputEnabled = 0;
    g_inputMaxLength = 60;
    g_hangulInput.SetMaxLength(g_inputMaxLength);
    g_receivePartial = 0;
    g_receiveStatus = 0;
    return 1;
}
