// Files named the Windows way: "folder\sub\name" with '\' separators and
// CP949 names. On disk names are UTF-8; each component is looked up
// case-insensitively, first as UTF-8, then as the raw CP949 bytes.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// The Linux path for a Windows-style path. Existing components are matched
// case-insensitively; a component that does not exist is given as UTF-8.
std::string ResolvePath(std::string_view path);

// fopen on the resolved path ("rb", "wb", "ab", ...). nullptr on failure.
std::FILE* OpenFile(std::string_view path, const char* mode);
bool FileExists(std::string_view path);
bool DeleteFile(std::string_view path);
// Whole file into `out`; false when it cannot be opened.
bool ReadWholeFile(std::string_view path, std::string* out);

}  // namespace plat
