/*
 * Turns the settings store into the install folder and the server list, and builds the file paths
 * and fault messages the loaders use. InstallFile calls GetInstallPath afresh each time, so a
 * changed Path value counts from the next file on. When the folder cannot be used, the path falls
 * back to the current folder and the reason goes to stderr. ReadServerSettings prints nothing
 * itself and leaves its reason for ServerSettingsFault.
 */
#include "core/install_settings.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/text.h"

char g_installPath[kPathBufferSize];
u32 g_clientVersion = 0;
char g_serverNames[3][100];
char g_serverAddresses[3][16];
i32 g_serverCount = 0;

namespace {

std::string KeyName() {
    return std::string("[HKEY_CURRENT_USER\\") + plat::kSettingsKey + "]";
}

std::string CurrentFolder() {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

// Every loader asks for the folder again, so the reason it cannot be read is
// said once, and again only when it changes or after a good read.
void SayInstallFolderUnread(const std::string& why) {
    static std::mutex mu;
    static std::string last;
    std::lock_guard<std::mutex> lock(mu);
    if (why == last) return;
    // An empty reason is stored too, before the return below; that is what lets the same fault be
    // printed again after a good read.
    last = why;
    if (why.empty()) return;
    std::fprintf(stderr,
                 "velmora: %s; the data files are looked for in the current folder %s only\n",
                 why.c_str(), CurrentFolder().c_str());
}

// A folder that is the filesystem root itself ("/", "\\", "//", "/a/.."):
// every path built on it would lie outside any install folder.
bool NamesTheRoot(const std::string& path) {
    // Relative paths are never counted as the root, even one made of ".." parts. The test works on
    // the text alone and does not follow symbolic links.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
    int depth = 0;
    std::string part;
    // The loop runs one step past the end so that a last part without a trailing separator is
    // still counted.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') {
            part += path[i];
            continue;
        }
        // ".." at depth 0 stays there, as at the root itself: "/a/../.." goes 1, 0, 0 and names
        // the root, while "/a/../b" ends at 1 and does not.
        if (part == "..")
            depth = depth > 0 ? depth - 1 : 0;
        else if (!part.empty() && part != ".")
            ++depth;
        part.clear();
    }
    return depth == 0;
}

}  // namespace

// Returns 1 with the folder in out, or 0 with "." there, so out always holds a usable string and
// needs room for kInstallPathSize bytes. The order of the tests matters: the second one fills
// path, and the later ones dereference it. An empty why marks success.
int GetInstallPath(char* out) {
    std::string why;
    std::optional<std::string> path;
    if (!plat::SettingsKeyExists()) {
        why = "the settings file " + plat::SettingsFilePath() + " is missing or has no " +
              KeyName() + " section, so the install folder is unknown";
    } else if (!(path = plat::SettingsReadString("Path"))) {
        why = "the settings file " + plat::SettingsFilePath() +
              " has no Path value (the install folder)";
    } else if (path->empty()) {
        why = "the settings file " + plat::SettingsFilePath() +
              " has an empty Path value (the install folder)";
    } else if (NamesTheRoot(*path)) {
        why = "the install folder \"" + plat::Cp949ToUtf8(*path) + "\" in the Path value of " +
              plat::SettingsFilePath() +
              " names the filesystem root, where no install folder may lie";
    } else if (path->size() + 1 > static_cast<size_t>(kInstallPathSize)) {
        // The stored value must fit its 50-byte buffer with the terminator.
        why = "the install folder \"" + plat::Cp949ToUtf8(*path) + "\" in the Path value of " +
              plat::SettingsFilePath() + " has " + std::to_string(path->size()) +
              " bytes, more than the " + std::to_string(kInstallPathSize - 1) +
              " allowed (a Path of \".\" serves when velmora runs in its install folder)";
    }
    SayInstallFolderUnread(why);
    if (!why.empty()) {
        std::memcpy(out, ".", 2);
        return 0;
    }
    // The extra byte is the terminator, which the length test above has already counted.
    std::memcpy(out, path->c_str(), path->size() + 1);
    return 1;
}

