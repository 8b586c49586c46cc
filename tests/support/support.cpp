#include "tests/support/support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace testsupport {
namespace {

std::vector<std::string>& Made() {
    static std::vector<std::string> dirs;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] {
            if (std::getenv("VELMORA_KEEP_TEMP")) return;
            for (const std::string& d : Made()) {
                std::error_code ec;
                std::filesystem::remove_all(d, ec);
            }
        });
    }
    return dirs;
}

}  // namespace

std::string TempDir() {
    char tmpl[] = "/tmp/vt-XXXXXX";
    if (!::mkdtemp(tmpl)) return "/tmp";
    Made().push_back(tmpl);
    return tmpl;
}

const std::string& DatakitFolder() {
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        folder = TempDir() + "/kit";
        std::string cmd = std::string("'") + VELMORA_DATAKIT_EXE + "' '" + folder + "'";
        if (Run(cmd) != 0) std::fprintf(stderr, "datakit failed: %s\n", cmd.c_str());
    });
    return folder;
}

std::string CopyDatakit() {
    std::string dst = TempDir() + "/kit";
    std::filesystem::copy(DatakitFolder(), dst, std::filesystem::copy_options::recursive);
    // Rewrite the settings file so that Path names the copy.
    std::string reg;
    {
        std::ifstream in(dst + "/velmora.reg", std::ios::binary);
        reg.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string from = "\"Path\"=\"" + DatakitFolder() + "\"";
    std::string to = "\"Path\"=\"" + dst + "\"";
    if (size_t at = reg.find(from); at != std::string::npos) reg.replace(at, from.size(), to);
    WriteBytes(dst + "/velmora.reg", reg);
    return dst;
}

void UseSettingsOf(const std::string& folder) {
    ::setenv("VELMORA_REGISTRY", (folder + "/velmora.reg").c_str(), 1);
}

std::vector<u8> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteBytes(const std::string& path, const std::vector<u8>& bytes) {
    return WriteBytes(path,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string OutputPath(const std::string& name) {
    std::filesystem::create_directories(VELMORA_TEST_OUTPUT_DIR);
    return std::string(VELMORA_TEST_OUTPUT_DIR) + "/" + name;
}

int Run(const std::string& command) {
    int st = std::system(command.c_str());
    if (st == -1) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace testsupport
