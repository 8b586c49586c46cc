/*
 * Keeps the table of registered writers and puts their output on disk. Register appends entries
 * and Writers returns them sorted by order, while WriteFile creates the folders a path needs
 * before writing its bytes. Failures are reported only as false.
 */
#include "tools/datakit/datakit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace datakit {
namespace {
// Built on first use, so Register works even during static initialisation.
std::vector<Writer>& Table() {
    static std::vector<Writer> t;
    return t;
}
}  // namespace

bool Register(int order, const char* name, WriterFn fn) {
    Table().push_back({order, name, fn});
    return true;
}

const std::vector<Writer>& Writers() {
    // Stable, so writers of equal order keep their registration order.
    std::stable_sort(Table().begin(), Table().end(),
                     [](const Writer& a, const Writer& b) { return a.order < b.order; });
    return Table();
}

bool MakeDirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i <= path.size(); ++i) {
        // Each prefix is created in turn: "a/b" makes "a", then "a/b".
        if (i == path.size() || path[i] == '/') {
            if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) cur.push_back(path[i]);
    }
    return true;
}

bool WriteFile(const std::string& outDir, std::string_view relative, std::string_view bytes) {
    std::string path = outDir + "/" + std::string(relative);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MakeDirs(path.substr(0, slash))) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; it also reports errors
    // from flushing.
    return std::fclose(f) == 0 && ok;
}

bool WriteFile(const std::string& outDir, std::string_view relative, const std::vector<u8>& bytes) {
    return WriteFile(outDir, relative,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace datakit
