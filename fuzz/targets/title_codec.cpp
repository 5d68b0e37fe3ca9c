// The title codec: a title's Shift-JIS bytes to the "CA" command and a "CA" reply back.
//
// Input: one byte choosing the direction, one the line, then the title bytes (encoding) or
// the reply (decoding).
//
// Encoding: a title the encoder takes gives a command of the fixed layout; decoded, it gives
// a title that encodes to the very same command (the round trip of every code the encoder
// accepts), which is the original title up to trailing full-width spaces and the IBM
// extension's twin codes. Decoding: whatever the decoder stores, the encoder takes, and the
// round trip from there is exact.
#include <algorithm>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "core/model/field_encoding.h"

namespace {

bool is_upper_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

std::string without_trailing_spaces(std::string title)
{
    while (title.size() >= 2 && title.compare(title.size() - 2, 2, "\x81\x40") == 0)
        title.resize(title.size() - 2);
    return title;
}

void check_command_layout(const std::string& command, int line)
{
    using namespace tqz;
    TQZ_FUZZ_CHECK(command.size() == 119);
    TQZ_FUZZ_CHECK(command.compare(0, 5, "CA" + three_digits(line + 1)) == 0);
    TQZ_FUZZ_CHECK(std::all_of(command.begin() + 5, command.end() - 2, is_upper_hex));
    TQZ_FUZZ_CHECK(command.compare(117, 2, "\r\n") == 0);
}

}  // namespace

TQZ_FUZZ_TARGET(title_codec)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    const bool decode_first = (in.byte() & 1) != 0;
    const int line = in.byte();  // 0..255
    ConfigImage& image = spare_image(0);
    image.page_title = pristine().page_title;
    const std::string bytes(in.rest());

    if (decode_first) {
        const std::string reply = bytes.size() >= 5 ? bytes : "CA001" + bytes;
        const auto titles = image.page_title;
        if (!decode_title_reply(image, reply)) {
            TQZ_FUZZ_CHECK(image.page_title == titles);
            return;
        }
        const int page = parse_3digits(reply.c_str() + 2) - 1;
        const std::string title = image.page_title[static_cast<std::size_t>(page)];
        TQZ_FUZZ_CHECK(title.size() <= kTitleWireBytes && title.size() % 2 == 0);
        const std::optional<std::string> command = encode_title_command(image, page);
        TQZ_FUZZ_CHECK(command.has_value());
        check_command_layout(*command, page);
        image.page_title[static_cast<std::size_t>(page)] = "x";
        TQZ_FUZZ_CHECK(decode_title_reply(image, *command));
        // The same title, but for full-width spaces before a code that ended it early: the
        // wire form pads with them, and trailing ones are dropped.
        TQZ_FUZZ_CHECK(without_trailing_spaces(image.page_title[static_cast<std::size_t>(page)]) ==
                       without_trailing_spaces(title));
        TQZ_FUZZ_CHECK(encode_title_command(image, page) == command);
        return;
    }

    image.page_title[static_cast<std::size_t>(line)] = bytes;
    const std::optional<std::string> command = encode_title_command(image, line);
    if (!command)
        return;
    check_command_layout(*command, line);
    TQZ_FUZZ_CHECK(bytes.size() <= kTitleWireBytes && bytes.size() % 2 == 0);
    TQZ_FUZZ_CHECK(decode_title_reply(image, *command));
    const std::string& decoded = image.page_title[static_cast<std::size_t>(line)];
    TQZ_FUZZ_CHECK(encode_title_command(image, line) == command);
    // Pair by pair the decoded title is the original, a moved IBM extension code excepted;
    // what the original has beyond it is full-width spaces.
    TQZ_FUZZ_CHECK(decoded.size() <= bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                      static_cast<unsigned char>(bytes[i + 1]));
        if (i >= decoded.size()) {
            TQZ_FUZZ_CHECK(value == 0x8140);
            continue;
        }
        const auto back = static_cast<std::uint16_t>(static_cast<unsigned char>(decoded[i]) << 8 |
                                                     static_cast<unsigned char>(decoded[i + 1]));
        TQZ_FUZZ_CHECK(back == value || (in_ibm_extension_rows(value) && back == move_ibm_extension(value)));
    }
}
