// The INI-style settings file: read a section, rewrite it keeping the rest.
#include "authlink/_HEADER/config.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "authlink/_HEADER/app.h"

namespace authlink {

namespace {

// Reads and rewrites one section of a text settings file. The caller names a section and registers
// variables with keys and defaults; Read then fills them from the file, and Write puts their
// current values back while keeping the other sections. The entries hold pointers, so the
// variables must outlive these calls. A section runs from the line with its name to the next line
// that starts with a colon.
constexpr int kMaxName = 31;
// A longer line is cut into pieces of this size, and each piece is then treated as a line.
constexpr std::size_t kLineChars = 254;

// The result includes the newline, if the line has one.
std::string LineAt(const std::string& text, const std::vector<std::size_t>& starts, std::size_t i) {
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    // A NUL ends the line as the C string functions see it.
    std::string line = text.substr(starts[i], end - starts[i]);
    return std::string(line.c_str());
}

bool ReadWholeFile(FILE* f, std::string* out) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->append(buf, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
    return !std::ferror(f);
}

}  // namespace

// Returns the offset just past the key, where its value begins: "port" in "port\t1000" gives 4. An
// empty key gives -1, as does one that is not found.
int FindKeyEnd(const char* line, const char* text) {
    if (!text[0]) return -1;
    std::size_t j = 0;
    for (std::size_t i = 0; line[i]; ++i) {
        if (line[i] == text[j]) {
            if (!text[++j]) return int(i + 1);
        } else {
            j = 0;
        }
    }
    return -1;
}

// Stops at the first character that is not a digit and gives 0 if there is none. Arithmetic wraps
// at 32 bits, so "-1" becomes 4294967295.
std::uint32_t ParseNumber(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint32_t v = 0;
    while (*s >= '0' && *s <= '9') v = v * 10u + std::uint32_t(*s++ - '0');
    return negative ? 0u - v : v;
}

// Returns the offset at which each line starts. 600 bytes without a newline give 0, 254 and 508.
std::vector<std::size_t> SplitLines(const std::string& text) {
    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        starts.push_back(pos);
        std::size_t limit = std::min(text.size(), pos + kLineChars);
        std::size_t nl = text.find('\n', pos);
        pos = (nl != std::string::npos && nl < limit) ? nl + 1 : limit;
    }
    return starts;
}

CConfigFile::CConfigFile(const char* fileName) {
    if (!fileName) fileName = "";
    if (std::strlen(fileName) > std::size_t(kMaxName)) {
        ShowMessageBox("파일명(%s)이 %d자를 넘으면 안됩니다.", fileName, kMaxName);
        // Leaves without storing the name.
        return;
    }
    CopyText(m_fileName, sizeof(m_fileName), fileName);
}

// The name should begin with a colon, as in ":CLIENT", because that character is what ends the
// section before it.
void CConfigFile::SetSection(const char* name) {
    if (std::strlen(name) > std::size_t(kMaxName)) {
        ShowMessageBox("key(%s) 문자열이 %d자를 넘으면 안됩니다.", name, kMaxName);
        // With an empty name no line matches, so Read fails and its entries get their defaults.
        m_section[0] = 0;
        return;
    }
    CopyText(m_section, sizeof(m_section), name);
}

bool CConfigFile::Add(Kind kind, const char* key, void* variable, std::size_t bufferSize,
                      std::uint32_t defaultValue, const char* defaultText) {
    if (std::strlen(key) > std::size_t(kMaxName)) {
        ShowMessageBox("key(%s) 문자열이 %d자를 넘으면 안됩니다.", key, kMaxName);
        // A rejected key leaves no entry, so its variable gets neither a value from the file nor
        // the default.
        return false;
    }
    if (defaultText && std::strlen(defaultText) > std::size_t(kMaxName)) {
        ShowMessageBox("defaultText(%s) 문자열이 %d자를 넘으면 안됩니다.", defaultText, kMaxName);
        return false;
    }
    Entry e{};
    e.kind = kind;
    CopyText(e.key, sizeof(e.key), key);
    e.variable = variable;
    e.bufferSize = bufferSize;
    e.defaultValue = defaultValue;
    CopyText(e.defaultText, sizeof(e.defaultText), defaultText ? defaultText : "");
    m_entries.push_back(e);
    return true;
}

