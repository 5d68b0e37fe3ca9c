// Shift-JIS text as Windows code page 932 defines it, and UTF-8: the one converter of the
// program and the tools. The device, the settings files and the titles hold code page 932;
// glibc's iconv converter "CP932" maps it exactly as Windows does: the NEC special characters
// (row 13), both the NEC-selected (0xED40..0xEEFC) and the IBM (0xFA40..0xFC4B) forms of the
// IBM extensions, which read as the same characters and are written in the IBM form, and the
// user-defined area (0xF040..0xF9FC) as the private-use characters U+E000..U+E757.
#pragma once

#include <string>
#include <string_view>

namespace tqz {

// Whether `byte` starts a two-byte character of code page 932 (0x81..0x9F, 0xE0..0xFC).
constexpr bool is_cp932_lead_byte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Shift-JIS bytes as UTF-8. A byte that starts no character (0x80, 0xA0, 0xFD..0xFF, a lead
// byte without a valid trail byte or cut off at the end) becomes U+FFFD, one per byte, and the
// conversion goes on at the next byte. `exact`, when given, tells whether no byte was replaced.
std::string cp932_to_utf8(std::string_view sjis, bool* exact = nullptr);

// UTF-8 text as Shift-JIS. A character code page 932 cannot hold, and a byte sequence that is
// no UTF-8, becomes '?' and the conversion goes on after it. `exact`, when given, tells whether
// nothing was replaced.
std::string utf8_to_cp932(std::string_view utf8, bool* exact = nullptr);

}  // namespace tqz
