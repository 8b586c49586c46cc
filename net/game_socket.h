// The game connection's socket and the lowest-level send.
#pragma once
#include "platform/net.h"
#include "platform/types.h"

extern plat::Socket g_gameSocket;  // kInvalidSocket until one is created
extern plat::NetEvent* g_netEvent;
extern u8 g_sendBuffer[100];
extern u16 g_receivePartial;
extern u8 g_receiveStatus;
extern i32 g_loginKey;
extern u8 g_connectionAlive;

// Creates the network event of the game socket (once).
void CreateNetEvent();
// One send of length & 0xFF bytes on the game socket; the result is not examined.
void SendRaw(const void* buffer, int length);
// Closes the game socket when it is valid, once.
void CloseGameSocket();

namespace net {
// Tests may capture what SendRaw sends instead of sending it.
using SendHook = void (*)(const u8* data, int length);
void SetSendHook(SendHook hook);
}  // namespace net
