// A title as UTF-8 text for the settings' text forms (YAML, CSV), and back, byte for byte.
// A title is Shift-JIS bytes (code page 932, as core/model/cp932_text.h reads and writes it);
// bytes that have no exact text form are written as escapes in braces:
//   {G:A365}   a user-defined character, by its device code (the title holds code - 0x9345)
//   {NEC:纊}   the NEC-selected form (0xED40..0xEEFC) of a character whose text stands for
//              its IBM form (0xFA40..0xFC4B); both are the same Unicode character
//   {X:8790}   bytes by their hexadecimal digits: any other byte or pair that text would not
//              give back (NEC row 13 twins, user-defined area, stray or control bytes)
//   {{         a "{" of the title itself
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tqz {

// The text of a title; escaped_title_bytes(escaped_title_text(t)) gives t back exactly.
std::string escaped_title_text(std::string_view title);

struct TitleBytes {
    std::optional<std::string> bytes;  // the title; nullopt when the text was refused
    std::string error;                 // why: an unknown escape, a character without a form
};
TitleBytes escaped_title_bytes(std::string_view text);

}  // namespace tqz
