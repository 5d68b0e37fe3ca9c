/*
 * Builds and takes apart the text commands that carry glyphs to and from the device, and drives
 * single and bulk transfers. A read records its request in the link and marks it busy; the reply
 * decoder clears that mark and stores the digits only if they match the recorded request. A bulk
 * run is set up once and then moved on by repeated ticks, each sending at most one command. A
 * registering run advances when it sends, a reading run when the decoder has stored a glyph. The
 * image's glyph_index is the run's position, and the link holds the rest of its state.
 */
#include "core/glyphs/glyph_transfer.h"

#include <algorithm>
#include <optional>

#include "core/link/command_link.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string register_glyph_command(GlyphSize size, int index, std::span<const char> digits)
{
    const GlyphGeometry& g = glyph_geometry(size);
    std::string command = "GR";
    command += g.letter;
    // Indexes count from 0 and registration numbers from 1, so index 0 is sent as registration 1.
    command += three_digits(index + 1);
    // A longer span is cut to D digits; a shorter one is sent as it is, without padding.
    command.append(digits.data(), std::min(digits.size(), static_cast<std::size_t>(g.digits)));
    command += "\r\n";
    return command;
}

std::string read_glyph_command(GlyphSize size, std::uint16_t code)
{
    std::string command = "RFBM";
    command += glyph_geometry(size).letter;
    append_hex4(command, code);
    command += "\r\n";
    return command;
}

std::string glyph_reply(GlyphSize size, std::uint16_t code, std::span<const char> digits)
{
    // bytes 0..3 "FBMx", 4..7 the code, 8.. the digits.
    std::string reply = "FBM";
    reply += glyph_geometry(size).letter;
    append_hex4(reply, code);
    reply.append(digits.begin(), digits.end());
    reply += "\r\n";
    return reply;
}

std::uint16_t sample_char_code(std::string_view sample_char)
{
    std::uint16_t c = 0;
    if (sample_char.size() >= 2) {
        // The first byte becomes the high half: 0x82 0xA0 gives 0x82A0. Without the casts a signed
        // char of 0xA0 would extend to set bits that wipe out the first byte.
        c = static_cast<std::uint16_t>(static_cast<unsigned char>(sample_char[0]) << 8 |
                                       static_cast<unsigned char>(sample_char[1]));
    }
    // Has to come before the conversion, since the row test works on the Shift-JIS code.
    if (in_ibm_extension_rows(c))
        c = move_ibm_extension(c);
    const std::uint16_t code = sjis_to_jis(c);
    return code == 0 ? kFullWidthSpaceJis : code;
}

namespace {

// The code a reply carries in bytes 4..7; nullopt when they are not four hexadecimal digits.
std::optional<std::uint16_t> reply_code(std::string_view line)
{
    std::uint16_t code = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        if (i >= line.size() || !is_hex_digit(line[i]))
            return std::nullopt;
        // Each digit pushes the earlier ones up four bits, so "2422" builds 0x2, 0x24, 0x242,
        // 0x2422. The mask is what makes lower case work: 'a' has the value 97 - 55 = 42 (0x2A),
        // and its low four bits are 0xA.
        code = static_cast<std::uint16_t>(code << 4 | (glyph_digit_value(line[i]) & 0xF));
    }
    return code;
}

}  // namespace

GlyphReplyResult decode_glyph_reply(ConfigImage& image, LinkState& link, GlyphSize size,
                                    std::string_view line)
{
    // bytes 0..3 "FBMx", 4..7 the code asked for, 8.. the D glyph digits.
    const GlyphGeometry& g = glyph_geometry(size);
    const auto digits = static_cast<std::size_t>(g.digits);
    const bool waiting = link.glyph_transfer_busy != 0;
    // Cleared before any check, so a malformed or foreign reply ends the wait as well. A reading
    // run notices on its next tick, because glyph_index has not moved.
    link.glyph_transfer_busy = 0;
    // Characters after the D digits, such as a line end, are accepted and ignored.
    if (line.size() < 8 + digits)
        return GlyphReplyResult::malformed;
    const std::string_view glyph = line.substr(8, digits);
    if (!std::all_of(glyph.begin(), glyph.end(), is_hex_digit))
        return GlyphReplyResult::malformed;

    const GlyphRequest& request = link.glyph_request;
    // The reply carries a code but no registration, so the slot comes from the recorded request.
    // The index must be in range before the copy: glyph_slot gives an empty span for a bad one,
    // and copying D digits there would write out of bounds. A code that is not four hex digits
    // yields nullopt and fails the comparison.
    if (!waiting || request.size != size || reply_code(line) != request.code || request.index < 0 ||
        request.index >= g.registrations)
        return GlyphReplyResult::not_asked;

    std::copy(glyph.begin(), glyph.end(), glyph_slot(image, size, request.index).begin());
    set_glyphs_unsaved(image, size, true);
    // The working glyph follows only while the requested registration is still the current one;
    // glyph_index may have changed since the request was sent.
    if (image.glyph_index == request.index)
        std::copy(glyph.begin(), glyph.end(), image.glyph_work.begin());
    // This step advances a reading run. It has to follow the comparison above, which needs the old
    // glyph_index.
    if (link.glyph_bulk)
        image.glyph_index = request.index + 1;
    return GlyphReplyResult::stored;
}

