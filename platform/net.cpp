// Placeholder until the network service lands.
#include "platform/net.h"

#include <arpa/inet.h>
#include <unistd.h>

namespace plat {
struct NetEvent::State {};
bool ParseIPv4(const char* text, u32* out) {
    in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *out = a.s_addr;
    return true;
}
Socket TcpSocket() {
    return kInvalidSocket;
}
int TcpConnect(Socket, const char*, u16, int) {
    return -1;
}
Socket TcpListen(u16, u16*) {
    return kInvalidSocket;
}
Socket TcpAccept(Socket, int) {
    return kInvalidSocket;
}
int SocketSend(Socket, const void*, int) {
    return -1;
}
int SocketRecv(Socket, void*, int) {
    return -1;
}
void CloseSocket(Socket& s) {
    if (s >= 0) ::close(s);
    s = kInvalidSocket;
}
NetEvent::NetEvent() : state_(new State) {}
NetEvent::~NetEvent() = default;
int NetEvent::Select(Socket, u32) {
    return -1;
}
WaitResult NetEvent::Wait(int) {
    return WaitResult::Failed;
}
bool NetEvent::Enumerate(NetworkEvents* out) {
    *out = {};
    return false;
}
void NetEvent::Stop() {}
void NetEvent::ClearStop() {}
}  // namespace plat
