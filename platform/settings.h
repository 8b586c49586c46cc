// The settings store in place of the registry key SoftWare\brenox\velmora
// under the current user. It is a .reg-style UTF-8 text file:
//
//   [HKEY_CURRENT_USER\SoftWare\brenox\velmora]
//   "Path"="/home/me/velmora"
//   "version"=dword:7748f2b8
//
// at $VELMORA_REGISTRY, else ~/.config/brenox/velmora.reg. String values are
// handed to the game as CP949. A missing or malformed file or value reads as
// absent.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/types.h"

namespace plat {

constexpr const char* kSettingsKey = "SoftWare\\brenox\\velmora";

std::string SettingsFilePath();
// True when the file holds the key's section.
bool SettingsKeyExists();
// Value names match case-insensitively, as the registry's do.
std::optional<std::string> SettingsReadString(const char* name);  // CP949
std::optional<u32> SettingsReadDword(const char* name);

struct SettingValue {
    std::string name;
    std::variant<std::string, u32> value;  // string values given as UTF-8
};
// Writes a complete settings file (used by the datakit and tests).
bool SettingsWriteFile(const std::string& path, const std::vector<SettingValue>& values);

}  // namespace plat
