// The update library's receive path on arbitrary bytes from the server: the
// frame parser with its checksum, then the file-list and chunk bodies with
// their rules (counts, names, lengths). The packet buffer is exactly what
// the caller gives: the asked length + 11 bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "patchlink/protocol.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the chunk length asked for (1..64,000).
    const std::uint32_t asked = 1 + (std::uint32_t(data[0] | data[1] << 8) % kPatchMaxChunk);
    data += 2;
    size -= 2;
    const std::size_t whole = patchlink::FrameSize(data, size);
    patchlink::Frame f;
    if (!patchlink::ParseFrame(data, whole ? whole : size, &f)) return 0;

    static _UPDATE_INFO info;
    const int listed = patchlink::ParseFileList(f.body, f.bodySize, 1, &info);
    if (listed >= 0) {
        if (info.fileCount > std::uint32_t(kPatchMaxFiles)) __builtin_trap();
        for (std::uint32_t i = 0; i < info.fileCount; ++i)
            if (!patchlink::PlainName(info.entries[i].name)) __builtin_trap();
    }

    std::vector<unsigned char> buffer(asked + 11);
    auto* packet = reinterpret_cast<_UPDATE_PACKET_INFO*>(buffer.data());
    if (patchlink::ParseChunk(f.body, f.bodySize, 0, asked, packet) == 1 &&
        (packet->length == 0 || packet->length > asked))
        __builtin_trap();
    return 0;
}
