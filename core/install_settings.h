// Installation settings from the settings store: the install folder, the
// client version and up to three game servers.
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

constexpr int kInstallPathSize = 50;  // the stored folder, terminator included
constexpr int kPathBufferSize = 260;

// The shared path buffer; GetInstallPath overwrites it.
extern char g_installPath[kPathBufferSize];

extern u32 g_clientVersion;
extern char g_serverNames[3][100];
extern char g_serverAddresses[3][16];
extern i32 g_serverCount;

// Copies the install folder into `out` (at least kInstallPathSize bytes) and
// returns 1; on failure writes an empty folder and returns 0.
int GetInstallPath(char* out);
int ReadServerSettings();

namespace app {
// The install folder followed by `relative` (which starts with '\'); an
// empty folder when the install folder cannot be read.
std::string InstallFile(std::string_view relative);
}  // namespace app
