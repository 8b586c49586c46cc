// Update.ini: the library's connection settings, one section ":PATCHLINK"
// of "key<TAB>value" lines. A file that lacks a key gets the section
// rewritten with every key (the values read, defaults for the rest); the
// other lines of the file are kept.
#pragma once
#include <cstdint>
#include <string>

namespace patchlink {

struct Settings {
    char address[64] = "127.0.0.1";  // dotted IPv4 address of the update server
    std::uint16_t port = 15101;
    std::uint32_t connectTimeout = 5000;  // ms
    std::uint32_t replyTimeout = 10000;   // ms, per request
    std::uint16_t securityType = 1;       // bit 0: frames carry a checksum
};

constexpr const char* kSection = ":PATCHLINK";

// Fills `out` from the text (defaults for what is missing or unreadable);
// true when every key was found with a valid value.
bool ReadSettingsText(const std::string& text, Settings* out);
// The text with the section replaced by `s` (appended when absent; a new
// file starts with the file name and a rule).
std::string WriteSettingsText(const std::string& old, bool exists, const char* fileName,
                              const Settings& s);
// Reads the file and writes it back when a key was missing. False when the
// name is empty or too long, or the file can be neither read completely nor
// written; *why (when given) then says which, with the system's reason.
bool LoadSettings(const char* fileName, Settings* out, std::string* why = nullptr);

}  // namespace patchlink
