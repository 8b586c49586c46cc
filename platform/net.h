// TCP sockets with event selection in the Windows manner:
// - "read" is signalled while data remain unread;
// - "close" is reported once, when the peer has ended the stream (data that
//   came before it are reported as read first);
// - a condition that was not selected is never signalled;
// - waits have a time-out and end early on the event's stop signal.
// No call raises SIGPIPE.
#pragma once
#include <memory>

#include "platform/types.h"

namespace plat {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

constexpr u32 kNetRead = 0x01;   // FD_READ
constexpr u32 kNetClose = 0x20;  // FD_CLOSE

// Parses a dotted IPv4 address into network byte order. False when it does not parse.
bool ParseIPv4(const char* text, u32* addressNetworkOrder);

Socket TcpSocket();
// Connects; timeoutMs < 0 waits as long as the system does. 0 on success, -1 on failure.
int TcpConnect(Socket s, const char* ipv4, u16 port, int timeoutMs);
// Listening socket on 127.0.0.1; port 0 picks one, reported in *boundPort.
Socket TcpListen(u16 port, u16* boundPort);
Socket TcpAccept(Socket listener, int timeoutMs);
// Bytes sent (may be fewer than len), or -1.
int SocketSend(Socket s, const void* data, int len);
// Bytes received; 0 at end of stream; -1 on error; -2 when nothing is there
// on a non-blocking socket.
int SocketRecv(Socket s, void* data, int len);
// Closes a valid socket once and sets it to kInvalidSocket.
void CloseSocket(Socket& s);

struct NetworkEvents {
    u32 events = 0;  // kNetRead | kNetClose
    int readError = 0;
    int closeError = 0;
};

enum class WaitResult { Signalled, Timeout, Stopped, Failed };

class NetEvent {
  public:
    NetEvent();
    ~NetEvent();
    NetEvent(const NetEvent&) = delete;
    NetEvent& operator=(const NetEvent&) = delete;

    // Binds the socket with the conditions to signal; replaces an earlier
    // selection and makes the socket non-blocking. 0 on success.
    int Select(Socket s, u32 conditions);
    // Waits until a selected condition holds; timeoutMs < 0 waits without end.
    WaitResult Wait(int timeoutMs);
    // Which selected conditions hold now; resets the event.
    bool Enumerate(NetworkEvents* out);
    // Wakes every Wait with Stopped until ClearStop.
    void Stop();
    void ClearStop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plat
