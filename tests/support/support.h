// Helpers shared by the test suites.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace testsupport {

// A new empty folder with a short name (install paths are limited to 49
// characters) under $TMPDIR when that is short, else under /tmp. Removed at
// process exit.
std::string TempDir();

// A sample install folder written by velmora-datakit, made once per test
// process and shared; treat it as read-only (copy it with CopyDatakit to change it).
const std::string& DatakitFolder();
// A private copy of the datakit folder whose settings file names the copy.
std::string CopyDatakit();
// Points the settings store (VELMORA_REGISTRY) at folder/velmora.reg.
void UseSettingsOf(const std::string& folder);

std::vector<u8> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, std::string_view bytes);
bool WriteBytes(const std::string& path, const std::vector<u8>& bytes);
// Bytes written as hex pairs, blanks between them ignored: "0C 00 06 00".
std::vector<u8> HexBytes(std::string_view text);

// Where a test may leave pictures and other outputs for a person to look at.
std::string OutputPath(const std::string& name);

// Runs a shell command, returning its exit status.
int Run(const std::string& command);

}  // namespace testsupport
