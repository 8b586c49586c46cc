/*
 * Turns requests and answers into byte frames and back, and checks what the peer sent before it
 * reaches a caller's structure. A receiver can collect bytes until FrameSize returns a length,
 * hand exactly that many to ParseFrame, and pass the resulting body to ParseFileList or
 * ParseChunk. No function keeps state between calls. A parsed Frame only points into the received
 * bytes, so that buffer must stay alive and unchanged while the body is in use.
 */
#include "patchlink/protocol.h"

#include <cstring>

namespace patchlink {

// The bytes are sign-extended before they are added, so FF 02 gives -1 + 2 = 1, not 257. Summing
// in unsigned arithmetic keeps a wraparound well defined.
std::int32_t Checksum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += std::uint32_t(std::int32_t(std::int8_t(p[i])));
    return std::int32_t(s);
}

bool BuildFrame(std::uint16_t kind, bool checksum, std::uint32_t type, std::uint32_t sequence,
                const std::uint8_t* body, std::size_t n, std::vector<std::uint8_t>* out) {
    const std::size_t payload = kPayloadHead + n;
    // The 8-byte head counts towards the limit, so a body may have at most 65527 bytes; out is
    // still untouched when this fails.
    if (payload > 0xFFFF) return false;
    out->clear();
    out->reserve(kHeaderSize + payload + 4);
    out->push_back(std::uint8_t(payload));
    out->push_back(std::uint8_t(payload >> 8));
    const std::uint16_t flags = std::uint16_t(kind | (checksum ? kFlagChecksum : 0));
    out->push_back(std::uint8_t(flags));
    out->push_back(std::uint8_t(flags >> 8));
    Put32(out, type);
    Put32(out, sequence);
    if (n) out->insert(out->end(), body, body + n);
    // The sum covers type, sequence and body but not the 4-byte header. With a 4-byte body the
    // payload is 12 and the whole frame 20 bytes.
    if (checksum) Put32(out, std::uint32_t(Checksum(out->data() + kHeaderSize, payload)));
    return true;
}

// A complete frame takes at least 4 bytes, so 0 can only mean that more bytes are needed. A
// payload too short for type and sequence passes here and is refused by ParseFrame.
std::size_t FrameSize(const std::uint8_t* data, std::size_t n) {
    if (n < kHeaderSize) return 0;
    std::size_t size = kHeaderSize + Rd16(data) + ((Rd16(data + 2) & kFlagChecksum) ? 4 : 0);
    return n >= size ? size : 0;
}

bool ParseFrame(const std::uint8_t* data, std::size_t n, Frame* out) {
    if (n < kHeaderSize) return false;
    const std::size_t payload = Rd16(data);
    const std::uint16_t flags = Rd16(data + 2);
    const bool sum = flags & kFlagChecksum;
    if (n != kHeaderSize + payload + (sum ? 4 : 0) || payload < kPayloadHead) return false;
    const std::uint8_t* p = data + kHeaderSize;
    if (sum && std::int32_t(Rd32(p + payload)) != Checksum(p, payload)) return false;
    out->kind = flags & 3;
    out->type = Rd32(p);
    out->sequence = Rd32(p + 4);
    out->body = p + kPayloadHead;
    out->bodySize = payload - kPayloadHead;
    return true;
}

bool PlainName(const char* field) {
    const std::size_t len = strnlen(field, kNameSize);
    // A length of 16 means that no terminator lies within the field.
    if (len == 0 || len == kNameSize) return false;
    if (len == 1 && field[0] == '.') return false;
    for (std::size_t i = 0; i < len; ++i) {
        const char c = field[i];
        if (c == '\\' || c == '/' || c == ':') return false;
        if (c == '.' && i + 1 < len && field[i + 1] == '.') return false;
    }
    return true;
}

namespace {

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

}  // namespace

int ParseFileList(const std::uint8_t* body, std::size_t n, std::uint32_t version,
                  _UPDATE_INFO* info, std::string* why) {
    std::memset(info, 0, sizeof(*info));
    if (n < 4) {
        Say(why, "the answer holds no result");
        return -1;
    }
    const std::int32_t result = std::int32_t(Rd32(body));
    // A refusal may consist of the result alone, so it is passed on before the rest of the head is
    // required.
    if (result < 0) {
        Say(why, "the server refused it (result " + std::to_string(result) + ")");
        return result;
    }
    if (n < 12) {
        Say(why, "the list has no head");
        return -1;
    }
    const std::uint32_t total = Rd32(body + 4);
    const std::uint32_t count = Rd32(body + 8);
    if (count > std::uint32_t(kPatchMaxFiles)) {
        Say(why, "the list names " + std::to_string(count) + " files, more than " +
                     std::to_string(kPatchMaxFiles));
        return -1;
    }
    // Two files need exactly 12 + 2 * 20 = 52 bytes; the loop below relies on this to stay inside
    // body.
    if (n != 12 + std::size_t(count) * kEntrySize) {
        Say(why, "the list of " + std::to_string(count) + " files holds " + std::to_string(n) +
                     " bytes, not " + std::to_string(12 + std::size_t(count) * kEntrySize));
        return -1;
    }
    const std::uint8_t* e = body + 12;
    for (std::uint32_t i = 0; i < count; ++i, e += kEntrySize) {
        char name[kNameSize];
        std::memcpy(name, e + 4, kNameSize);
        if (!PlainName(name)) {
            // Entries before this one have already been copied, so they are wiped and a refused
            // list leaves info all zero.
            std::memset(info, 0, sizeof(*info));
            Say(why, "file " + std::to_string(i + 1) + " of the list has no plain file name");
            return -1;
        }
        info->entries[i].size = Rd32(e);
        std::memcpy(info->entries[i].name, name, kNameSize);
    }
    info->result = std::uint32_t(result);
    info->version = version;
    info->totalBytes = total;
    info->fileCount = count;
    return result;
}

int ParseChunk(const std::uint8_t* body, std::size_t n, std::uint32_t offset, std::uint32_t asked,
               _UPDATE_PACKET_INFO* packet, std::string* why) {
    if (n < 8) {
        Say(why,
            "the chunk's answer holds " + std::to_string(n) + " bytes, fewer than its 8-byte head");
        return 0;
    }
    const std::int32_t result = std::int32_t(Rd32(body));
    if (result != 1) {
        Say(why, "the server refused the chunk (result " + std::to_string(result) + ")");
        return result;
    }
    const std::uint32_t length = Rd32(body + 4);
    if (length == 0 || length > asked) {
        Say(why, "the chunk carries " + std::to_string(length) + " bytes where 1 to " +
                     std::to_string(asked) + " were asked");
        return 0;
    }
    if (n != 8 + std::size_t(length)) {
        Say(why, "the chunk says " + std::to_string(length) + " bytes but brings " +
                     std::to_string(n - 8));
        return 0;
    }
    // The answer carries no offset, so the requested one is stored. packet is written only here,
    // once every check has passed.
    packet->offset = offset;
    packet->length = length;
    std::memcpy(reinterpret_cast<std::uint8_t*>(packet) + 8, body + 8, length);
    return 1;
}

}  // namespace patchlink
