#include "net/game_socket.h"

#include <cstring>
#include <mutex>

#include "core/install_settings.h"
#include "platform/clock.h"

plat::Socket g_gameSocket = plat::kInvalidSocket;
GameServerAddr g_gameServerAddr{};
u16 g_gameServerPort = 5001;
i8 g_selectedServer = 0;
plat::NetEvent* g_netEvent = nullptr;
plat::NetworkEvents g_netEvents;
u8 g_sendBuffer[100];
u16 g_receivePartial = 0;
u8 g_receiveStatus = 0;
i32 g_loginKey = 0;
std::atomic<u8> g_connectionAlive{0};

namespace net {
namespace {
SendHook g_sendHook = nullptr;
RecvHook g_recvHook = nullptr;
// Guards g_gameSocket: whoever sends, receives or closes holds it.
std::mutex g_socketMutex;

// Real milliseconds of one slice of a wait counted on the virtual clock, and
// the virtual milliseconds each empty slice lets pass.
constexpr int kVirtualSliceRealMs = 2;
constexpr u32 kVirtualSliceMs = 10;

// At most this much is dropped before a request, so that a server that
// never stops sending cannot hold the main thread there.
constexpr u32 kDropLimit = 1u << 20;

int RecvSome(u8* data, int length) {
    if (g_recvHook) return g_recvHook(data, length);
    std::lock_guard<std::mutex> lock(g_socketMutex);
    if (g_gameSocket == plat::kInvalidSocket) return -1;
    return plat::SocketRecv(g_gameSocket, data, length);
}

// The server ended the connection while the lobby read.
void LoseConnection() {
    g_connectionAlive = 0;
    CloseGameSocket();
}

}  // namespace

void SetSendHook(SendHook hook) {
    g_sendHook = hook;
}

void SetRecvHook(RecvHook hook) {
    g_recvHook = hook;
}

plat::WaitResult WaitNetEvent(int timeoutMs) {
    if (!g_netEvent) return plat::WaitResult::Failed;
    if (timeoutMs < 0 || !plat::VirtualClockActive()) return g_netEvent->Wait(timeoutMs);
    const u32 start = plat::TimeGetTime();
    for (;;) {
        const plat::WaitResult r = g_netEvent->Wait(kVirtualSliceRealMs);
        if (r != plat::WaitResult::Timeout) return r;
        if (plat::TimeGetTime() - start >= static_cast<u32>(timeoutMs))
            return plat::WaitResult::Timeout;
        plat::Sleep(kVirtualSliceMs);
    }
}

int SelectGameSocket(u32 conditions) {
    std::lock_guard<std::mutex> lock(g_socketMutex);
    if (!g_netEvent || g_gameSocket == plat::kInvalidSocket) return -1;
    return g_netEvent->Select(g_gameSocket, conditions);
}

}  // namespace net

void CreateNetEvent() {
    if (!g_netEvent) g_netEvent = new plat::NetEvent;
}

plat::Socket CreateGameSocket() {
    // A socket left from an earlier try is closed first, so none leaks.
    CloseGameSocket();
    std::memset(&g_gameServerAddr, 0, sizeof g_gameServerAddr);
    if (g_selectedServer >= 0 && g_selectedServer < 3)
        std::memcpy(g_gameServerAddr.address, g_serverAddresses[g_selectedServer],
                    sizeof g_gameServerAddr.address - 1);
    g_gameServerAddr.port = g_gameServerPort;
    const plat::Socket s = plat::TcpSocket();
    if (s == plat::kInvalidSocket) return 0;
    std::lock_guard<std::mutex> lock(net::g_socketMutex);
    g_gameSocket = s;
    return s;
}

