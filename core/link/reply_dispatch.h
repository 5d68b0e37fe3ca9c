// The reply dispatch table shared by the serial and the TCP/IP link, and the two ways a reply
// line reaches it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/glyphs/glyph_model.h"
#include "core/link/session.h"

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
    unasked,           // answers no command owed a reply ("Reply Error"): nothing stored
};

struct DispatchResult {
    ReplyKind kind = ReplyKind::ignored;
    std::string_view prefix;              // the table entry that matched, if any
    std::optional<GlyphSize> glyph_size;  // for glyph replies
    std::string line;                     // the line as matched (no RS-485 address), CR LF kept
    std::string command;                  // the command it answered, when one was owed
};

// A line answers the oldest command owed a reply (LinkState::owed): the reply of a read
// begins with that read's reply letters, an acknowledgement answers a set command, an error
// code, "MENU" or "GN" answers any command. A line that answers none ("Reply Error") is
// never decoded; it raises reply_error, so a run stops at it. Every line matched is told to
// session.outcomes.

// What a serial read that ended in LF holds (the reader's work): each line in it, one after
// the other, drops its RS-485 address, clears the time-out and is matched. The result of the
// last line.
DispatchResult dispatch_serial_reply(Session& session, std::string_view line);

// A serial line that grew past the assembly limit: counted as an answer, not matched.
DispatchResult discard_overlong_serial_reply(Session& session);

// Takes the bytes of the last TCP receive (socket_rx), adds them to socket_line and matches
// every line that has ended in LF; the rest waits for the next receive. The result of the
// last line matched, or `incomplete`.
DispatchResult dispatch_socket_reply(Session& session);

}  // namespace tqz
