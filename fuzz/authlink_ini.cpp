// The login library's INI reader on arbitrary file contents, then a rewrite
// of the section and a second read of the result.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The library's internals are hidden in the shared library: build them in.
#include "authlink/_source/app.cpp"
#include "authlink/_source/config.cpp"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // A short absolute name: file names are limited to 31 characters.
    static const std::string name = [] {
        std::atexit([] {
            std::remove((FuzzScratchDir() + "/fzai" + std::to_string(::getpid()) + ".ini").c_str());
        });
        return FuzzScratchDir() + "/fzai" + std::to_string(::getpid()) + ".ini";
    }();
    if (size > 100000) return 0;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    struct Values {
        char address[128];
        std::uint16_t port, sizes[4], security;
        std::uint32_t sendTimeout, recvTimeout;
    };
    auto read = [&](Values* v, bool write) {
        authlink::CConfigFile file(name.c_str());
        file.SetSection(":CLIENT");
        file.AddString("address", v->address, sizeof(v->address), "127.0.0.1");
        file.AddUShort("port", &v->port, 1000);
        file.AddUInt("send_timeout", &v->sendTimeout, 10000);
        file.AddUInt("recv_timeout", &v->recvTimeout, 10000);
        file.AddUShort("send_packet_size", &v->sizes[0], 0);
        file.AddUShort("recv_packet_size", &v->sizes[1], 65000);
        file.AddUShort("max_send_data_size", &v->sizes[2], 4096);
        file.AddUShort("max_recv_data_size", &v->sizes[3], 4096);
        file.AddUShort("security_type", &v->security, 1);
        int found = file.Read();
        if (!found && write && !file.Write()) return -1;
        return found;
    };
    Values first{}, second{};
    if (read(&first, true) < 0) return 0;
    if (std::strlen(first.address) > 127) std::abort();
    // After the rewrite every key is there and reads back the same value, when
    // the old text ends its last line and holds no NUL (which hides the rest
    // of its line from the reader).
    if (std::memchr(data, 0, size) || (size && data[size - 1] != '\n')) return 0;
    if (read(&second, false) != 1) std::abort();
    if (std::strcmp(first.address, second.address) != 0 || first.port != second.port ||
        first.sendTimeout != second.sendTimeout || first.recvTimeout != second.recvTimeout ||
        std::memcmp(first.sizes, second.sizes, sizeof(first.sizes)) != 0 ||
        first.security != second.security)
        std::abort();
    return 0;
}
