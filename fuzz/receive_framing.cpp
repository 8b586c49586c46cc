// The receive side's framing on arbitrary byte streams: the input is cut
// into reads of sizes it chooses itself, turns are handled as the receive
// thread does (with a close now and then), and every handed-over body is
// taken as the main thread does. Nothing may read or write past the mailbox
// (the sanitizers watch g_receiveBuffer), and the counters stay within the
// block they count.
#include <cstdlib>
#include <cstring>

#include "net/game_socket.h"
#include "net/receive.h"

namespace {

const unsigned char* g_data;
size_t g_left;
size_t g_readLimit;  // bytes this turn's reads may deliver

int FuzzRecv(u8* out, int length) {
    if (g_readLimit == 0 || g_left == 0) return g_left == 0 ? 0 : -2;
    size_t n = static_cast<size_t>(length);
    if (n > g_readLimit) n = g_readLimit;
    if (n > g_left) n = g_left;
    std::memcpy(out, g_data, n);
    g_data += n;
    g_left -= n;
    g_readLimit -= n;
    return static_cast<int>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    net::ResetReceiveState();
    net::SetRecvHook(FuzzRecv);
    g_data = data;
    g_left = size;
    while (g_left > 0) {
        // One control byte per turn: how much the turn's reads may deliver
        // (1..128, or a large read) and whether a close comes with it.
        const unsigned char control = *g_data++;
        --g_left;
        g_readLimit = (control & 0x7F) == 0x7F ? 70000 : (control & 0x7F) + 1u;
        plat::NetworkEvents ev{plat::kNetRead, 0, 0};
        if ((control & 0x80) && (control & 0x7F) < 4) ev.events |= plat::kNetClose;
        net::HandleReceiveEvents(ev);

        const u16 state = g_receiveState.load();
        if (state == 0 && g_receivePartial >= kMessageHeaderSize) std::abort();
        if (state == 1 && g_receivePartial > g_messageLength) std::abort();
        if (state == 2) {
            if (g_receiveBuffer[g_messageLength] != 0) std::abort();
            g_receiveStatus = 0;
            g_receiveState.store(0);
        }
        if (net::ReceiveConnectionLost()) {
            ApplyDisconnectionLine();
            net::ResetReceiveState();
        }
    }
    net::SetRecvHook(nullptr);
    return 0;
}
