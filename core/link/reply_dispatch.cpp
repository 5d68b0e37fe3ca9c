/*
 * Cuts received text into lines at each LF, pairs each line with the oldest command in
 * LinkState::owed and acts on it through one table of reply letters. Both links meet in
 * dispatch_line: matched_entry names the entry, answers decides whether the front command accepts
 * it, and then the command is popped and match_reply decodes or reports. A refused line leaves
 * owed as it was. Results go out as the returned DispatchResult, to the session's outcomes, and as
 * LinkState fields such as reply_error and last_failure. A command must be queued in owed before
 * its reply is dispatched, or the reply counts as unasked.
 */
#include "core/link/reply_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/glyphs/glyph_transfer.h"
#include "core/link/reply_decoders.h"

namespace tqz {

namespace {

// Selects how strictly "GO", "GN" and the error codes are matched, how an acknowledgement is
// passed on, and which wording a failure gets.
enum class Link { serial, tcp };

enum class Action { acknowledge, menu, glyph, decode, version, negative, error_code };

// A decode or version row must carry a decoder, because match_reply calls it without a null test.
// glyph_size is read for glyph rows alone; elsewhere its default means nothing.
struct Row {
    std::string_view match;
    Action action;
    ReplyDecoder decoder = nullptr;
    GlyphSize glyph_size = GlyphSize::large;
};

// Tried in order, the first match wins. Where prefixes overlap the longer one comes first
// ("IDPM" before "IDP"; "PAST" and "POSP" before "P").
constexpr std::array<Row, 43> kTable{{
    {"GO", Action::acknowledge},
    {"MENU\r\n", Action::menu},
    {"FBML", Action::glyph, nullptr, GlyphSize::large},
    {"FBMM", Action::glyph, nullptr, GlyphSize::medium},
    {"FBMS", Action::glyph, nullptr, GlyphSize::small},
    {"ACA", Action::decode, decode_alarm_connectors},
    {"ADO", Action::decode, decode_alarm_display},
    {"ADT", Action::decode, decode_alarm_hold_time},
    {"AM", Action::decode, decode_alarm_mode},
    {"AP", Action::decode, decode_alarm_polarity},
    {"ARO", Action::decode, decode_alarm_return},
    {"CA", Action::decode, decode_title},
    {"CBC", Action::decode, decode_edge_colours},
    {"CC", Action::decode, decode_char_colours},
    {"CFSB", Action::decode, decode_font_size_bottom},
    {"CFST", Action::decode, decode_font_size_top},
    {"CI", Action::decode, decode_connector_input},
    {"CWL", Action::decode, decode_char_levels},
    {"FB", Action::decode, decode_background_fills},
    {"IDOB", Action::decode, decode_offset_bottom},
    {"IDOT", Action::decode, decode_offset_top},
    {"IDPM", Action::decode, decode_page_mode},
    {"IDP", Action::decode, decode_title_positions},
    {"PAST", Action::decode, decode_auto_switch_times},
    {"POSP", Action::decode, decode_power_on_page},
    {"P", Action::decode, decode_display_page},
    {"RCA", Action::decode, decode_remote_connectors},
    {"RM", Action::decode, decode_remote_mode},
    {"SD", Action::decode, decode_schedule_day},
    {"TSDO", Action::decode, decode_date_display},
    {"TSDR", Action::decode, decode_date_range},
    {"TSDS", Action::decode, decode_date_size},
    {"VLBC", Action::decode, decode_video_loss_background},
    {"VN", Action::version, decode_firmware_version},
    {"EAA", Action::decode, decode_eth_active_address},
    {"EGA", Action::decode, decode_eth_gateway},
    {"EIA", Action::decode, decode_eth_ip_address},
    {"EMA", Action::decode, decode_eth_mac_address},
    {"ESM", Action::decode, decode_eth_subnet_class},
    {"EPN", Action::decode, decode_port_number},
    {"ECT", Action::decode, decode_eth_connection_try},
    {"EKA", Action::decode, decode_eth_keep_alive},
    {"ETR", Action::decode, decode_eth_time_register},
}};

struct ErrorCode {
    std::string_view code;
    std::string_view serial_text;
    std::string_view tcp_text;
};

// Tried after the table. No row there begins with E0 to E3, so a settings reply such as "EPN"
// cannot hide an error code.
constexpr std::array<ErrorCode, 4> kErrorCodes{{
    {"E0", "Framing Error", "Socket Framing"},
    {"E1", "Parity Error", "Socket Parity"},
    {"E2", "Over Run Error", "Socket Over run"},
    {"E3", "Command Error", "Socket Command"},
}};

bool starts_with(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of a short text, so "AC" against "ACA" compares unequal instead of
    // reading past the end. An empty prefix would match any text.
    return text.substr(0, prefix.size()) == prefix;
}

// Acknowledgements and error codes are exact lines on the serial link and prefixes on TCP.
bool matches_reply_word(std::string_view text, std::string_view word, Link link)
{
    if (link == Link::tcp)
        return starts_with(text, word);
    // For "GO" this accepts exactly the four characters "GO\r\n"; "GO\n" or "GO1\r\n" fails. The
    // size test comes first and keeps the last substr within the text, which would throw if it
    // started past the end.
    return text.size() == word.size() + 2 && starts_with(text, word) && text.substr(word.size()) == "\r\n";
}

// Builds a two-part message: with prefix "CA" it reads "Reply Error", a line break, then "reply
// does not fit its layout: CA". An empty prefix, used when no row was identified, leaves out the
// colon and the letters.
void report_malformed(Session& s, std::string_view prefix, std::string_view reason, std::string_view command,
                      std::string_view line)
{
    raise_reply_error(s.link);
    s.link.last_failure = "Reply Error";
    std::string text = "Reply Error\n";
    text += reason;
    if (!prefix.empty()) {
        text += ": ";
        text += prefix;
    }
    report_failure(s, {LinkFailureKind::reply_error, LinkFailureSeverity::error, std::string(command),
                       std::string(line), std::move(text)});
}

// The entry of the table `text` matches, without acting on it: "GO", "MENU\r\n", a row's
// letters, "GN" or an error code; empty for none.
std::string_view matched_entry(std::string_view text, Link link)
{
    // These tests must keep the order and conditions of match_reply. If the two drift apart, a
    // line could be accepted here under one entry and handled there under another.
    if (matches_reply_word(text, "GO", link))
        return "GO";
    // Starts at 1 because row 0, "GO", follows the link's own matching rule above rather than a
    // plain prefix test.
    for (std::size_t i = 1; i < kTable.size(); ++i) {
        const Row& row = kTable[i];
        if (!starts_with(text, row.match) || (row.action == Action::menu && text != row.match))
            continue;
        // The view points at a string literal in the table, so it stays valid after the received
        // text is gone.
        return row.match;
    }
    if (matches_reply_word(text, "GN", link))
        return "GN";
    for (const ErrorCode& error : kErrorCodes) {
        if (matches_reply_word(text, error.code, link))
            return error.code;
    }
    return {};
}

// The row of the table that the reply of a read begins with ("CA005" -> "CA").
std::string_view read_reply_row(std::string_view reply_prefix)
{
    // Skips "GO" and "MENU", which are not replies to a read. The table's longest-first order
    // matters here too: an owed prefix beginning "IDPM" must not resolve to "IDP".
    for (std::size_t i = 2; i < kTable.size(); ++i) {
        if (starts_with(reply_prefix, kTable[i].match))
            return kTable[i].match;
    }
    return {};
}

bool refuses_any_command(std::string_view entry)
{
    // Compares with the exact strings matched_entry returns, which is why the menu entry includes
    // its CR LF.
    if (entry == "MENU\r\n" || entry == "GN")
        return true;
    return std::any_of(kErrorCodes.begin(), kErrorCodes.end(),
                       [entry](const ErrorCode& error) { return error.code == entry; });
}

// Whether `text` (matching `entry`) is the reply `owed` waits for.
bool answers(const OwedReply& owed, std::string_view entry, std::string_view text)
{
    // With any_line even a text that matches no entry is accepted; match_reply then returns it as
    // ignored.
    if (owed.kind == OwedKind::any_line || refuses_any_command(entry))
        return true;
    if (owed.kind == OwedKind::acknowledgement)
        return entry == "GO";
    // The empty test is needed because an unknown line and an unknown owed prefix both give an
    // empty row and would compare equal. Comparing rows refuses "IDPM" for an owed "IDP", although
    // the letters fit; comparing the whole prefix refuses "CA006" for an owed "CA005", although
    // the row fits.
    return !entry.empty() && entry == read_reply_row(owed.reply_prefix) &&
           starts_with(text, owed.reply_prefix);
}

// `command` is the command the line answers, for the reports.
DispatchResult match_reply(Session& s, std::string_view text, Link link, std::string_view command)
{
    const auto fail = [&](LinkFailureKind kind, std::string message) {
        report_failure(s, {kind, LinkFailureSeverity::error, std::string(command), std::string(text),
                           std::move(message)});
    };
    LinkState& state = s.link;
    // During a settings run or a glyph run a "GO" is still returned as acknowledged, but neither
    // recorded in the state nor reported.
    const bool quiet = state.bulk_busy != 0 || state.glyph_bulk != 0;

    if (matches_reply_word(text, "GO", link)) {
        if (!quiet) {
            if (link == Link::serial) {
                state.ack_received = 1;
                state.acknowledged_command.assign(command);
            } else {
                report_acknowledged(s, {std::string(command), "Socket ＯＫ"});
            }
        }
        return {ReplyKind::acknowledged, "GO", std::nullopt, {}, {}};
    }

    for (std::size_t i = 1; i < kTable.size(); ++i) {
        const Row& row = kTable[i];
        if (!starts_with(text, row.match))
            continue;
        switch (row.action) {
        case Action::menu:
            // This continue belongs to the for loop, not the switch: a longer text beginning with
            // the same bytes goes on to the later rows.
            if (text != row.match)
                continue;  // only the whole line "MENU" counts
            raise_reply_error(state);
            state.last_failure = "MENU";
            fail(LinkFailureKind::menu, "Menu Display");
            return {ReplyKind::menu, row.match, std::nullopt, {}, {}};
        case Action::glyph: {
            // Both values are taken before decode_glyph_reply, which is handed the same state, so
            // they describe the request as it stood when the line arrived. The index counts from 0
            // and is shown from 1: index 0 is reported as "No.1".
            const bool waiting = state.glyph_transfer_busy != 0 && state.glyph_request.size == row.glyph_size;
            const int asked = state.glyph_request.index;
            switch (decode_glyph_reply(s.image, state, row.glyph_size, text)) {
            case GlyphReplyResult::malformed:
                report_malformed(s, row.match, "glyph reply does not fit its layout", command, text);
                return {ReplyKind::malformed, row.match, row.glyph_size, {}, {}};
            case GlyphReplyResult::not_asked:
                // The read waiting for this size got the glyph of another code: a failed read.
                // A read-all run asks once more and names the registration if that fails too.
                if (waiting) {
                    // Set in a read-all run as well, where the message below is held back. If no
                    // read of this size was waiting, neither happens and the result kind alone
                    // tells the caller.
                    state.last_failure = "Reply Error";
                    if (state.glyph_bulk == 0)
                        fail(LinkFailureKind::glyph_of_another_code,
                             "Reply Error\nglyph of another character code: No." + std::to_string(asked + 1));
                }
                return {ReplyKind::glyph_not_asked, row.match, row.glyph_size, {}, {}};
            case GlyphReplyResult::stored:
                // Leaves the inner switch only, so control reaches the return below it.
                break;
            }
            return {ReplyKind::glyph, row.match, row.glyph_size, {}, {}};
        }
        case Action::decode:
            // A decoder that returns false has changed nothing, so the image keeps its earlier
            // values when the reply is reported as malformed.
            if (!row.decoder(s.image, text)) {
                report_malformed(s, row.match, "reply does not fit its layout", command, text);
                return {ReplyKind::malformed, row.match, std::nullopt, {}, {}};
            }
            return {ReplyKind::setting, row.match, std::nullopt, {}, {}};
        case Action::version:
            if (!row.decoder(s.image, text)) {
                report_malformed(s, row.match, "reply does not fit its layout", command, text);
                return {ReplyKind::malformed, row.match, std::nullopt, {}, {}};
            }
            // On the serial link the version counts as an acknowledgement, even in a run.
            if (link == Link::serial) {
                state.ack_received = 1;
                state.acknowledged_command.assign(command);
            }
            return {ReplyKind::firmware_version, row.match, std::nullopt, {}, {}};
        case Action::acknowledge:
        case Action::negative:
        case Action::error_code:
            break;
        }
    }

    if (matches_reply_word(text, "GN", link)) {
        // A glyph run counts the refusal as an error: register all stops at it.
        if (state.glyph_bulk != 0)
            raise_reply_error(state);
        // last_failure is set in every case, while the message is withheld during a settings run.
        // In such a run reply_error also stays at the 0 that dispatch_line gave it, unless a glyph
        // run is active too.
        state.last_failure = "GN";
        if (state.bulk_busy == 0)
            fail(LinkFailureKind::negative, link == Link::serial ? "Mode Error" : "Socket mode difference");
        return {ReplyKind::negative, "GN", std::nullopt, {}, {}};
    }
    for (const ErrorCode& error : kErrorCodes) {
        if (matches_reply_word(text, error.code, link)) {
            // Unlike "GN", an error code is raised and reported even during a run. "E1" gives
            // "Parity Error" on the serial link and "Socket Parity" on TCP.
            raise_reply_error(state);
            state.last_failure.assign(error.code);
            fail(LinkFailureKind::error_reply,
                 std::string(link == Link::serial ? error.serial_text : error.tcp_text));
            return {ReplyKind::error_code, error.code, std::nullopt, {}, {}};
        }
    }
    // Reached just for a command owed any_line, since the other kinds need a matched entry to get
    // past answers. It raises no error.
    return {ReplyKind::ignored, {}, std::nullopt, {}, {}};
}

}  // namespace

namespace {

// Kinds that mean a read did not deliver its value. A new ReplyKind falls to the default and
// counts as success until it is listed here.
bool read_failed(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::menu:
    case ReplyKind::negative:
    case ReplyKind::error_code:
    case ReplyKind::malformed:
    case ReplyKind::glyph_not_asked:
    case ReplyKind::too_long:
    case ReplyKind::unasked:
        return true;
    default:
        return false;
    }
}

// One line: paired with the oldest owed command, refused when it answers none, else matched.
DispatchResult dispatch_line(Session& s, std::string_view text, Link link)
{
    LinkState& state = s.link;
    // Cleared for each line, so after several lines the flag speaks for the last one.
    state.reply_error = 0;
    state.last_reply.assign(text);
    DispatchResult result;
    // The empty test must come first, because front() on an empty queue is undefined.
    if (state.owed.empty() || !answers(state.owed.front(), matched_entry(text, link), text)) {
        const std::string reason = state.owed.empty() ? std::string("reply that no command asked for")
                                                      : "reply does not answer " + state.owed.front().command;
        report_malformed(s, {}, reason, state.owed.empty() ? std::string_view() : state.owed.front().command,
                         text);
        // The owed command is not popped on this path and goes on waiting for its own reply;
        // result.command stays empty.
        result.kind = ReplyKind::unasked;
        result.line.assign(text);
        if (s.outcomes)
            s.outcomes->dispatched(result);
        return result;
    }
    // Moved into a local before the pop, because match_reply receives a view of owed.command and
    // the text is needed again afterwards.
    const OwedReply owed = std::move(state.owed.front());
    state.owed.pop_front();
    result = match_reply(s, text, link, owed.command);
    result.command = owed.command;
    result.line.assign(text);
    // Counts reads alone: a set command answered by "E3" is reported but does not add to
    // failed_reads.
    if (owed.kind == OwedKind::read && read_failed(result.kind))
        ++state.failed_reads;
    // Must follow match_reply, whose glyph case reads this flag to tell whether a read was
    // waiting.
    state.glyph_transfer_busy = 0;
    if (s.outcomes)
        s.outcomes->dispatched(result);
    return result;
}

DispatchResult drop_overlong(Session& s)
{
    LinkState& link = s.link;
    link.glyph_transfer_busy = 0;
    // The command's text is taken from the front of owed, so the report is made before
    // fail_owed_reply gets the link.
    report_malformed(s, {}, "reply longer than 599 characters",
                     link.owed.empty() ? std::string_view() : link.owed.front().command, {});
    fail_owed_reply(link, "Reply Error");
    DispatchResult result{ReplyKind::too_long, {}, std::nullopt, {}, {}};
    if (s.outcomes)
        s.outcomes->dispatched(result);
    return result;
}

}  // namespace

