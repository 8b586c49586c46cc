// One section of an INI-style settings file: typed keys bound to the
// caller's variables, each with a default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace authlink {

class CConfigFile {
  public:
    explicit CConfigFile(const char* fileName);
    void SetSection(const char* name);
    void AddString(const char* key, char* buffer, std::size_t bufferSize, const char* defaultText);
    void AddUShort(const char* key, std::uint16_t* variable, std::uint16_t defaultValue);
    void AddUInt(const char* key, std::uint32_t* variable, std::uint32_t defaultValue);
    // 1 when every key was found in the section; the variables hold values or defaults.
    int Read();
    // 1 when the section was written with the variables' values, the rest of the file kept.
    int Write();
    // Reads the section from text already in memory (no file, no log lines
    // about the file); the result as for Read.
    int ReadText(const std::string& text);

  private:
    enum class Kind { UShort, UInt, Token };
    struct Entry {
        Kind kind;
        char key[32];
        void* variable;
        std::size_t bufferSize;
        std::uint32_t defaultValue;
        char defaultText[32];
        bool found;
    };
    bool Add(Kind kind, const char* key, void* variable, std::size_t bufferSize,
             std::uint32_t defaultValue, const char* defaultText);
    int ReadSection(const std::string& text, bool* sectionFound);
    void ApplyDefaults(int* result);

    char m_fileName[32] = {};
    char m_section[32] = {};
    std::vector<Entry> m_entries;
};

// The position just after the first match of text in line, or -1. The search
// does not step back after a partial match (so "::CLIENT" holds no ":CLIENT").
int FindKeyEnd(const char* line, const char* text);
inline bool LineContains(const char* line, const char* text) {
    return FindKeyEnd(line, text) >= 0;
}
// Blanks, an optional sign, decimal digits; the value wraps modulo 2^32 and
// anything else gives 0.
std::uint32_t ParseNumber(const char* text);
// Splits text into the lines the reader sees: at most 254 characters each,
// the line end included. Returns the start of each line.
std::vector<std::size_t> SplitLines(const std::string& text);

}  // namespace authlink
