#include <algorithm>

#include "tools/peers/records/server_records.h"

namespace peers {

Bytes FrameMessage(const Bytes& body) {
    // Sized once and filled in place (inserting after a braced header trips
    // a false bounds warning of GCC 12).
    Bytes out(kMessageHeaderSize + body.size(), 0);
    out[0] = 0xDE;
    out[1] = 0x01;
    out[2] = 0x02;
    out[3] = 0x03;
    out[4] = static_cast<uint8_t>(body.size() & 0xFF);
    out[5] = static_cast<uint8_t>((body.size() >> 8) & 0xFF);
    std::copy(body.begin(), body.end(), out.begin() + kMessageHeaderSize);
    return out;
}

}  // namespace peers
