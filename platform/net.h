// TCP sockets with event selection in the Windows manner:
// - "read" is signalled while data remain unread;
// - "close" is reported once, when the peer has ended the stream (data that
//   came before it are reported as read, in the same enumeration);
// - a condition that was not selected is never signalled;
// - waits have a time-out and end early on the event's stop signal.
// No call raises SIGPIPE. One thread may wait and receive on a socket while
// another sends on it; Stop may be called from any thread.
#pragma once
#include <memory>

#include "platform/types.h"

namespace plat {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

constexpr u32 kNetRead = 0x01;   // FD_READ
constexpr u32 kNetClose = 0x20;  // FD_CLOSE

// Parses a dotted IPv4 address ("a.b.c.d", decimal) into network byte order.
// False, with *addressNetworkOrder untouched, when it does not parse.
bool ParseIPv4(const char* text, u32* addressNetworkOrder);

// A blocking IPv4 stream socket, or kInvalidSocket. Sockets of this layer are
// never descriptors 0, 1 or 2, so 0 can stand for "no socket".
Socket TcpSocket();
// Connects; timeoutMs < 0 waits as long as the system does. A refused
// connection fails at once. 0 on success, -1 on failure (an unparsable
// address, refusal, time-out); the socket stays open either way and keeps
// its blocking mode.
int TcpConnect(Socket s, const char* ipv4, u16 port, int timeoutMs);
// Listening socket on 127.0.0.1; port 0 picks one, reported in *boundPort.
Socket TcpListen(u16 port, u16* boundPort);
// The next connection (a blocking socket), or kInvalidSocket after timeoutMs
// (< 0: no time-out).
Socket TcpAccept(Socket listener, int timeoutMs);
// Bytes sent (may be fewer than len), or -1 (also when the peer has gone, and
// when a non-blocking socket cannot take any byte now).
int SocketSend(Socket s, const void* data, int len);
// Bytes received; 0 at end of stream; -1 on error; -2 when nothing is there
// on a non-blocking socket.
int SocketRecv(Socket s, void* data, int len);
// Closes a valid socket once and sets it to kInvalidSocket. Descriptors 0-2
// are never closed. A thread waiting on the socket's event is not woken by
// the close: Stop wakes it (or its time-out ends the wait).
void CloseSocket(Socket& s);

struct NetworkEvents {
    u32 events = 0;      // kNetRead | kNetClose
    int readError = 0;   // always 0
    int closeError = 0;  // 0 for an orderly end, else the system's error number
};

enum class WaitResult { Signalled, Timeout, Stopped, Failed };

class NetEvent {
  public:
    NetEvent();
    ~NetEvent();
    NetEvent(const NetEvent&) = delete;
    NetEvent& operator=(const NetEvent&) = delete;

    // Binds the socket with the conditions to signal; replaces an earlier
    // selection and makes the socket non-blocking. Selecting the same socket
    // again keeps the memory that its close was reported. 0 on success, -1
    // for an invalid socket (the event is then bound to none).
    int Select(Socket s, u32 conditions);
    // Waits until a selected condition holds; timeoutMs < 0 waits without end.
    // Stopped while the stop signal is set (it wins over a condition);
    // Failed when no socket is bound or the bound socket has been closed.
    WaitResult Wait(int timeoutMs);
    // Which selected conditions hold now; resets the event, so a reported
    // close is not reported again. False (and *out cleared) when no socket
    // is bound.
    bool Enumerate(NetworkEvents* out);
    // Wakes every Wait with Stopped until ClearStop.
    void Stop();
    void ClearStop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plat
