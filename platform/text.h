// CP949 (Wansung) <-> UTF-8 conversion where Linux wants UTF-8: window title,
// message boxes, file names on disk, the settings file.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Bytes that do not convert are replaced by '?'.
std::string Cp949ToUtf8(std::string_view cp949);
std::string Utf8ToCp949(std::string_view utf8);

// Equal but for the case of ASCII letters (file and value names match so).
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
