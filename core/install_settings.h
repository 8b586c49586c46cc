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
// returns 1. When the folder cannot be read (no settings, no Path, an empty
// one, one that names the filesystem root, or one too long for its buffer)
// it writes "." and returns 0, so that a path built on it stays inside the
// current folder; a line on stderr says why.
int GetInstallPath(char* out);
// Fills the version and the game servers; 0 when the settings lack the
// version or a usable server1 (ServerSettingsFault then names the value).
int ReadServerSettings();
// Why the last ReadServerSettings returned 0: the file and the value at fault.
const std::string& ServerSettingsFault();

// The install folder followed by `relative` (which starts with '\'); the
// current folder when the install folder cannot be read.
std::string InstallFile(std::string_view relative);

// A program path (CP949, '\' separators) as the Linux path it names, in
// UTF-8, for messages.
std::string LinuxPath(std::string_view path);
// One line on stderr about a data file: "velmora: <path>: <what>".
void ReportFileFault(std::string_view path, std::string_view what);
