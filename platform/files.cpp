/*
 * Maps paths with either separator onto the real spelling of names on disk, then opens, tests,
 * deletes or reads the file found there. Each public call goes through ResolvePath, which builds
 * the result from left to right and probes the disk for one component at a time. Nothing is
 * cached, so a file created or renamed between two calls is seen by the second.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/text.h"

namespace plat {
namespace {

bool Exists(const std::string& p) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as an existing name.
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` case-insensitively, or "".
std::string FindNoCase(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (EqualsNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string Join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir == "/") return "/" + std::string(name);
    return dir + "/" + std::string(name);
}

}  // namespace

std::string ResolvePath(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);

    // A leading separator only leaves an empty first part, which the loop skips, so the root has
    // to be noted here.
    bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    std::string result = absolute ? "/" : "";
    bool lookup = true;
    for (const std::string& raw : parts) {
        if (raw.empty() || raw == ".") continue;
        if (raw == "..") {
            // The ".." is kept in the path instead of removing the previous component, so the
            // system resolves it, symbolic links included.
            result = Join(result, "..");
            continue;
        }
        std::string utf8 = Cp949ToUtf8(raw);
        std::string chosen;
        if (lookup) {
            // The exact spelling is tried before the folder scan: with both "Data" and "data"
            // present, asking for "data" gets "data", not whichever entry readdir returns first.
            if (Exists(Join(result, utf8))) {
                chosen = utf8;
            } else if (std::string m = FindNoCase(result, utf8); !m.empty()) {
                chosen = m;
            } else if (Exists(Join(result, raw))) {
                chosen = raw;
            } else if (std::string r = FindNoCase(result, raw); !r.empty()) {
                chosen = r;
            }
        }
        if (chosen.empty()) {
            lookup = false;  // nothing below a missing folder exists either
            chosen = utf8;
        }
        result = Join(result, chosen);
    }
    if (result.empty()) result = ".";
    return result;
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
    return std::fopen(ResolvePath(path).c_str(), mode);
}

bool FileExists(std::string_view path) {
    struct stat st;
    return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(std::string_view path) {
    return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool ReadWholeFile(std::string_view path, std::string* out) {
    std::FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    std::fclose(f);
    return true;
}

}  // namespace plat
