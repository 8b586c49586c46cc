#include "core/install_settings.h"

#include <cstring>

#include "platform/settings.h"

char g_installPath[kPathBufferSize];
u32 g_clientVersion = 0;
char g_serverNames[3][100];
char g_serverAddresses[3][16];
i32 g_serverCount = 0;

int GetInstallPath(char* out) {
    out[0] = '\0';
    if (!plat::SettingsKeyExists()) return 0;
    std::optional<std::string> path = plat::SettingsReadString("Path");
    // The stored value must fit its 50-byte buffer with the terminator.
    if (!path || path->size() + 1 > static_cast<size_t>(kInstallPathSize)) return 0;
    std::memcpy(out, path->c_str(), path->size() + 1);
    return 1;
}

int ReadServerSettings() {
    g_serverCount = 0;
    if (!plat::SettingsKeyExists()) return 0;
    std::optional<u32> version = plat::SettingsReadDword("version");
    if (!version) return 0;
    g_clientVersion = *version;
    static const char* const kNames[3] = {"server1", "server2", "server3"};
    for (int n = 0; n < 3; ++n) {
        std::optional<std::string> v = plat::SettingsReadString(kNames[n]);
        bool valid = false;
        size_t semi = std::string::npos;
        if (v && v->size() + 1 <= static_cast<size_t>(kInstallPathSize)) {
            semi = v->find(';');
            valid = v->size() >= 5 && semi != std::string::npos && v->size() - semi - 1 >= 5;
        }
        // An address has at most 15 characters; a longer one would not fit its field.
        if (valid && v->size() - semi - 1 > 15) valid = false;
        if (!valid) return n == 0 ? 0 : 1;
        std::memset(g_serverNames[n], 0, sizeof g_serverNames[n]);
        std::memcpy(g_serverNames[n], v->data(), semi);
        std::memset(g_serverAddresses[n], 0, sizeof g_serverAddresses[n]);
        std::memcpy(g_serverAddresses[n], v->data() + semi + 1, v->size() - semi - 1);
        g_serverCount = n + 1;
    }
    return 1;
}

namespace app {

std::string InstallFile(std::string_view relative) {
    GetInstallPath(g_installPath);
    std::string path = g_installPath;
    path.append(relative);
    return path;
}

}  // namespace app