void CConfigFile::AddString(const char* key, char* buffer, std::size_t bufferSize,
                            const char* defaultText) {
    Add(Kind::Token, key, buffer, bufferSize, 0, defaultText);
}

void CConfigFile::AddUShort(const char* key, std::uint16_t* variable, std::uint16_t defaultValue) {
    Add(Kind::UShort, key, variable, 0, defaultValue, nullptr);
}

void CConfigFile::AddUInt(const char* key, std::uint32_t* variable, std::uint32_t defaultValue) {
    Add(Kind::UInt, key, variable, 0, defaultValue, nullptr);
}

// Returns 1 once the section is found, even if keys are missing; ApplyDefaults then lowers the
// result.
int CConfigFile::ReadSection(const std::string& text, bool* sectionFound) {
    std::vector<std::size_t> starts = SplitLines(text);
    std::size_t i = 0;
    *sectionFound = false;
    for (; i < starts.size(); ++i) {
        if (m_section[0] && LineContains(LineAt(text, starts, i).c_str(), m_section)) {
            *sectionFound = true;
            ++i;
            break;
        }
    }
    if (!*sectionFound) return 0;
    for (; i < starts.size(); ++i) {
        std::string line = LineAt(text, starts, i);
        if (!line.empty() && line[0] == ':') break;
        for (Entry& e : m_entries) {
            // The first line with a key wins, and later ones do not overwrite it.
            if (e.found) continue;
            int at = FindKeyEnd(line.c_str(), e.key);
            if (at < 0) continue;
            const char* rest = line.c_str() + at;
            if (e.kind == Kind::UShort) {
                *static_cast<std::uint16_t*>(e.variable) = std::uint16_t(ParseNumber(rest));
            } else if (e.kind == Kind::UInt) {
                *static_cast<std::uint32_t*>(e.variable) = ParseNumber(rest);
            } else {
                while (*rest == ' ' || *rest == '\t') ++rest;
                std::size_t n = std::strcspn(rest, " \t\r\n");
                // A token ends at white space and is cut to fit: a buffer of 16 takes at most 15
                // characters and the zero.
                if (n + 1 > e.bufferSize) n = e.bufferSize ? e.bufferSize - 1 : 0;
                char* dst = static_cast<char*>(e.variable);
                if (e.bufferSize) {
                    std::memcpy(dst, rest, n);
                    dst[n] = 0;
                }
            }
            e.found = true;
            // One line serves one key, the first registered one that matches.
            break;
        }
    }
    return 1;
}

// Fills the entries that were not found and sets the result to 0 if there was one. CreateFromIni
// takes that as its cue to write the file.
void CConfigFile::ApplyDefaults(int* result) {
    for (Entry& e : m_entries) {
        if (e.found) continue;
        if (e.kind == Kind::Token) {
            if (e.bufferSize) CopyText(static_cast<char*>(e.variable), e.bufferSize, e.defaultText);
            AUTHLINK_LOG("key(%s)를 %s파일에서 읽을수 없어서 %s값으로 default 처리합니다.", e.key,
                         m_fileName, e.defaultText);
        } else {
            if (e.kind == Kind::UShort)
                *static_cast<std::uint16_t*>(e.variable) = std::uint16_t(e.defaultValue);
            else
                *static_cast<std::uint32_t*>(e.variable) = e.defaultValue;
            AUTHLINK_LOG("key(%s)를 %s파일에서 읽을수 없어서 %d값으로 default 처리합니다.", e.key,
                         m_fileName, int(e.defaultValue));
        }
        *result = 0;
    }
}

// Does the work of Read on text already in memory, without logging a missing section.
int CConfigFile::ReadText(const std::string& text) {
    for (Entry& e : m_entries) e.found = false;
    bool sectionFound = false;
    int result = ReadSection(text, &sectionFound);
    ApplyDefaults(&result);
    return result;
}

