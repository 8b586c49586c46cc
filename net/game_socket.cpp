#include "net/game_socket.h"

plat::Socket g_gameSocket = plat::kInvalidSocket;
plat::NetEvent* g_netEvent = nullptr;
u8 g_sendBuffer[100];
u16 g_receivePartial = 0;
u8 g_receiveStatus = 0;
i32 g_loginKey = 0;
u8 g_connectionAlive = 0;

namespace net {
namespace {
SendHook g_sendHook = nullptr;
}
void SetSendHook(SendHook hook) {
    g_sendHook = hook;
}
}  // namespace net

void CreateNetEvent() {
    if (!g_netEvent) g_netEvent = new plat::NetEvent;
}

void SendRaw(const void* buffer, int length) {
    const int n = length & 0xFF;
    if (net::g_sendHook) {
        net::g_sendHook(static_cast<const u8*>(buffer), n);
        return;
    }
    if (g_gameSocket != plat::kInvalidSocket) plat::SocketSend(g_gameSocket, buffer, n);
}

void CloseGameSocket() {
    plat::CloseSocket(g_gameSocket);
}