i32 ConnectGameServer() {
    plat::Socket s;
    {
        std::lock_guard<std::mutex> lock(net::g_socketMutex);
        s = g_gameSocket;
    }
    // Only the main thread closes the socket while the lobby runs, so the
    // copy stays valid through the connect.
    if (s == plat::kInvalidSocket ||
        plat::TcpConnect(s, g_gameServerAddr.address, g_gameServerAddr.port, -1) != 0)
        return kVerdictFailed;
    plat::Sleep(500);
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    g_sendBuffer[0] = 2;
    g_sendBuffer[1] = 0xFE;
    g_sendBuffer[2] = 0x6F;
    g_sendBuffer[3] = 11;
    g_sendBuffer[4] = 0xFE;
    const u32 key = static_cast<u32>(g_loginKey);
    for (int i = 0; i < 4; ++i) g_sendBuffer[5 + i] = static_cast<u8>(key >> (8 * i));
    g_sendBuffer[9] = 0xFE;
    SendRaw(g_sendBuffer, 10);
    plat::Sleep(500);
    u8 verdict = 0;  // no verdict
    WaitAndReceive(&verdict, 1);
    switch (verdict) {
        case kVerdictEntered:
            return kVerdictEntered;
        case kVerdictFull:
            CloseGameSocket();
            return kVerdictFull;
        case kVerdictMaintenance:
            return kVerdictMaintenance;
        default:
            return kVerdictFailed;
    }
}

void SendRaw(const void* buffer, int length) {
    const int n = length & 0xFF;
    if (net::g_sendHook) {
        net::g_sendHook(static_cast<const u8*>(buffer), n);
        return;
    }
    std::lock_guard<std::mutex> lock(net::g_socketMutex);
    if (g_gameSocket != plat::kInvalidSocket) plat::SocketSend(g_gameSocket, buffer, n);
}

int ReceiveExact(u8* buffer, u16 n) {
    u8* const start = buffer + g_receivePartial;
    int got = 0;
    while (got < n) {
        const int r = net::RecvSome(start + got, n - got);
        if (r <= 0) {
            g_receivePartial = static_cast<u16>(g_receivePartial + got);
            g_receiveStatus = 1;
            return -1;
        }
        got += r;
    }
    g_receivePartial = 0;
    g_receiveStatus = 2;
    return 1;
}

int WaitAndReceive(u8* buffer, u16 n) {
    g_receivePartial = 0;
    if (!g_netEvent) return -1;
    // The close is selected too, so a server that ends the connection ends
    // the wait at once instead of after the time-out.
    if (net::SelectGameSocket(plat::kNetRead | plat::kNetClose) != 0) return -1;
    // One deadline for the whole reply: a server that sends it in slow
    // pieces does not hold the main thread beyond it.
    const u32 start = plat::TimeGetTime();
    for (;;) {
        const u32 spent = plat::TimeGetTime() - start;
        if (spent >= static_cast<u32>(kLobbyWaitMs)) return -1;
        if (net::WaitNetEvent(kLobbyWaitMs - static_cast<int>(spent)) !=
            plat::WaitResult::Signalled)
            return -1;
        g_netEvents = plat::NetworkEvents{};
        g_netEvent->Enumerate(&g_netEvents);
        int result = -1;
        if ((g_netEvents.events & plat::kNetRead) && g_netEvents.readError == 0) {
            // A block that came in pieces continues where it stopped.
            result = ReceiveExact(buffer, static_cast<u16>(n - g_receivePartial));
        }
        if (g_netEvents.events & plat::kNetClose) {
            net::LoseConnection();
            return result;
        }
        if (result == 1) return 1;
    }
}

void DropWaitingBytes() {
    if (net::SelectGameSocket(plat::kNetRead | plat::kNetClose) != 0) return;
    u8 scratch[512];
    u32 dropped = 0;
    while (dropped < net::kDropLimit) {
        const int r = net::RecvSome(scratch, sizeof scratch);
        if (r == 0) {
            net::LoseConnection();
            return;
        }
        if (r < 0) return;
        dropped += static_cast<u32>(r);
    }
}

void CloseGameSocket() {
    std::lock_guard<std::mutex> lock(net::g_socketMutex);
    plat::CloseSocket(g_gameSocket);
}

bool GameSocketOpen() {
    std::lock_guard<std::mutex> lock(net::g_socketMutex);
    return g_gameSocket != plat::kInvalidSocket;
}