DispatchResult dispatch_serial_reply(Session& s, std::string_view text)
{
    LinkState& link = s.link;
    DispatchResult result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Keeps the LF in the line, since exact matching on this link needs the CR LF.
        // "GO\r\nVN1\r\n" gives two lines; a last piece without LF is still dispatched as it is.
        std::string_view line = end == std::string_view::npos ? text : text.substr(0, end + 1);
        text.remove_prefix(line.size());
        if (s.trace)
            s.trace->record(link, TraceDirection::received, line);
        link.reply_timeout_ticks = 0;
        // "01GO\r\n" becomes "GO\r\n". The min covers a line shorter than two characters, where
        // removing more than is there would be undefined. The trace above has already recorded the
        // line with its address.
        if (is_rs485(link))
            line.remove_prefix(std::min<std::size_t>(2, line.size()));  // the unit's address
        result = dispatch_line(s, line, Link::serial);
        // Stays 1 while further commands are owed, so one answered line does not end the wait for
        // the others.
        link.expect_reply = link.owed.empty() ? 0 : 1;
    }
    return result;
}

DispatchResult discard_overlong_serial_reply(Session& s)
{
    LinkState& link = s.link;
    link.reply_timeout_ticks = 0;
    if (s.trace)
        s.trace->record(link, TraceDirection::received, "(a reply longer than 599 characters, dropped)");
    const DispatchResult result = drop_overlong(s);
    link.expect_reply = link.owed.empty() ? 0 : 1;
    return result;
}

