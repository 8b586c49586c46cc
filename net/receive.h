// The receive thread and its single-slot mailbox.
//
// While the player is in the world the thread owns every read of the game
// socket: it assembles one message at a time (a 10-byte header DE 01 02 03,
// u16 body length, four unexamined bytes; then the body) in g_receiveBuffer
// and hands the body over by setting g_receiveState to 2 (a release store),
// then posts a wake-up so that a main loop waiting for its next stamp takes
// it at once (a lost connection posts one too).
// The main thread reads the buffer only after an acquire load of 2, then
// clears g_receiveStatus and stores 0 (release). g_receiveState is the only
// synchronisation between them.
#pragma once
#include <atomic>

#include "core/chat_lines.h"  // kDisconnectedLine
#include "platform/net.h"
#include "platform/types.h"

constexpr int kReceiveBufferSize = 100000;
constexpr int kMessageHeaderSize = 10;
extern u8 g_receiveBuffer[kReceiveBufferSize];
// 0 waiting for a header, 1 header read, 2 body ready for the main thread.
extern std::atomic<u16> g_receiveState;
extern u16 g_messageLength;

// Starts the receive thread; false when it could not be started.
bool StartReceiveThread();
// Stops the receive thread (waking it from its socket wait) and joins it.
// Safe to call when it never started and more than once.
void StopReceiveThread();
bool ReceiveThreadRunning();

// Main thread: when the receive thread has lost the connection, writes its
// line into chat line 0 (the line's kind is left as it was). The thread
// posts the line (PostChatLine0) and never writes the chat lines itself, so
// a line being drawn is never torn.
void ApplyDisconnectionLine();

namespace net {
// One turn's handling of the enumerated network events, as the receive
// thread does it (tests and the fuzz target call it directly): on a read,
// continue the header or the body; a complete header without the magic, or
// a close, loses the connection (after the read, so data that came before
// the close is taken first).
void HandleReceiveEvents(const plat::NetworkEvents& events);
// Back to the start state: mailbox 0, counters 0, no lost connection noted.
void ResetReceiveState();
// True once the receive side has lost the connection (until reset).
bool ReceiveConnectionLost();
}  // namespace net
