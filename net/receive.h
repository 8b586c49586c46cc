// The receive thread and its single-slot mailbox.
#pragma once
#include <atomic>

#include "platform/types.h"

constexpr int kReceiveBufferSize = 100000;
extern u8 g_receiveBuffer[kReceiveBufferSize];
// 0 waiting for a header, 1 header read, 2 body ready for the main thread.
extern std::atomic<u16> g_receiveState;
extern u16 g_messageLength;

// Starts the receive thread; false when it could not be started.
bool StartReceiveThread();
// Signals the receive thread to stop and joins it. Safe to call when it
// never started and more than once.
void StopReceiveThread();
bool ReceiveThreadRunning();
