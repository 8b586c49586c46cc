/*
 * Reads single settings out of a .reg-style text file and writes such a file whole. Every lookup
 * opens and scans the file again through ScanKey, so nothing is cached and an edit shows at the
 * next read. The typed readers get the raw text after '=' and decode it themselves, which is how a
 * value of the wrong type comes to read as absent. The writer puts in the backslashes that
 * ReadQuoted takes out.
 */
#include "platform/settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace plat {
namespace {

// Also drops the '\r' that std::getline leaves at the end of a CRLF line; with it, the ']' test on
// section headers would fail.
std::string Trim(std::string s) {
    while (!s.empty() &&
           (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Reads a quoted .reg string starting at s[pos] == '"'. Returns false when
// it is not terminated; *end is the index after the closing quote.
bool ReadQuoted(const std::string& s, size_t pos, std::string* out, size_t* end) {
    if (pos >= s.size() || s[pos] != '"') return false;
    out->clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            if (i + 1 >= s.size()) return false;
            // The character after a backslash is taken literally, so an escaped quote does not end
            // the string and a doubled backslash gives one.
            out->push_back(s[++i]);
        } else if (c == '"') {
            *end = i + 1;
            return true;
        } else {
            out->push_back(c);
        }
    }
    return false;
}

// Reads the settings file: whether it holds the key's section, and (when
// `name` is given) the raw text after '=' of the value of that name there.
bool ScanKey(const char* name, std::optional<std::string>* value) {
    std::ifstream in(SettingsFilePath(), std::ios::binary);
    if (!in) return false;
    const std::string section = std::string("HKEY_CURRENT_USER\\") + kSettingsKey;
    bool found = false, inKey = false;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Decided anew at each header, so values under another section, even a subkey of ours,
            // are skipped.
            inKey = line.size() >= 2 && line.back() == ']' &&
                    EqualsNoCase(std::string_view(line).substr(1, line.size() - 2), section);
            found |= inKey;
            continue;
        }
        // Without a name only headers matter, which is why SettingsKeyExists may pass a null value
        // pointer.
        if (!inKey || !name || line[0] != '"') continue;
        std::string valueName;
        size_t end = 0;
        if (!ReadQuoted(line, 0, &valueName, &end)) continue;
        if (end >= line.size() || line[end] != '=') continue;
        // The scan goes on after a match, so the last of several duplicates wins.
        if (EqualsNoCase(valueName, name)) *value = line.substr(end + 1);
    }
    return found;
}

std::optional<std::string> FindValue(const char* name) {
    std::optional<std::string> value;
    ScanKey(name, &value);
    return value;
}

}  // namespace

std::string SettingsFilePath() {
    // A variable that is set but empty counts as unset.
    if (const char* p = std::getenv("VELMORA_REGISTRY"); p && *p) return p;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/brenox/velmora.reg";
}

bool SettingsKeyExists() {
    return ScanKey(nullptr, nullptr);
}

std::optional<std::string> SettingsReadString(const char* name) {
    std::optional<std::string> raw = FindValue(name);
    if (!raw) return std::nullopt;
    std::string text;
    size_t end = 0;
    // Only blanks may follow the closing quote; a dword value already fails at its first
    // character.
    if (!ReadQuoted(*raw, 0, &text, &end) || Trim(raw->substr(end)) != "") return std::nullopt;
    return Utf8ToCp949(text);
}

std::optional<u32> SettingsReadDword(const char* name) {
    std::optional<std::string> raw = FindValue(name);
    // rfind from position 0 is a prefix test, and it is case-sensitive.
    if (!raw || raw->rfind("dword:", 0) != 0) return std::nullopt;
    std::string hex = raw->substr(6);
    // Eight hex digits fill a u32; a ninth would push the top one out.
    if (hex.empty() || hex.size() > 8) return std::nullopt;
    u32 v = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up four bits: "1f" gives 1, then 16 | 15 = 31.
        v = v << 4 | static_cast<u32>(d);
    }
    return v;
}

// Replaces the file at the path. The stream does not create directories, so a missing parent gives
// false.
bool SettingsWriteFile(const std::string& path, const std::vector<SettingValue>& values) {
    std::ostringstream out;
    out << "Windows Registry Editor Version 5.00\r\n\r\n";
    out << "[HKEY_CURRENT_USER\\" << kSettingsKey << "]\r\n";
    for (const SettingValue& v : values) {
        out << '"' << v.name << "\"=";
        if (const std::string* s = std::get_if<std::string>(&v.value)) {
            out << '"';
            for (char c : *s) {
                if (c == '\\' || c == '"') out << '\\';
                out << c;
            }
            out << '"';
        } else {
            char buf[16];
            // "dword:", eight digits and the terminator take 15 of the 16 bytes.
            std::snprintf(buf, sizeof buf, "dword:%08x", std::get<u32>(v.value));
            out << buf;
        }
        out << "\r\n";
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << out.str();
    return static_cast<bool>(f);
}

}  // namespace plat
