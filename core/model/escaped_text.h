// Bytes from a device, or text made from them, as they go into one line of a trace, a log or
// a listing: nothing in the result ends the line or reaches a terminal as a control.
//
// Both forms write \r, \n, \t and \\ as such and every other byte they do not keep as \xNN
// (two upper-case hexadecimal digits), so the escapes read back unambiguously.
#pragma once

#include <string>
#include <string_view>

namespace tqz {

// Wire bytes: printable ASCII (0x20..0x7E) is kept, every other byte is escaped.
std::string escape_bytes(std::string_view bytes);

// UTF-8 text (a title converted for display): every printable character is kept; the
// control characters (U+0000..U+001F, U+007F..U+009F), the line and paragraph separators
// (U+2028, U+2029) and every byte that is not part of well-formed UTF-8 are escaped, the
// characters byte by byte.
std::string escape_text(std::string_view utf8);

}  // namespace tqz
