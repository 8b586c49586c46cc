/*
 * Converts strings between CP949 and UTF-8 through iconv and compares names without regard to
 * ASCII case. Both converters return pure ASCII input unchanged, since those bytes are the same in
 * either encoding, and pass other input to Convert. Convert opens a descriptor of its own for the
 * call, so calls share no state.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace plat {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[256];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, dst - buf);
        if (r == static_cast<size_t>(-1)) {
            // A full buffer is no failure: its bytes are already appended and src has moved on, so
            // the loop resumes with buf empty.
            if (errno == E2BIG) continue;
            // Invalid or incomplete sequence: replace one byte and go on.
            out.push_back('?');
            ++src;
            --srcLeft;
            // Returns the descriptor to its initial state before conversion resumes at the next
            // byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
    bool ascii = true;
    for (unsigned char c : cp949) ascii &= c < 0x80;
    if (ascii) return std::string(cp949);
    return Convert("UTF-8", "CP949", cp949);
}

std::string Utf8ToCp949(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) ascii &= c < 0x80;
    if (ascii) return std::string(utf8);
    return Convert("CP949", "UTF-8", utf8);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

}  // namespace plat
