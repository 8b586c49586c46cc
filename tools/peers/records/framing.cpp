#include "tools/peers/records/server_records.h"

namespace peers {

Bytes FrameMessage(const Bytes& body) {
    Bytes out = {0xDE,
                 0x01,
                 0x02,
                 0x03,
                 static_cast<uint8_t>(body.size() & 0xFF),
                 static_cast<uint8_t>((body.size() >> 8) & 0xFF),
                 0,
                 0,
                 0,
                 0};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace peers
