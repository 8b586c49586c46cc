/*
 * File, folder and process helpers built around temporary folders: TempDir makes and records them,
 * and an exit handler deletes what was recorded. The sample kit is generated once into such a
 * folder, and private copies are taken from it. Each kit's settings file has its Path rewritten to
 * name the folder it lies in.
 */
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
        // Registered after dirs is constructed, so at exit the handler runs before the list is
        // destroyed.
        std::atexit([] {
            if (std::getenv("VELMORA_KEEP_TEMP")) return;
            for (const std::string& d : Made()) {
                // With an error code, a folder that cannot be removed does not throw during exit.
                std::error_code ec;
                std::filesystem::remove_all(d, ec);
            }
        });
    }
    return dirs;
}

// $TMPDIR when it is short enough for the install paths made under it
// (./test points it at a folder of its own that it removes), else /tmp.
std::string TempRoot() {
    const char* t = std::getenv("TMPDIR");
    // At 32 characters, the 10 of /vt-XXXXXX and the 4 of /kit bring a kit's path to 46, within
    // the limit of 49.
    if (t && *t == '/' && std::string_view(t).size() <= 32) return t;
    return "/tmp";
}

// Points the Path value of folder/velmora.reg, which reads `from`, at `to`.
void RenameInstallFolder(const std::string& folder, const std::string& from,
                         const std::string& to) {
    std::string reg;
    {
        // The inner block closes the file before it is written again below.
        std::ifstream in(folder + "/velmora.reg", std::ios::binary);
        reg.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The closing quote is part of the match, so "." does not match a longer path that starts with
    // a dot.
    const std::string was = "\"Path\"=\"" + from + "\"";
    const std::string now = "\"Path\"=\"" + to + "\"";
    if (size_t at = reg.find(was); at != std::string::npos) reg.replace(at, was.size(), now);
    WriteBytes(folder + "/velmora.reg", reg);
}

}  // namespace

std::string TempDir() {
    std::string tmpl = TempRoot() + "/vt-XXXXXX";
    // mkdtemp fills in the X's in place. On failure the root itself is returned and not recorded,
    // so the exit handler leaves it alone.
    if (!::mkdtemp(tmpl.data())) return TempRoot();
    Made().push_back(tmpl);
    return tmpl;
}

const std::string& DatakitFolder() {
    static std::once_flag once;
    static std::string folder;
    // Threads that arrive together wait here until the kit is complete.
    std::call_once(once, [] {
        folder = TempDir() + "/kit";
        std::string cmd = std::string("'") + VELMORA_DATAKIT_EXE + "' '" + folder + "'";
        if (Run(cmd) != 0) std::fprintf(stderr, "datakit failed: %s\n", cmd.c_str());
        // The kit names the current folder as its install folder; tests run
        // elsewhere, so the shared kit names itself.
        RenameInstallFolder(folder, ".", folder);
    });
    return folder;
}

std::string CopyDatakit() {
    std::string dst = TempDir() + "/kit";
    std::filesystem::copy(DatakitFolder(), dst, std::filesystem::copy_options::recursive);
    // The copied file already names the shared kit, not ".", so that is the text to look for.
    RenameInstallFolder(dst, DatakitFolder(), dst);  // Path names the copy
    return dst;
}

void UseSettingsOf(const std::string& folder) {
    ::setenv("VELMORA_REGISTRY", (folder + "/velmora.reg").c_str(), 1);
}

// A file that cannot be opened gives an empty result, just like an empty file.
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

std::vector<u8> HexBytes(std::string_view text) {
    std::vector<u8> out;
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        // Anything but a hex digit is skipped, even between the two digits of a pair. A single
        // digit left at the end is dropped: "0C 1" gives only 0C.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<u8>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

std::string OutputPath(const std::string& name) {
    std::filesystem::create_directories(VELMORA_TEST_OUTPUT_DIR);
    return std::string(VELMORA_TEST_OUTPUT_DIR) + "/" + name;
}

int Run(const std::string& command) {
    int st = std::system(command.c_str());
    if (st == -1) return -1;
    // An exit code passes through as it is; death by a signal gives 128 plus its number, so signal
    // 9 gives 137.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace testsupport
