#include "net/receive.h"

#include <thread>

#include "platform/clock.h"

u8 g_receiveBuffer[kReceiveBufferSize];
std::atomic<u16> g_receiveState{0};
u16 g_messageLength = 0;

namespace {

std::thread g_receiveThread;
std::atomic<bool> g_stopReceive{false};

void ReceiveThread() {
    // The message framing and the network waits fill this loop; until then
    // the thread only idles the way it does outside the world.
    while (!g_stopReceive.load()) plat::Sleep(10);
}

}  // namespace

bool StartReceiveThread() {
    if (g_receiveThread.joinable()) return true;
    g_stopReceive = false;
    try {
        g_receiveThread = std::thread(ReceiveThread);
    } catch (...) {
        return false;
    }
    return true;
}

void StopReceiveThread() {
    g_stopReceive = true;
    if (g_receiveThread.joinable()) g_receiveThread.join();
}

bool ReceiveThreadRunning() {
    return g_receiveThread.joinable();
}