namespace {
std::string g_serverSettingsFault;
}  // namespace

const std::string& ServerSettingsFault() {
    return g_serverSettingsFault;
}

// Succeeds once server1 is usable. The list ends at the first unusable value, so with a bad
// server2 the result is still 1, the count is 1 and server3 is not looked at.
int ReadServerSettings() {
    // Cleared first so that a failed read leaves no servers counted; the name and address arrays
    // keep their old contents, and only entries below the count are current.
    g_serverCount = 0;
    g_serverSettingsFault.clear();
    const std::string file = plat::SettingsFilePath();
    if (!plat::SettingsKeyExists()) {
        g_serverSettingsFault =
            "the settings file " + file + " is missing or has no " + KeyName() + " section";
        return 0;
    }
    std::optional<u32> version = plat::SettingsReadDword("version");
    if (!version) {
        g_serverSettingsFault = "the settings file " + file + " has no version value (a dword)";
        return 0;
    }
    g_clientVersion = *version;
    static const char* const kNames[3] = {"server1", "server2", "server3"};
    for (int n = 0; n < 3; ++n) {
        std::optional<std::string> v = plat::SettingsReadString(kNames[n]);
        bool valid = false;
        size_t semi = std::string::npos;
        // The limit of 49 bytes, less the semicolon and an address of at least 5, leaves a name of
        // at most 43 bytes, well inside its 100-byte field.
        if (v && v->size() + 1 <= static_cast<size_t>(kInstallPathSize)) {
            semi = v->find(';');
            // The npos test has to come before the subtraction, which would otherwise wrap round
            // to the whole length and pass as an address. "Alpha;abcdefgh" has 14 bytes and semi
            // 5, so its address has 8.
            valid = v->size() >= 5 && semi != std::string::npos && v->size() - semi - 1 >= 5;
        }
        // An address has at most 15 characters; a longer one would not fit its field.
        if (valid && v->size() - semi - 1 > 15) valid = false;
        if (!valid) {
            if (n == 0)
                g_serverSettingsFault = "the settings file " + file +
                                        " has no usable server1 value (name;address, an "
                                        "address of 5 to 15 characters)";
            return n == 0 ? 0 : 1;
        }
        // The copies below bring no terminator; the zeroed field supplies it.
        std::memset(g_serverNames[n], 0, sizeof g_serverNames[n]);
        std::memcpy(g_serverNames[n], v->data(), semi);
        std::memset(g_serverAddresses[n], 0, sizeof g_serverAddresses[n]);
        std::memcpy(g_serverAddresses[n], v->data() + semi + 1, v->size() - semi - 1);
        // Raised only after both fields of entry n are complete.
        g_serverCount = n + 1;
    }
    return 1;
}

// The parts are joined as they are, so relative must begin with its own separator: "." and
// "\\edit.cfg" make ".\\edit.cfg".
std::string InstallFile(std::string_view relative) {
    GetInstallPath(g_installPath);  // "." when it cannot be read
    std::string path = g_installPath;
    path.append(relative);
    return path;
}

std::string LinuxPath(std::string_view path) {
    std::string resolved = plat::ResolvePath(path);
    if (!resolved.empty() && resolved[0] == '/') return resolved;
    const std::string cwd = CurrentFolder();
    // A bare "." becomes the current folder itself, so messages do not end in "/.".
    return resolved == "." ? cwd : cwd + "/" + resolved;
}

void ReportFileFault(std::string_view path, std::string_view what) {
    const std::string shown = LinuxPath(path);
    // The precision bounds the print because a string_view need not be terminated.
    std::fprintf(stderr, "velmora: %s: %.*s\n", shown.c_str(), static_cast<int>(what.size()),
                 what.data());
}
