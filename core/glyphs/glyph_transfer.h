// Glyph commands and replies: registering a glyph on the device, asking for the bitmap of a
// character code, the reply that carries one, and the paced runs over a whole size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "glyphs/glyph_model.h"
#include "link/session.h"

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

// Stores the D digits of a "FBMx" reply (bytes 8.. of the line) in glyph_work and in slot
// glyph_index of the size; clears glyph_transfer_busy; in a bulk run moves glyph_index on.
// False, and nothing stored, when the line is short, a digit is not hexadecimal, or
// glyph_index is no registration of that size.
bool decode_glyph_reply(ConfigImage& image, LinkState& link, GlyphSize size,
                        std::string_view line);

enum class GlyphReadResult { sent, link_not_ready, busy };
// Asks the device for registration glyph_index of the size (editor's read by number).
GlyphReadResult read_glyph_by_number(Session& session, GlyphSize size);
// Asks for the bitmap of the sample character; the reply lands in glyph_index.
GlyphReadResult read_sample_glyph(Session& session, GlyphSize size, std::string_view sample);
// Registers glyph_work under glyph_index after the confirmation; false on No.
bool register_work_glyph(Session& session, GlyphSize size);

enum class GlyphBulkMode { register_all = 0, read_all = 1 };
enum class GlyphBulkStart { started, declined, link_not_ready, busy };
inline constexpr int kGlyphRegisterPeriodMs = 2000;
inline constexpr int kGlyphReadPeriodMs = 300;

GlyphBulkStart start_glyph_bulk(Session& session, GlyphSize size, GlyphBulkMode mode);

struct GlyphBulkTick {
    bool finished = false;
    std::string percent_text;  // " 50.0", or three spaces when finished
};
GlyphBulkTick glyph_bulk_tick(Session& session, GlyphSize size);

// " tt.t" for n of N registrations, truncated.
std::string glyph_percentage_text(int n, int total);

}  // namespace tqz
