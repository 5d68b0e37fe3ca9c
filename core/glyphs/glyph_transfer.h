// Glyph commands and replies: registering a glyph on the device, asking for the bitmap of a
// character code, the reply that carries one, and the paced runs over a whole size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/glyphs/glyph_model.h"
#include "core/link/command_link.h"  // kBroadcastReadRefused
#include "core/link/session.h"

namespace tqz {

// "GRL"/"GRM"/"GRS" + registration number (3 digits) + D digits + CR LF.
std::string register_glyph_command(GlyphSize size, int index, std::span<const char> digits);
// "RFBML"/"RFBMM"/"RFBMS" + code as 4 hex digits + CR LF.
std::string read_glyph_command(GlyphSize size, std::uint16_t code);

// The code to ask for the bitmap of a sample character (Shift-JIS bytes, at most 2): its
// JIS code, after the IBM-extension move; the full-width space 0x2121 when it has none.
std::uint16_t sample_char_code(std::string_view sample_char);

// The device's answer to a read: "FBML"/"FBMM"/"FBMS" + the code as 4 hex digits + the D
// digits of the glyph + CR LF.
std::string glyph_reply(GlyphSize size, std::uint16_t code, std::span<const char> digits);

enum class GlyphReplyResult {
    stored,     // the glyph asked for: stored in the registration of the request
    not_asked,  // no read waits for this size and code (a late reply): nothing stored
    malformed,  // short, or a digit that is not hexadecimal: refused whole
};
// A "FBMx" reply: bytes 4..7 the code, 8.. the D digits. The digits go into the registration
// the outstanding read asked for (glyph_request), and into glyph_work while glyph_index still
// shows that registration; the size then counts as unsaved. In a read-all run glyph_index
// moves on past it. glyph_transfer_busy is cleared whatever the line held.
GlyphReplyResult decode_glyph_reply(ConfigImage& image, LinkState& link, GlyphSize size,
                                    std::string_view line);

enum class GlyphReadResult { sent, link_not_ready, no_answer, busy };
// Asks the device for registration glyph_index of the size (editor's read by number).
GlyphReadResult read_glyph_by_number(Session& session, GlyphSize size);
// Asks for the bitmap of the sample character; the reply lands in glyph_index.
GlyphReadResult read_sample_glyph(Session& session, GlyphSize size, std::string_view sample);
// Registers glyph_work under glyph_index after the confirmation; false on No.
bool register_work_glyph(Session& session, GlyphSize size);

// Close of an editor or a list: the outstanding read is forgotten (a reply that still comes
// lands nowhere) and a glyph run ends where it had got to.
void end_glyph_transfers(LinkState& link);

enum class GlyphBulkMode { register_all = 0, read_all = 1 };
enum class GlyphBulkStart { started, declined, link_not_ready, no_answer, busy };
inline constexpr int kGlyphRegisterPeriodMs = 2000;
inline constexpr int kGlyphReadPeriodMs = 300;

// The list's "登録" (with the confirmation) or "リード". Refused while a settings run or
// another glyph run goes on, and a read-all to the broadcast address. A run paced by the
// replies ("高速", paces_by_replies) sends its next command only once no reply is owed (the
// reply to the one before has been handled, or the link gave up on it) and stops at the
// first "No Connect"; its timer ticks at bulk_period_ms.
GlyphBulkStart start_glyph_bulk(Session& session, GlyphSize size, GlyphBulkMode mode,
                                bool paced_by_replies = false);

struct GlyphBulkTick {
    bool finished = false;     // all done: the list shows its page again
    bool stopped = false;      // ended by a failure, named in a box; progress stays as it was
    int reached = 0;           // registrations done, for the progress bar
    std::string percent_text;  // " 50.0", or three spaces when finished
};
// One tick of a glyph run. A run paced by the replies that still waits for one changes
// nothing. Register all sends one registration per tick and stops at the first error the
// link reports (error reply, "GN", "MENU", a reply that does not fit, a failed TCP send).
// Read all asks for the next registration once the previous one has come;
// a request that brought no glyph (an error, a reply refused whole, no answer) is asked once
// more, and a second failure stops the run. Both stop when the link is gone.
GlyphBulkTick glyph_bulk_tick(Session& session, GlyphSize size);

// " tt.t" for n of N registrations, truncated.
std::string glyph_percentage_text(int n, int total);

}  // namespace tqz
