/*
 * Reads the connection settings from their section of a text file and rewrites that section when a
 * key is missing or invalid. LoadSettings starts from the defaults, lets ReadSettingsText
 * overwrite them with what is valid, and on an incomplete result writes the merged values back
 * through WriteSettingsText. Success therefore means that the settings are usable and, where
 * needed, that the file was rewritten; it does not mean that every key was present. Reading works
 * on split lines, while writing works on byte offsets so that text outside the section survives
 * unchanged.
 */
#include "patchlink/settings.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace patchlink {
namespace {

enum class Kind { Address, U16, U32 };
struct Key {
    const char* name;
    Kind kind;
};
// The position in this table is the key number that Apply switches on, so a reordered or added key
// needs the matching case there.
constexpr Key kKeys[] = {
    {"address", Kind::Address},   {"port", Kind::U16},          {"connect_timeout", Kind::U32},
    {"reply_timeout", Kind::U32}, {"security_type", Kind::U16},
};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

bool ParseUnsigned(const std::string& v, std::uint32_t max, std::uint32_t* out) {
    // strtoull would accept leading blanks and a sign, even turning -1 into a huge number, so the
    // first character has to be a digit.
    if (v.empty() || v[0] < '0' || v[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long x = std::strtoull(v.c_str(), &end, 10);
    // *end is not NUL when text follows the digits, so 80x is refused, as is 70000 with a max of
    // 65535. errno catches values too large even for strtoull, which is why it was reset before
    // the call.
    if (errno || *end || x > max) return false;
    *out = std::uint32_t(x);
    return true;
}

// Stores the value of key k; false when it is not valid for the key.
bool Apply(int k, const std::string& v, Settings* s) {
    std::uint32_t x = 0;
    switch (k) {
        case 0: {
            in_addr a;
            // The length must leave room for the terminator that the copy below includes.
            // inet_pton takes only a dotted quad, so a host name is refused.
            if (v.size() >= sizeof(s->address) || inet_pton(AF_INET, v.c_str(), &a) != 1)
                return false;
            std::memcpy(s->address, v.c_str(), v.size() + 1);
            return true;
        }
        case 1:
            if (!ParseUnsigned(v, 65535, &x) || x == 0) return false;
            s->port = std::uint16_t(x);
            return true;
        case 2:
            if (!ParseUnsigned(v, 0xFFFFFFFFu, &x)) return false;
            s->connectTimeout = x;
            return true;
        case 3:
            if (!ParseUnsigned(v, 0xFFFFFFFFu, &x)) return false;
            s->replyTimeout = x;
            return true;
        case 4:
            if (!ParseUnsigned(v, 65535, &x)) return false;
            s->securityType = std::uint16_t(x);
            return true;
    }
    return false;
}

// The line range [begin, end) of the section, begin == lines.size() when absent.
void FindSection(const std::vector<std::string>& lines, std::size_t* begin, std::size_t* end) {
    *begin = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == kSection) {
            *begin = i;
            break;
        }
    *end = lines.size();
    // Without the section, begin + 1 is already past the last line, so the loop does not run and
    // both ends equal lines.size().
    for (std::size_t i = *begin + 1; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] == ':') {
            *end = i;
            break;
        }
}

}  // namespace

bool ReadSettingsText(const std::string& text, Settings* out) {
    *out = Settings{};
    std::vector<std::string> lines = Lines(text);
    std::size_t begin, end;
    FindSection(lines, &begin, &end);
    bool found[kKeyCount] = {};
    for (std::size_t i = begin + 1; i < end && begin < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t sep = line.find_first_of("\t ");
        if (sep == std::string::npos) continue;
        std::string key = line.substr(0, sep);
        std::size_t v = line.find_first_not_of("\t ", sep);
        std::string value = v == std::string::npos ? "" : line.substr(v);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        // found is set only by a valid value, so port 0 followed by port 16000 yields 16000, while
        // duplicates after a valid value are ignored. An invalid value leaves the default in out.
        for (int k = 0; k < kKeyCount; ++k)
            if (!found[k] && key == kKeys[k].name) found[k] = Apply(k, value, out);
    }
    for (bool f : found)
        if (!f) return false;
    return true;
}

std::string WriteSettingsText(const std::string& old, bool exists, const char* fileName,
                              const Settings& s) {
    std::string section = std::string(kSection) + "\n";
    char line[128];
    std::snprintf(line, sizeof line, "address\t%s\n", s.address);
    section += line;
    std::snprintf(line, sizeof line, "port\t%u\nconnect_timeout\t%u\nreply_timeout\t%u\n",
                  unsigned(s.port), unsigned(s.connectTimeout), unsigned(s.replyTimeout));
    section += line;
    std::snprintf(line, sizeof line, "security_type\t%u\n\n", unsigned(s.securityType));
    section += line;
    if (!exists) return std::string(fileName) + "\n==========================\n\n" + section;

    // Keep every byte outside the section as it was.
    std::size_t begin = std::string::npos, pos = 0;
    while (pos < old.size()) {
        std::size_t eol = old.find('\n', pos);
        std::size_t next = eol == std::string::npos ? old.size() : eol + 1;
        std::string l = old.substr(pos, (eol == std::string::npos ? old.size() : eol) - pos);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (begin == std::string::npos) {
            if (l == kSection) begin = pos;
        } else if (!l.empty() && l[0] == ':') {
            // The next section's header starts at pos, so everything from there on is kept; all
            // lines between the two headers give way to the new section.
            return old.substr(0, begin) + section + old.substr(pos);
        }
        pos = next;
    }
    if (begin != std::string::npos) return old.substr(0, begin) + section;
    std::string head = old;
    // Without this newline the header would be glued to an unterminated last line and would not be
    // found on the next read.
    if (!head.empty() && head.back() != '\n') head += '\n';
    return head + section;
}

bool LoadSettings(const char* fileName, Settings* out, std::string* why) {
    *out = Settings{};
    if (!fileName || !*fileName || std::strlen(fileName) >= 32) {
        if (why) *why = "the settings file's name is empty or longer than 31 characters";
        return false;
    }
    std::string text;
    bool exists = false;
    std::string unread;  // why the file could not be read, when it is there
    if (std::FILE* f = std::fopen(fileName, "rb")) {
        exists = true;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        const bool failed = std::ferror(f);
        // Taken before fclose, which may change errno.
        if (failed) unread = std::strerror(errno);
        std::fclose(f);
        if (failed) exists = false, text.clear();
    } else if (errno != ENOENT) {
        unread = std::strerror(errno);
    }
    if (exists && ReadSettingsText(text, out)) return true;
    std::string updated = WriteSettingsText(text, exists, fileName, *out);
    std::FILE* f = std::fopen(fileName, "wb");
    if (!f) {
        if (why)
            *why = std::string(fileName) + " in the current folder can be neither read (" +
                   (unread.empty() ? std::string("it is missing") : unread) + ") nor written (" +
                   std::strerror(errno) + ")";
        return false;
    }
    const bool ok = std::fwrite(updated.data(), 1, updated.size(), f) == updated.size();
    // Buffered data may fail to reach the file only at fclose, so its result counts too, and it
    // runs even after a short write.
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed)) {
        if (why) *why = std::string(fileName) + " in the current folder could not be written whole";
        return false;
    }
    return true;
}

}  // namespace patchlink
