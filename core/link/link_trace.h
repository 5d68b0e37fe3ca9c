// The communication trace: every frame sent and every reply received, one line each, with a
// millisecond timestamp, the direction and the link, kept in memory up to a bound (the oldest
// lines go first). The program shows it in its trace window; the command-line tool writes the
// same lines to a file.
//
// A line, its fields separated by one tab:
//     2026-12-18 20:10:01.123  >  serial /dev/ttyUSB0 RS-485 05  05RCA001\r\n
//     TIME                     DIR LINK                          BYTES [TITLE]
// DIR is ">" for a frame sent and "<" for bytes received (one receive over TCP/IP, one line
// over the serial link), "!" for an event of the link that carries no bytes (a peer the
// server role refused), its text in place of BYTES. BYTES are escaped (escape_bytes: \r, \n, \t and \\ as such, every
// other byte below 0x20 or above 0x7E as \xNN). A title command or reply ("CA" + line + 112
// hexadecimal digits) is followed by its title as text in 「」, escaped the same way where
// it is not printable (escape_text), so every record is one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tqz {

struct ConfigImage;
struct LinkState;

inline constexpr std::size_t kTraceLines = 10000;

enum class TraceDirection { sent, received };

// Milliseconds since the epoch as local "YYYY-MM-DD HH:MM:SS.mmm".
std::string trace_timestamp(std::int64_t unix_ms);

class LinkTrace {
public:
    // Shift-JIS title bytes to the text the trace shows (the program and the tool convert to
    // UTF-8); without one, the title's bytes are shown escaped.
    using TitleText = std::function<std::string(std::string_view sjis)>;

    explicit LinkTrace(std::size_t capacity = kTraceLines);
    ~LinkTrace();
    LinkTrace(const LinkTrace&) = delete;
    LinkTrace& operator=(const LinkTrace&) = delete;

    void set_title_text(TitleText title_text) { title_text_ = std::move(title_text); }
    // What the link is called in the trace: the serial device and the TCP/IP peer of the
    // client role. Without them: "serial COMn" by com_port and the selected host's address.
    // The server role names its slot and the device's address from the link state.
    void set_serial_name(std::string name) { serial_name_ = std::move(name); }
    // The same, asked at every line (the program's serial device can change while it runs);
    // an empty answer stands for "serial COMn".
    void set_serial_name_source(std::function<std::string()> source) { serial_source_ = std::move(source); }
    void set_tcp_peer(std::string peer) { tcp_peer_ = std::move(peer); }
    // Called with each new line (the trace window appends it; the tool writes it).
    void set_on_line(std::function<void(const std::string&)> on_line) { on_line_ = std::move(on_line); }
    // The clock, for tests; the system clock by default.
    void set_clock(std::function<std::int64_t()> now_ms) { now_ms_ = std::move(now_ms); }

    // One frame or reply on the link the state describes.
    void record(const LinkState& link, TraceDirection direction, std::string_view bytes);

    // An event of the link that is no frame, under the name `where` ("tcp server"): both
    // texts escaped, so that a peer's name cannot break the line.
    void record_event(std::string_view where, std::string_view text);

    // The line record() makes, without keeping it.
    std::string format(std::int64_t unix_ms, const LinkState& link, TraceDirection direction,
                       std::string_view bytes);

    const std::deque<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    std::size_t capacity() const { return capacity_; }

    // Every line, each ending in LF, as a text file holds them.
    std::string text() const;

private:
    void keep(std::string line);
    std::string link_name(const LinkState& link) const;
    std::string title_of(std::string_view command);

    std::size_t capacity_;
    std::deque<std::string> lines_;
    TitleText title_text_;
    std::string serial_name_;
    std::function<std::string()> serial_source_;
    std::string tcp_peer_;
    std::function<void(const std::string&)> on_line_;
    std::function<std::int64_t()> now_ms_;
    std::unique_ptr<ConfigImage> scratch_;  // decodes the titles
};

}  // namespace tqz