namespace {

void send_glyph_request(Session& s, GlyphSize size, int index, std::uint16_t code)
{
    // The mark and the request are set before sending, so the reply finds them however soon it
    // arrives.
    s.link.glyph_transfer_busy = 1;
    s.link.glyph_request = GlyphRequest{size, index, code};
    send_command(s, read_glyph_command(size, code));
}

GlyphReadResult request_glyph(Session& s, GlyphSize size, std::uint16_t code)
{
    if (!link_ready(s.link)) {
        report_failure(s, {LinkFailureKind::not_connected,
                           LinkFailureSeverity::error,
                           {},
                           {},
                           "Socket が接続されていません"});
        return GlyphReadResult::link_not_ready;
    }
    if (refuse_broadcast_read(s))
        return GlyphReadResult::no_answer;
    // The link remembers a single request. A second one would overwrite it, and the first reply
    // would then be refused as not asked for.
    if (s.link.glyph_transfer_busy)
        return GlyphReadResult::busy;
    send_glyph_request(s, size, s.image.glyph_index, code);
    return GlyphReadResult::sent;
}

std::string registration_name(int index)
{
    return "No." + std::to_string(index + 1);
}

}  // namespace

GlyphReadResult read_glyph_by_number(Session& s, GlyphSize size)
{
    // An index this size does not have gives no code and is answered with `busy`; nothing is sent.
    const std::optional<std::uint16_t> code = glyph_device_code(size, s.image.glyph_index);
    if (!code)
        return GlyphReadResult::busy;
    return request_glyph(s, size, *code);
}

GlyphReadResult read_sample_glyph(Session& s, GlyphSize size, std::string_view sample)
{
    // The sample's code does not depend on the index, so it is checked here. Otherwise the request
    // would go out and its reply would have no slot to go to.
    if (!glyph_index_exists(size, s.image.glyph_index))
        return GlyphReadResult::busy;
    return request_glyph(s, size, sample_char_code(sample));
}

bool register_work_glyph(Session& s, GlyphSize size)
{
    if (!glyph_index_exists(size, s.image.glyph_index))
        return false;
    if (!ask_confirm_not_auto_switching(s.prompter))
        return false;
    const auto digits = static_cast<std::size_t>(glyph_geometry(size).digits);
    // Sends the working glyph, not the stored slot. The result true means the command was passed
    // on, not that the device took it.
    send_command(s, register_glyph_command(size, s.image.glyph_index,
                                           std::span<const char>(s.image.glyph_work).first(digits)));
    return true;
}

void end_glyph_transfers(LinkState& link)
{
    // A reply that still arrives after this finds no wait and is answered with not_asked.
    link.glyph_transfer_busy = 0;
    link.glyph_bulk = 0;
    link.glyph_run_index = -1;
    link.glyph_run_retried = 0;
    link.glyph_run_paced_by_replies = 0;
    if (link.bulk_busy == 0)  // else a settings run's own
        link.bulk_stops_at_no_answer = 0;
}

// The size is not used here; each tick is given it. Every refusal returns before any run state is
// changed.
GlyphBulkStart start_glyph_bulk(Session& s, GlyphSize, GlyphBulkMode mode, bool paced_by_replies)
{
    if (mode == GlyphBulkMode::register_all && !ask_confirm_not_auto_switching(s.prompter))
        return GlyphBulkStart::declined;
    if (!link_ready(s.link)) {
        report_failure(s, {LinkFailureKind::not_connected,
                           LinkFailureSeverity::warning,
                           {},
                           {},
                           "Socket が接続されていません"});
        return GlyphBulkStart::link_not_ready;
    }
    if (mode == GlyphBulkMode::read_all && refuse_broadcast_read(s))
        return GlyphBulkStart::no_answer;
    if (s.link.bulk_busy != 0 || s.link.glyph_bulk != 0)
        return GlyphBulkStart::busy;
    s.image.glyph_index = 0;
    s.link.glyph_bulk_mode = static_cast<int>(mode);
    s.link.glyph_bulk = 1;
    // -1 means the run has sent nothing yet. Were it 0, the first tick of a reading run would take
    // registration 1 for a failed request.
    s.link.glyph_run_index = -1;
    s.link.glyph_run_retried = 0;
    s.link.reply_error = 0;  // only errors of this run's commands stop it
    s.link.bulk_error = 0;
    // A device that does not answer one registration answers none of the next: the run ends
    // at the first "No Connect", paced or not, with one box.
    s.link.glyph_run_paced_by_replies = paced_by_replies ? 1 : 0;
    s.link.bulk_stops_at_no_answer = 1;
    return GlyphBulkStart::started;
}

