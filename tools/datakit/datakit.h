// The data kit writes a small, self-consistent install folder in every format
// the program reads. Each format lives in its own source file and registers
// a writer with DATAKIT_WRITER; writers run in the order of their numbers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace datakit {

using WriterFn = bool (*)(const std::string& outDir);

struct Writer {
    int order;
    const char* name;
    WriterFn fn;
};

bool Register(int order, const char* name, WriterFn fn);
const std::vector<Writer>& Writers();

// Writes `bytes` to outDir/relative (a UTF-8 path with '/'), making folders.
bool WriteFile(const std::string& outDir, std::string_view relative, std::string_view bytes);
bool WriteFile(const std::string& outDir, std::string_view relative, const std::vector<u8>& bytes);
bool MakeDirs(const std::string& path);

// A UTF-8 literal (u8"...") as a std::string, for file names and the settings store.
inline std::string Utf8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

// Little-endian byte building.
struct Bytes {
    std::vector<u8> data;
    void u8v(unsigned v) { data.push_back(static_cast<u8>(v)); }
    void u16v(unsigned v) {
        u8v(v & 0xFF);
        u8v((v >> 8) & 0xFF);
    }
    void u32v(u32 v) {
        u16v(v & 0xFFFF);
        u16v(v >> 16);
    }
    void raw(std::string_view s) { data.insert(data.end(), s.begin(), s.end()); }
    void zeros(size_t n) { data.insert(data.end(), n, 0); }
    // A fixed-size text field: the bytes, then zeros up to n.
    void text(std::string_view s, size_t n) {
        size_t k = s.size() < n ? s.size() : n;
        raw(s.substr(0, k));
        zeros(n - k);
    }
};

}  // namespace datakit

#define DATAKIT_CONCAT2(a, b) a##b
#define DATAKIT_CONCAT(a, b) DATAKIT_CONCAT2(a, b)
#define DATAKIT_WRITER(order, name, fn) \
    static const bool DATAKIT_CONCAT(datakit_writer_, __LINE__) = datakit::Register(order, name, fn)
