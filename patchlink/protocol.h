// The update protocol, shared by the library and the update server peer.
//
// Frames as the login library's: u16 payload length N, u16 flags (bits 0-1
// the kind, 2 request and 3 response; bit 2 a checksum follows), the
// payload, and an i32 checksum (the sum of the payload bytes taken as signed
// bytes) when bit 2 is set. The payload starts with u32 type and i32
// sequence number; the response carries the request's type and number.
// Little-endian throughout.
//
// Requests and their response bodies:
//   kTypeHandshake  u32 word                     -> u32 the word echoed
//   kTypeVersion    u32 client version           -> i32 1 update needed, 0 current, else failure
//   kTypeFileList   u32 client version           -> i32 result (below 0 failure, then nothing
//                                                   more), u32 total bytes, u32 count,
//                                                   count x (u32 size, char[16] name)
//   kTypeChunk      u32 offset, u32 length, char[16] name
//                                                -> i32 result (1 ok), u32 length, the data
// Nothing but the handshake is answered before the handshake.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patchlink/PatchLink.h"

namespace patchlink {

constexpr std::uint32_t kHandshakeWord = 0x4B4C5450;  // "PTLK"
enum : std::uint32_t {
    kTypeHandshake = 200,
    kTypeVersion = 201,
    kTypeFileList = 202,
    kTypeChunk = 203,
};
constexpr std::uint16_t kKindRequest = 2;
constexpr std::uint16_t kKindResponse = 3;
constexpr std::uint16_t kFlagChecksum = 4;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kPayloadHead = 8;  // type and sequence number
constexpr std::size_t kNameSize = 16;
constexpr std::size_t kEntrySize = 20;

inline std::uint32_t Rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Rd16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline void Put32(std::vector<std::uint8_t>* v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v->push_back(std::uint8_t(x >> (8 * i)));
}

std::int32_t Checksum(const std::uint8_t* p, std::size_t n);

// A whole frame around type, sequence and body; false when the payload does
// not fit its 16-bit length.
bool BuildFrame(std::uint16_t kind, bool checksum, std::uint32_t type, std::uint32_t sequence,
                const std::uint8_t* body, std::size_t n, std::vector<std::uint8_t>* out);

// The frame at the start of `data`: how many bytes the whole frame takes
// (header, payload, checksum), or 0 when `n` bytes do not hold it yet.
std::size_t FrameSize(const std::uint8_t* data, std::size_t n);

struct Frame {
    std::uint16_t kind = 0;
    std::uint32_t type = 0;
    std::uint32_t sequence = 0;
    const std::uint8_t* body = nullptr;
    std::size_t bodySize = 0;
};
// Parses one whole frame of exactly `n` bytes; false when it is malformed
// (short, wrong length, checksum mismatch, payload without type and number).
bool ParseFrame(const std::uint8_t* data, std::size_t n, Frame* out);

// A plain base name in a 16-byte field: terminated within the field, not
// empty, no '\', '/' or ':', no "..", not ".".
bool PlainName(const char* field);

// The file-list body into `info`: the server's result (below 0 passed on),
// 0 or more when the list is sound, -1 when it breaks a rule (more than
// 1,000 files, a body that is not exactly its entries, a name that is not
// plain). `info` is cleared first. *why (when given) says what was wrong
// with a list that is refused.
int ParseFileList(const std::uint8_t* body, std::size_t n, std::uint32_t version,
                  _UPDATE_INFO* info, std::string* why = nullptr);

// The chunk body for a request of `asked` bytes from `offset` into `packet`
// (which holds at least 8 + asked bytes): 1 with the data copied, the
// server's result when it is not 1, or 0 when the chunk is empty, longer
// than asked or not exactly its body; *why (when given) says which.
int ParseChunk(const std::uint8_t* body, std::size_t n, std::uint32_t offset, std::uint32_t asked,
               _UPDATE_PACKET_INFO* packet, std::string* why = nullptr);

}  // namespace patchlink
