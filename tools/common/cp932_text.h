// Shift-JIS (code page 932, as glibc's iconv "CP932" maps it) to UTF-8, for what the tools
// print: titles in a comparison and in the communication trace.
#pragma once

#include <string>
#include <string_view>

namespace tqz::tools {

// Bytes that are no valid code page 932 text become U+FFFD, one per byte.
std::string cp932_to_utf8(std::string_view sjis);

}  // namespace tqz::tools
