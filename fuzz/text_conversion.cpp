// The Wansung/Johab conversions on arbitrary text, into a buffer of exactly
// the text's length, and in place.
#include <cstring>
#include <vector>

#include "core/textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static bool ready = [] {
        // Every entry maps somewhere, zero bytes included, so that the walks
        // meet every kind of output.
        for (int x = 0; x < kCodeTableEntries; ++x) g_codeTable[x] = static_cast<u16>(x * 40503u);
        BuildCodeTableInverse();
        return true;
    }();
    (void)ready;
    std::vector<char> src(data, data + size);
    src.push_back('\0');
    size_t len = std::strlen(src.data());
    std::vector<char> dst(len);  // exactly the length: no room for a stray byte
    char* out = dst.empty() ? nullptr : dst.data();
    if (out) {
        WansungToJohab(src.data(), out);
        JohabToWansung(src.data(), out);
    }
    std::vector<char> inPlace = src;
    WansungToJohab(inPlace.data(), inPlace.data());
    JohabToWansung(inPlace.data(), inPlace.data());
    return 0;
}
