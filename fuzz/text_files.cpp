// notice.txt, mun.txt and jotowan.dat with arbitrary contents.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/textconv.h"
#include "fuzz/scratch.h"
#include "platform/settings.h"

namespace {

// The close counts as well, since buffered bytes may only reach the disk there.
bool Put(const std::string& path, const unsigned char* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    return std::fclose(f) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static std::string dir = [] {
        std::string tmpl = FuzzScratchDir() + "/fz-XXXXXX";
        // mkdtemp writes the final name over the X's in tmpl itself, so tmpl is the folder
        // afterwards; if it fails, the scratch folder serves.
        std::string d = ::mkdtemp(tmpl.data()) ? tmpl : FuzzScratchDir();
        ::setenv("VELMORA_REGISTRY", (d + "/velmora.reg").c_str(), 1);
        plat::SettingsWriteFile(d + "/velmora.reg", {{"Path", d}});
        return d;
    }();
    // All three files get the same bytes, and a failed write skips the run.
    if (!Put(dir + "/notice.txt", data, size) || !Put(dir + "/mun.txt", data, size)) return 0;
    if (!Put(dir + "/jotowan.dat", data, size)) return 0;
    LoadNotice();
    LoadGuildNames();
    LoadCodeTable();
    // Works from the table in memory, so it has to follow LoadCodeTable.
    BuildCodeTableInverse();
    return 0;
}
