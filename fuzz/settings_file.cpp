// The settings store reader on arbitrary file contents.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static std::string path = [] {
        // Runs once per process, before the first settings call; the process id keeps parallel
        // runs out of each other's file.
        std::string p = FuzzScratchDir() + "/fuzz-settings-" + std::to_string(::getpid()) + ".reg";
        ::setenv("VELMORA_REGISTRY", p.c_str(), 1);
        return p;
    }();
    // "wb" empties the file first, so nothing of a longer earlier input stays behind this one.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    plat::SettingsKeyExists();
    for (const char* n : {"Path", "server1", "server2"}) plat::SettingsReadString(n);
    plat::SettingsReadDword("version");
    return 0;
}
