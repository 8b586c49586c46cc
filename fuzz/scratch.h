// Where a fuzz target keeps the files it writes: $TMPDIR when it is short
// enough for an install folder made under it (./test points it at a folder
// of its own that it removes), else /tmp.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>

inline std::string FuzzScratchDir() {
    const char* t = std::getenv("TMPDIR");
    if (t && *t == '/' && std::string_view(t).size() <= 32) return t;
    return "/tmp";
}