namespace {

GlyphBulkTick stop_glyph_run(Session& s, std::string_view text)
{
    s.link.reply_error = 0;
    s.link.bulk_error = 0;
    // The run is ended before the failure is reported, so a tick that comes during the report
    // finds no run and sends nothing.
    end_glyph_transfers(s.link);
    report_failure(
        s, {LinkFailureKind::glyph_run_stopped, LinkFailureSeverity::error, {}, {}, std::string(text)});
    GlyphBulkTick tick;
    tick.stopped = true;
    return tick;
}

}  // namespace

GlyphBulkTick glyph_bulk_tick(Session& s, GlyphSize size)
{
    const int total = glyph_geometry(size).registrations;
    ConfigImage& image = s.image;
    LinkState& link = s.link;
    if (link.glyph_bulk == 0) {
        GlyphBulkTick tick;
        tick.stopped = true;
        return tick;
    }
    const bool registering = link.glyph_bulk_mode == static_cast<int>(GlyphBulkMode::register_all);
    // glyph_index has already moved past the last command sent, so the message uses
    // glyph_run_index: after index 4 was sent it names "No.5". Reading runs do not look at these
    // flags; they notice a failure by the index standing still.
    if (registering && (link.reply_error != 0 || link.bulk_error != 0) && link.glyph_run_index >= 0)
        return stop_glyph_run(s, registration_name(link.glyph_run_index) +
                                     " の登録でエラーになりました。登録を中止します。");

    // A paced run holds its next command until no reply is owed; an unpaced registering run sends
    // one on every tick.
    const bool waits = link.glyph_run_paced_by_replies != 0 && reply_owed(link);
    if (glyph_index_exists(size, image.glyph_index) && !waits) {
        const int index = image.glyph_index;
        if (registering) {
            if (!link_ready(link))
                return stop_glyph_run(s, "Socket が接続されていません");
            send_command(s, register_glyph_command(size, index, glyph_slot(image, size, index)));
            link.glyph_run_index = index;
            ++image.glyph_index;
        } else if (!link.glyph_transfer_busy) {
            // The previous request ended without moving the run on: it brought no glyph.
            const bool failed = link.glyph_run_index == index;
            // Each registration gets one second try. If index 3 is sent and the busy mark falls
            // with glyph_index still 3, it is sent again with the retry noted; a second failure
            // stops the run at "No.4". A success moves glyph_index to 4, and the retry mark is
            // reset below.
            if (failed && link.glyph_run_retried != 0)
                return stop_glyph_run(s, registration_name(index) +
                                             " のリードに失敗しました。リードを中止します。");
            if (!link_ready(link))
                return stop_glyph_run(s, "Socket が接続されていません");
            link.glyph_run_retried = failed ? 1 : 0;
            link.glyph_run_index = index;
            send_glyph_request(s, size, index, glyph_device_code(size, index).value_or(0));
        }
    }
    GlyphBulkTick tick;
    tick.reached = std::clamp(image.glyph_index, 0, total);
    tick.percent_text = glyph_percentage_text(tick.reached, total);
    // The run ends once the reply of its last command has come (or failed): an error reply
    // to the last registration stops it, named, on the next tick.
    if ((image.glyph_index >= total || image.glyph_index < 0) && link.owed.empty()) {
        // An index below 0 ends the run too, since it has no slot to send. Going back to 0 leaves
        // a valid registration selected.
        image.glyph_index = 0;
        end_glyph_transfers(link);
        tick.finished = true;
        tick.reached = 0;
        tick.percent_text = "   ";
    }
    return tick;
}

// Gives five characters, cut off and not rounded: 2 of 3 is " 66.6", and 1 of 200 is " 00.5" with
// its leading zero kept. A total of 0 or less gives three blanks and avoids the division.
std::string glyph_percentage_text(int n, int total)
{
    if (total <= 0)
        return "   ";
    n = std::clamp(n, 0, total);
    const int tens = n * 100 / (10 * total);
    const int units = n * 100 / total % 10;
    const int tenths = n * 10000 / (10 * total) % 10;
    // Since n is clamped to the total, this is true only at n == total.
    if (tens >= 10)
        return "100.0";
    const char text[5] = {' ', static_cast<char>('0' + tens), static_cast<char>('0' + units), '.',
                          static_cast<char>('0' + tenths)};
    // The array has no terminating NUL, so its length must be passed.
    return std::string(text, sizeof text);
}

}  // namespace tqz