int CConfigFile::Read() {
    // Cleared so that Read can be repeated; a flag left from before would keep the old value.
    for (Entry& e : m_entries) e.found = false;
    int result = 1;
    FILE* f = m_fileName[0] ? std::fopen(m_fileName, "r") : nullptr;
    if (!f) {
        AUTHLINK_LOG("%s 파일을 읽을수 없습니다.", m_fileName);
        result = 0;
    } else {
        std::string text;
        bool ok = ReadWholeFile(f, &text);
        std::fclose(f);
        if (!ok) {
            AUTHLINK_LOG("%s 파일을 읽을수 없습니다.", m_fileName);
            result = 0;
        } else {
            bool sectionFound = false;
            ReadSection(text, &sectionFound);
            if (!sectionFound) {
                AUTHLINK_LOG("class key(%s)를 찾을수 없습니다.", m_section);
                result = 0;
            }
        }
    }
    // Runs after the failures too, so the registered variables are set even when Read returns 0.
    ApplyDefaults(&result);
    return result;
}

int CConfigFile::Write() {
    // Opened for update, not emptied, because the other sections have to be read first.
    FILE* f = m_fileName[0] ? std::fopen(m_fileName, "r+") : nullptr;
    std::string text;
    if (f) {
        if (!ReadWholeFile(f, &text)) {
            std::fclose(f);
            AUTHLINK_LOG("%s 파일을 생성 할수 없습니다.", m_fileName);
            return 0;
        }
    } else {
        f = m_fileName[0] ? std::fopen(m_fileName, "w+") : nullptr;
        if (!f) {
            AUTHLINK_LOG("%s 파일을 생성 할수 없습니다.", m_fileName);
            return 0;
        }
        text = std::string(m_fileName) + "\n==========================\n\n";
    }
    std::vector<std::size_t> starts = SplitLines(text);
    // If the section is not found, both stay at the end of the text and the section is appended
    // there.
    std::size_t begin = text.size(), end = text.size();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (!m_section[0] || !LineContains(LineAt(text, starts, i).c_str(), m_section)) continue;
        begin = starts[i];
        for (std::size_t k = i + 1; k < starts.size(); ++k) {
            if (text[starts[k]] == ':') {
                // The old section is replaced up to this point, so lines in it that belong to no
                // registered key are dropped.
                end = starts[k];
                break;
            }
        }
        break;
    }
    std::string out = text.substr(0, begin);
    out += m_section;
    out += '\n';
    char line[64];
    for (const Entry& e : m_entries) {
        out += e.key;
        out += '\t';
        if (e.kind == Kind::Token) {
            out += static_cast<const char*>(e.variable);
        } else {
            std::uint32_t v = e.kind == Kind::UShort ? *static_cast<std::uint16_t*>(e.variable)
                                                     : *static_cast<std::uint32_t*>(e.variable);
            // Printed as signed, so 4294967295 is written as -1, which ParseNumber turns back into
            // the same value.
            std::snprintf(line, sizeof(line), "%d", int(std::int32_t(v)));
            out += line;
        }
        out += '\n';
    }
    // The blank line counts as part of the section and is replaced with it, so repeated writes do
    // not pile up blank lines.
    out += '\n';
    out.append(text, end, std::string::npos);
    // The stream was just read, so it must be repositioned before writing. The flush comes before
    // ftruncate, which works on the descriptor and knows nothing of buffered bytes. The cut
    // matters when the text shrinks: going from 300 to 280 bytes would otherwise leave 20 old ones
    // at the end.
    bool ok = std::fseek(f, 0, SEEK_SET) == 0 &&
              std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0 &&
              ftruncate(fileno(f), off_t(out.size())) == 0;
    std::fclose(f);
    if (!ok) {
        AUTHLINK_LOG("%s 파일을 생성 할수 없습니다.", m_fileName);
        return 0;
    }
    return 1;
}

}  // namespace authlink
