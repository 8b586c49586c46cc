// The game connection: its socket, the game login, the lowest-level send
// and the resumable exact read, and the synchronous read of the lobby's
// fixed-size replies.
//
// The socket has one owner: every use of g_gameSocket (send, receive,
// close) goes through this file under one lock, so a socket closed by one
// thread is never used, or closed again, by another, even when the system
// has handed its descriptor number to a new socket.
#pragma once
#include <atomic>

#include "platform/net.h"
#include "platform/types.h"

// Where the game socket connects: the dotted address of the chosen server
// and the port.
struct GameServerAddr {
    char address[16];
    u16 port;
};

extern plat::Socket g_gameSocket;  // kInvalidSocket until one is created
extern GameServerAddr g_gameServerAddr;
extern u16 g_gameServerPort;  // 5001
extern i8 g_selectedServer;   // the login screen's chosen entry of g_serverAddresses
extern plat::NetEvent* g_netEvent;
extern plat::NetworkEvents g_netEvents;
extern u8 g_sendBuffer[100];
extern u16 g_receivePartial;  // bytes of the current block an incomplete read kept
extern u8 g_receiveStatus;    // last ReceiveExact: 0 reset, 1 incomplete, 2 complete
extern i32 g_loginKey;
// 1 from the game server's acceptance until the connection is lost.
extern std::atomic<u8> g_connectionAlive;

// The game-login verdicts.
constexpr i32 kVerdictEntered = 99;
constexpr i32 kVerdictFull = 23;
constexpr i32 kVerdictMaintenance = 33;
constexpr i32 kVerdictFailed = -999;

// A lobby reply that has not arrived whole within this long after its
// wait began counts as missing.
constexpr int kLobbyWaitMs = 15000;

// Creates the network event of the game socket (once).
void CreateNetEvent();
// Fills g_gameServerAddr and makes a new stream socket into g_gameSocket,
// closing the one it held before. The socket, or 0 when none could be made.
plat::Socket CreateGameSocket();
// Connects, sends the game login with g_loginKey and reads the verdict:
// 99, 23 (the socket is then closed), 33, or -999 for anything else.
i32 ConnectGameServer();
// One send of length & 0xFF bytes on the game socket; the result is not
// examined. Nothing is sent once the socket is closed.
void SendRaw(const void* buffer, int length);
// Reads until n bytes have arrived in this call or the socket has nothing
// more: the bytes go to buffer + g_receivePartial onwards. 1 when complete
// (g_receivePartial 0, status 2), -1 otherwise (g_receivePartial grown by
// what came, status 1).
int ReceiveExact(u8* buffer, u16 n);
// The lobby's synchronous read of an n-byte reply into buffer: waits, for
// at most 15 s in all from its start, resuming the block where it stopped,
// until it is whole (1). -1 on a time-out or when the connection is gone: a
// close by the server ends the wait at once, clears g_connectionAlive and
// closes the socket.
int WaitAndReceive(u8* buffer, u16 n);
// Reads and drops what the socket holds now, without waiting (at most
// 1 MiB): the rest of a reply that came after its wait had ended. A close
// seen there ends the connection as in WaitAndReceive.
void DropWaitingBytes();
// Closes the game socket when it is open, once.
void CloseGameSocket();
bool GameSocketOpen();

namespace net {
// Tests may capture what SendRaw sends instead of sending it.
using SendHook = void (*)(const u8* data, int length);
void SetSendHook(SendHook hook);
// Tests and the fuzz target may feed the reads instead of the socket: the
// hook has SocketRecv's results (bytes, 0 at the end, -1, -2 nothing now).
using RecvHook = int (*)(u8* data, int length);
void SetRecvHook(RecvHook hook);
// Waits on g_netEvent for up to timeoutMs. On the virtual clock the time-out
// is counted on it, in small real waits, so tests reach it quickly.
plat::WaitResult WaitNetEvent(int timeoutMs);
// Binds g_netEvent to the game socket with the conditions; -1 when there is
// no event or no open socket.
int SelectGameSocket(u32 conditions);
}  // namespace net
