#include "net/receive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/chat_lines.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/run_end.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/window.h"

u8 g_receiveBuffer[kReceiveBufferSize];
std::atomic<u16> g_receiveState{0};
u16 g_messageLength = 0;

namespace {

std::thread g_receiveThread;
std::atomic<bool> g_stopReceive{false};
std::atomic<bool> g_connectionLost{false};

constexpr u8 kMagic[4] = {0xDE, 0x01, 0x02, 0x03};

// The connection is gone: the line for the chat window, the socket closed,
// the connection flag cleared, and the program told to quit, saying why.
void LoseConnection(const std::string& why) {
    NoteFailedEnd(why);
    g_connectionLost.store(true);
    PostChatLine0(kDisconnectedLine);
    CloseGameSocket();
    g_connectionAlive = 0;
    g_playPhase = 2;
    plat::PostWakeUp();  // the main loop ends at its next turn
}

void ReceiveThread() {
    bool started = false;
    while (!g_stopReceive.load()) {
        if (g_receiveState.load(std::memory_order_acquire) == 2) {
            plat::Sleep(20);
        } else if (g_inWorld.load(std::memory_order_acquire) == 1 && g_netEvent &&
                   !g_connectionLost.load() && GameSocketOpen()) {
            if (!started) {
                // The first turn in the world; the main thread's writes
                // before it set g_inWorld are visible now.
                g_receiveStatus = 0;
                started = true;
            }
            plat::NetEvent& ev = *g_netEvent;
            // The lobby's reads may have replaced the selection.
            net::SelectGameSocket(plat::kNetRead | plat::kNetClose);
            if (ev.Wait(-1) == plat::WaitResult::Signalled) {
                net::SelectGameSocket(plat::kNetRead | plat::kNetClose);
                plat::NetworkEvents events{};
                ev.Enumerate(&events);
                net::HandleReceiveEvents(events);
            }
        }
        plat::Sleep(10);
    }
}

}  // namespace

namespace net {

void HandleReceiveEvents(const plat::NetworkEvents& events) {
    if ((events.events & plat::kNetRead) && events.readError == 0) {
        // Only this thread moves the state out of 0 and 1.
        u16 state = g_receiveState.load(std::memory_order_relaxed);
        if (state == 0 && ReceiveExact(g_receiveBuffer, static_cast<u16>(kMessageHeaderSize -
                                                                         g_receivePartial)) == 1) {
            if (std::memcmp(g_receiveBuffer, kMagic, sizeof kMagic) != 0) {
                // Nothing marks where the next message would begin: the
                // stream cannot be framed any more, and the run ends with it.
                std::string why = "the game server sent a message header without its magic:";
                char hex[4];
                for (int i = 0; i < kMessageHeaderSize; ++i) {
                    std::snprintf(hex, sizeof hex, " %02X", g_receiveBuffer[i]);
                    why += hex;
                }
                LoseConnection(why + "; the connection is taken as lost");
                return;
            }
            g_messageLength = static_cast<u16>(g_receiveBuffer[4] | g_receiveBuffer[5] << 8);
            g_receiveStatus = 0;
            state = 1;
            g_receiveState.store(1, std::memory_order_release);
        }
        if (state == 1 && ReceiveExact(g_receiveBuffer,
                                       static_cast<u16>(g_messageLength - g_receivePartial)) == 1) {
            g_receiveBuffer[g_messageLength] = 0;
            g_receiveState.store(2, std::memory_order_release);
            // The main loop, waiting for its next stamp, takes it at once.
            plat::PostWakeUp();
        }
    }
    if (events.events & plat::kNetClose) LoseConnection("the game server closed the connection");
}

void ResetReceiveState() {
    g_receiveState.store(0);
    g_messageLength = 0;
    g_receivePartial = 0;
    g_receiveStatus = 0;
    g_connectionLost.store(false);
}

bool ReceiveConnectionLost() {
    return g_connectionLost.load();
}

}  // namespace net

void ApplyDisconnectionLine() {
    TakePostedChatLine();
}

bool StartReceiveThread() {
    if (g_receiveThread.joinable()) return true;
    g_stopReceive = false;
    try {
        g_receiveThread = std::thread(ReceiveThread);
    } catch (...) {
        return false;
    }
    return true;
}

void StopReceiveThread() {
    g_stopReceive = true;
    if (g_receiveThread.joinable()) {
        // Wakes the thread from its socket wait.
        if (g_netEvent) g_netEvent->Stop();
        g_receiveThread.join();
        if (g_netEvent) g_netEvent->ClearStop();
    }
    ApplyDisconnectionLine();
}

bool ReceiveThreadRunning() {
    return g_receiveThread.joinable();
}
