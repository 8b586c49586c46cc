// Sockets of the test peers (login, update and game servers): a loopback
// listener, an accept loop that survives running out of descriptors, whole
// sends without SIGPIPE, and reads that give up after an idle time-out, so
// a client that sends nothing or half a frame cannot hold a connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace peers {

// A port given on the command line: 0 (any free port) or 1..65,535. Returns
// false with a message on stderr for anything else.
bool ParsePort(const char* text, int* port);

// Listens on 127.0.0.1:port (0 picks a free port); returns the socket and
// stores the port listened on, or -1 with a message on stderr.
int ListenLoopback(int port, int* boundPort);

// Accepts connections for ever, each handled on a thread of its own by
// `serve` (which owns and closes the socket). When descriptors run out the
// loop waits and tries again instead of spinning.
void AcceptLoop(int listenFd, const std::function<void(int fd)>& serve);

// Sends all n bytes; false when the peer went away.
bool SendAll(int fd, const void* data, size_t n);

// Reads exactly n bytes. Gives up (false) when the peer closes, on an error,
// or when no byte arrives for idleMs milliseconds (a negative idleMs waits
// for ever).
bool RecvAll(int fd, void* data, size_t n, int idleMs);

// The idle time-out every peer applies to a connection that stops sending
// in the middle of a request or never sends one, in milliseconds.
constexpr int kIdleTimeoutMs = 30000;

}  // namespace peers