DispatchResult dispatch_socket_reply(Session& s)
{
    LinkState& link = s.link;
    // A negative length becomes 0 and one beyond the buffer becomes its size, so the scan and the
    // append below stay inside socket_rx.
    const long received = std::clamp<long>(link.socket_rx_len, 0, static_cast<long>(link.socket_rx.size()));
    const auto begin = link.socket_rx.data();
    const auto count = static_cast<std::size_t>(received);
    // The text up to its first zero byte.
    const void* zero = std::memchr(begin, 0, count);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin)
                                    : count;
    // Without a pending part, whatever is left in socket_line is stale and must not be joined to
    // the new bytes.
    if (link.socket_line_pending == 0)
        link.socket_line.clear();
    link.socket_line.append(begin, length);

    DispatchResult result{ReplyKind::incomplete, {}, std::nullopt, {}, {}};
    for (std::size_t end = link.socket_line.find('\n'); end != std::string::npos;
         end = link.socket_line.find('\n')) {
        // The line is copied out and erased from the buffer before it is dispatched, because the
        // dispatcher works on a view that the erase would otherwise invalidate.
        const std::string line = link.socket_line.substr(0, end + 1);
        link.socket_line.erase(0, end + 1);
        result = line.size() > kMaxReplyLine ? drop_overlong(s) : dispatch_line(s, line, Link::tcp);
    }
    if (link.socket_line.size() > kMaxReplyLine) {
        link.socket_line.clear();
        result = drop_overlong(s);
    }
    // Tells the next receive to keep the unfinished text. After "GO\r\nCA0" the result is that of
    // "GO", and "CA0" waits here.
    link.socket_line_pending = link.socket_line.empty() ? 0 : 1;
    return result;
}

}  // namespace tqz
