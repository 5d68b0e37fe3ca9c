/*
 * Turns link traffic and link events into single text lines and keeps the newest ones in memory. A
 * frame goes from record() through format(), which joins the time, direction, link name, escaped
 * bytes and, for a title, its decoded text; keep() then stores the line and passes it to the
 * listener. Events skip format() but end in keep() too, so the bound and the listener apply to
 * both. The link name is worked out from the state passed with each call, so a line shows the link
 * as it was then.
 */
#include "core/link/link_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/link/commands.h"
#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "core/model/escaped_text.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

constexpr std::size_t kTitleCommandLength = 5 + 112;  // "CA" nnn + 28 codes, without CR LF

std::int64_t system_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string trace_timestamp(std::int64_t unix_ms)
{
    // The local time of the second is worked out once per second: converting it means
    // consulting the time zone, which costs more than the rest of a trace line.
    static std::int64_t cached_second = -1;
    // Static, so all traces in the process share the one cached second.
    static std::string cached_text;
    // Rounds down for times before 1970 too, so the milliseconds stay within 0..999: -1001 gives
    // second -2 and 999 ms, where plain division would give -1 and a negative rest.
    const std::int64_t second = unix_ms >= 0 ? unix_ms / 1000 : (unix_ms - 999) / 1000;
    if (second != cached_second) {
        const auto seconds = static_cast<std::time_t>(second);
        std::tm local{};
        // localtime returns null for a time it cannot convert; the zeroed fields are printed then.
        if (const std::tm* converted = std::localtime(&seconds))
            local = *converted;
        char text[96];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        cached_text = text;
        cached_second = second;
    }
    const int millis = static_cast<int>(unix_ms - second * 1000);
    std::string stamp = cached_text;
    stamp += '.';
    stamp += static_cast<char>('0' + millis / 100);
    stamp += static_cast<char>('0' + millis / 10 % 10);
    stamp += static_cast<char>('0' + millis % 10);
    return stamp;
}

// At least one line is kept: with a capacity of 0 the loop in keep() would go on popping an empty
// deque.
LinkTrace::LinkTrace(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

// Defined here because destroying scratch_ needs the complete ConfigImage, which the header only
// declares.
LinkTrace::~LinkTrace() = default;

std::string LinkTrace::link_name(const LinkState& link) const
{
    if (is_serial(link)) {
        // A source that is set wins over the fixed name, even when its answer is empty.
        std::string name = serial_source_ ? serial_source_() : serial_name_;
        if (name.empty())
            name = "serial COM" + std::to_string(link.com_port + 1);
        if (!is_rs485(link))
            return name;
        return name + " RS-485 " + (targets_broadcast(link) ? "FF" : two_digits(link.target_address));
    }
    if (is_server(link)) {
        const int slot = link.select_number;
        std::string name = "tcp slot " + std::to_string(slot);
        // Slot 0 is reserved and -1 means none, so these show the bare number and the client table
        // is not indexed out of range.
        if (slot > 0 && slot < kClientSlots)
            name += " " + client_peer_text(link.clients[static_cast<std::size_t>(slot)]);
        return name;
    }
    if (!tcp_peer_.empty())
        return "tcp " + tcp_peer_;
    const int host = link.select_number;
    // The selection can be -1 or lie past the hosts in use; the last test keeps the index inside
    // the array whatever list_count says.
    if (host < 0 || host >= link.list_count || host >= kMaxHosts)
        return "tcp";
    const Ipv4& address = link.host_list[static_cast<std::size_t>(host)];
    return "tcp " + dotted_address(address);
}

// Returns an empty text for whatever is not a complete title line. The cheap length and prefix
// tests come first, so ordinary frames are not decoded.
std::string LinkTrace::title_of(std::string_view command)
{
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.remove_suffix(1);
    if (command.size() != kTitleCommandLength || command.substr(0, 2) != "CA")
        return {};
    // Created at the first title and reused afterwards, so a trace without titles does not pay for
    // a whole image.
    if (!scratch_)
        scratch_ = std::make_unique<ConfigImage>();
    if (!decode_title_reply(*scratch_, command))
        return {};
    // The number is dereferenced unchecked because the decoder has already accepted the command.
    // It counts from 1: "CA005" is index 4.
    const auto line = static_cast<std::size_t>(*parse_decimal_field(command, 2, 3) - 1);
    const std::string& sjis = scratch_->page_title[line];
    // A title may hold codes that decode to control bytes: as text, only its printable
    // characters stay, so that it cannot end the line or reach a terminal as a control.
    return "「" + (title_text_ ? escape_text(title_text_(sjis)) : escape_bytes(sjis)) + "」";
}

std::string LinkTrace::format(std::int64_t unix_ms, const LinkState& link, TraceDirection direction,
                              std::string_view bytes)
{
    std::string line = trace_timestamp(unix_ms);
    line += direction == TraceDirection::sent ? "\t>\t" : "\t<\t";
    line += link_name(link);
    line += '\t';
    line += escape_bytes(bytes);
    std::string_view command = bytes;
    // On RS-485 two address characters precede the command: "05CA001..." is examined as
    // "CA001...". The minimum matters for frames shorter than that, since removing more than a
    // view holds is undefined. The bytes field above still shows the address.
    if (uses_slave_address(link))
        command.remove_prefix(std::min<std::size_t>(2, command.size()));
    if (const std::string title = title_of(command); !title.empty()) {
        line += '\t';
        line += title;
    }
    return line;
}

void LinkTrace::record(const LinkState& link, TraceDirection direction, std::string_view bytes)
{
    keep(format(now_ms_ ? now_ms_() : system_now_ms(), link, direction, bytes));
}

void LinkTrace::record_event(std::string_view where, std::string_view text)
{
    std::string line = trace_timestamp(now_ms_ ? now_ms_() : system_now_ms());
    line += "\t!\t";
    line += escape_text(where);
    line += '\t';
    line += escape_text(text);
    keep(std::move(line));
}

void LinkTrace::keep(std::string line)
{
    // Makes room before adding, so the deque does not exceed its capacity even for a moment.
    while (lines_.size() >= capacity_)
        lines_.pop_front();
    lines_.push_back(std::move(line));
    // The listener gets a reference to the stored line, valid only until that line is dropped or
    // cleared; it must copy what it wants to keep.
    if (on_line_)
        on_line_(lines_.back());
}

std::string LinkTrace::text() const
{
    std::string all;
    for (const std::string& line : lines_) {
        all += line;
        all += '\n';
    }
    return all;
}

}  // namespace tqz
