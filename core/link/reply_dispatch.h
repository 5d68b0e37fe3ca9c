// The reply dispatch table shared by the serial and the TCP/IP link, and the two ways a reply
// line reaches it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "glyphs/glyph_model.h"
#include "link/session.h"

namespace tqz {

enum class ReplyKind {
    acknowledged,      // "GO"
    menu,              // "MENU": the unit shows its menu
    glyph,             // a glyph bitmap ("FBML", "FBMM", "FBMS"), stored where it was asked for
    glyph_not_asked,   // a glyph bitmap no outstanding read asked for: nothing stored
    setting,           // a read-back value, decoded into the image
    firmware_version,  // "VN"
    negative,          // "GN"
    error_code,        // "E0".."E3"
    ignored,           // anything else
    malformed,         // a known reply that does not fit its layout: nothing stored
    too_long,          // longer than the 599-character assembly limit: dropped
    incomplete,        // TCP only: the line has not ended yet
};

struct DispatchResult {
    ReplyKind kind = ReplyKind::ignored;
    std::string_view prefix;              // the table entry that matched, if any
    std::optional<GlyphSize> glyph_size;  // for glyph replies
};

// One line read from the serial port (the reader's work): drops the RS-485 address,
// clears the time-out, matches the line.
DispatchResult dispatch_serial_reply(Session& session, std::string_view line);

// A serial line that grew past the assembly limit: counted as an answer, not matched.
DispatchResult discard_overlong_serial_reply(Session& session);

// Takes the bytes of the last TCP receive (socket_rx), assembles them into socket_line and,
// once the line has ended in LF, matches it.
DispatchResult dispatch_socket_reply(Session& session);

}  // namespace tqz
