// The communication trace's records: whatever a device sends, and whatever its titles decode
// to, a record is one line of four or five fields with nothing raw that is not printable.
//
// Input: one byte choosing the link (bits 0..1: RS-232C, RS-485, TCP/IP client, a server
// slot), the direction (bit 2), the title conversion (bits 3..4: none, the bytes as they
// are, a conversion that adds controls of its own) and whether the rest is the codes of a
// title reply (bit 5: "CA" + a line from the next byte + the rest as hexadecimal codes);
// otherwise the rest is the frame or reply itself. The same bytes are also recorded as an
// event of the link (where and text).
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "core/link/link_trace.h"
#include "core/model/field_encoding.h"
#include "text_checks.h"

TQZ_FUZZ_TARGET(trace_format)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    static constexpr char kHex[] = "0123456789ABCDEF";
    Input in(input);
    const std::uint8_t choice = in.byte();
    LinkState link;
    switch (choice & 3) {
    case 0:
        break;
    case 1:
        link.rs_control = 1;
        link.target_address = 7;
        break;
    case 2:
        link.interface_kind = 1;
        break;
    default:
        link.interface_kind = 1;
        link.client_server = 1;
        link.select_number = 3;
        link.clients[3] = {true, "192.168.1.3", 50000};
    }
    const auto direction = (choice & 4) != 0 ? TraceDirection::received : TraceDirection::sent;
    std::string bytes;
    if ((choice & 0x20) != 0) {
        if (uses_slave_address(link))
            bytes = "07";
        const int line = in.byte() % kTitleLines + 1;
        std::string codes;
        for (const char c : in.rest().substr(0, kTitleWireBytes)) {
            codes += kHex[static_cast<unsigned char>(c) >> 4];
            codes += kHex[static_cast<unsigned char>(c) & 0xF];
        }
        if (codes.size() % 4 != 0)
            codes += "21";
        while (codes.size() < 4 * 28)
            codes += "2121";
        bytes += "CA" + three_digits(line) + codes;
        bytes += "\r\n";
    } else {
        bytes = std::string(in.rest());
    }

    LinkTrace trace(2);
    trace.set_clock([] { return std::int64_t{1'700'000'000'000}; });
    switch ((choice >> 3) & 3) {
    case 1:
        trace.set_title_text([](std::string_view sjis) { return std::string(sjis); });
        break;
    case 2:
        trace.set_title_text(
            [](std::string_view sjis) { return "\x1B[2J\xC2\x9B\n" + std::string(sjis) + "\xE2\x80\xA8"; });
        break;
    default:
        break;
    }
    std::size_t seen = 0;
    trace.set_on_line([&](const std::string& line) {
        ++seen;
        check_one_shown_line(line, 3, 4);
    });
    trace.record(link, direction, bytes);
    trace.record_event(bytes.substr(0, 16), bytes);  // a peer's name and text, as bytes came
    TQZ_FUZZ_CHECK(seen == 2 && trace.lines().size() == 2);
    const std::string text = trace.text();
    std::size_t line_ends = 0;
    for (const char c : text)
        line_ends += c == '\n' ? 1 : 0;
    TQZ_FUZZ_CHECK(line_ends == 2 && text.back() == '\n');
}
