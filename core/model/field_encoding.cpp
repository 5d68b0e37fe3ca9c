/*
 * Turns numbers and page titles into the fixed-width text of the device protocol and back.
 * encode_title_command lets pad_title fill the title, title_pair_code turn each byte pair into a
 * device code and append_hex4 write it; decode_title_reply reads the digits with parse_hex_field
 * and goes back through jis_to_sjis. sjis_to_jis, jis_to_sjis and title_pair_code share 0 as the
 * answer for no code, and both title functions test for it. Nothing is kept between calls.
 */
#include "core/model/field_encoding.h"

#include <algorithm>
#include <array>

#include "core/model/config_image.h"

namespace tqz {

void format_2digits(int value, char* dest)
{
    // Without the clamp a value of 123 would give '0' + 12, which is '<' and no digit. No
    // terminating zero is written.
    value = std::clamp(value, 0, 99);
    dest[0] = static_cast<char>('0' + value / 10);
    dest[1] = static_cast<char>('0' + value % 10);
}

void format_3digits(int value, char* dest)
{
    value = std::clamp(value, 0, 999);
    dest[0] = static_cast<char>('0' + value / 100);
    dest[1] = static_cast<char>('0' + (value % 100) / 10);
    dest[2] = static_cast<char>('0' + value % 10);
}

std::string two_digits(int value)
{
    std::string text(2, '0');
    format_2digits(value, text.data());
    return text;
}

std::string three_digits(int value)
{
    std::string text(3, '0');
    format_3digits(value, text.data());
    return text;
}

void append_hex4(std::string& text, std::uint16_t code)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kHex[(code >> shift) & 0xF];
}

int parse_2digits(const char* field)
{
    return (field[0] - '0') * 10 + (field[1] - '0');
}

int parse_3digits(const char* field)
{
    return (field[0] - '0') * 100 + (field[1] - '0') * 10 + (field[2] - '0');
}

std::uint8_t parse_hex_byte(const char* field)
{
    auto nibble = [](char c) { return c > '9' ? c - 'A' + 10 : c - '0'; };
    // A lower-case digit also comes out right: 'a' gives 0x2A, and the extra 0x20 is dropped by
    // the cast in the high half and by the mask in the low half.
    return static_cast<std::uint8_t>((nibble(field[0]) << 4) | (nibble(field[1]) & 0x0F));
}

std::optional<int> parse_decimal_field(std::string_view text, std::size_t pos, std::size_t count)
{
    // pos is compared first because size() - pos would wrap around for a position past the end.
    if (pos > text.size() || text.size() - pos < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::uint8_t> parse_hex_field(std::string_view text, std::size_t pos)
{
    if (pos > text.size() || text.size() - pos < 2)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const int high = nibble(text[pos]);
    const int low = nibble(text[pos + 1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(high << 4 | low);
}

namespace {

bool in_jis_range(unsigned byte)
{
    return byte >= 0x21 && byte <= 0x7E;
}

}  // namespace

std::uint16_t sjis_to_jis(std::uint16_t sjis)
{
    unsigned lead = sjis >> 8;
    unsigned trail = sjis & 0xFF;
    const bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    if (!lead_ok || !trail_ok)
        return 0;
    // Each lead byte covers two JIS rows: trail bytes below 0x9F the odd row, the rest the even.
    unsigned row = ((lead <= 0x9F ? lead - 0x70 : lead - 0xB0) << 1);
    unsigned cell;
    if (trail < 0x9F) {
        row -= 1;
        // Trail byte 0x7F is not used, so the cells after it move down one more: 0x7E gives 0x5F
        // and 0x80 gives 0x60.
        cell = trail - (trail < 0x7F ? 0x1F : 0x20);
    } else {
        cell = trail - 0x7E;
    }
    // Lead bytes 0xF0..0xFC pass the first test but give rows from 0x7F up, which are refused
    // here.
    if (!in_jis_range(row) || !in_jis_range(cell))
        return 0;
    return static_cast<std::uint16_t>(row << 8 | cell);
}

std::uint16_t jis_to_sjis(std::uint16_t jis)
{
    const unsigned row = jis >> 8;
    unsigned cell = jis & 0xFF;
    if (!in_jis_range(row) || !in_jis_range(cell))
        return 0;
    if (row & 1)
        cell += cell < 0x60 ? 0x1F : 0x20;
    else
        cell += 0x7E;
    // Lead bytes jump from 0x9F to 0xE0, because 0xA0..0xDF are no lead bytes: row 0x5E gives 0x9F
    // and row 0x5F gives 0xE0.
    const unsigned lead = ((row + 1) >> 1) + (row < 0x5F ? 0x70 : 0xB0);
    return static_cast<std::uint16_t>(lead << 8 | cell);
}

namespace {

// Both ends are inclusive, and one distance serves a whole run. From 0xFA5C on, a new run starts
// wherever either copy skips trail byte 0x7F or goes on to its next lead byte, since the distance
// changes there.
struct IbmMove {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t subtract;
};

// Shift-JIS rows of the IBM extension and the distance to their NEC-selected twins.
constexpr std::array<IbmMove, 10> kIbmMoves{{
    {0xFA40, 0xFA49, 0x0B51},
    {0xFA55, 0xFA57, 0x0B5B},
    {0xFA5C, 0xFA7E, 0x0D1C},
    {0xFA80, 0xFA9B, 0x0D1D},
    {0xFA9C, 0xFAFC, 0x0D1C},
    {0xFB40, 0xFB5B, 0x0D5F},
    {0xFB5C, 0xFB7E, 0x0D1C},
    {0xFB80, 0xFB9B, 0x0D1D},
    {0xFB9C, 0xFBFC, 0x0D1C},
    {0xFC40, 0xFC4B, 0x0D5F},
}};

}  // namespace

std::uint16_t move_ibm_extension(std::uint16_t sjis)
{
    for (const IbmMove& move : kIbmMoves) {
        if (sjis >= move.first && sjis <= move.last)
            return static_cast<std::uint16_t>(sjis - move.subtract);
    }
    return sjis;
}

bool in_ibm_extension_rows(std::uint16_t sjis)
{
    // 0xFA4A..0xFA54 and 0xFA58..0xFA5B stay out; unmoved, their lead byte 0xFA makes sjis_to_jis
    // return 0, so a title holding one cannot be encoded.
    return (sjis >= 0xFA40 && sjis <= 0xFA49) || (sjis >= 0xFA55 && sjis <= 0xFA57) || sjis >= 0xFA5C;
}

std::optional<std::string> pad_title(const ConfigImage& image, int page)
{
    if (!is_title_line(page))
        return std::nullopt;
    const std::string& title = image.page_title[static_cast<std::size_t>(page)];
    if (title.size() > kTitleWireBytes || title.size() % 2 != 0)
        return std::nullopt;
    std::string padded = title;
    while (padded.size() < kTitleWireBytes)
        padded += "\x81\x40";
    return padded;
}

std::uint16_t title_pair_code(std::uint16_t pair)
{
    if (pair == 0)
        return 0;  // two zero bytes are no character: read back, 0x9345 ends a title
    if (pair <= 0x1339) {
        // A device code read back from the device (user-defined characters among them).
        return static_cast<std::uint16_t>(pair + kDeviceCodeOffset);
    }
    // The move has to come before the conversion: 0xFA5C becomes 0xED40 and then 0x7921, while
    // 0xFA5C itself would give 0. A half-width pair such as 0x4142 has no valid lead byte and
    // gives 0 as well.
    const std::uint16_t code = sjis_to_jis(in_ibm_extension_rows(pair) ? move_ibm_extension(pair) : pair);
    // Rows 0x7D and 0x7E (lead byte 0xEF) would read as device codes.
    return code > kLastTitleJisCode ? 0 : code;
}

std::optional<std::string> encode_title_command(const ConfigImage& image, int page)
{
    const std::optional<std::string> padded = pad_title(image, page);
    if (!padded)
        return std::nullopt;
    std::string command = "CA" + three_digits(page + 1);
    command.reserve(119);
    for (std::size_t i = 0; i < kTitleWireBytes; i += 2) {
        // The casts keep a byte such as 0x81 from being sign-extended where char is signed, which
        // would spoil the combined pair.
        const auto first = static_cast<unsigned char>((*padded)[i]);
        const auto second = static_cast<unsigned char>((*padded)[i + 1]);
        const std::uint16_t code = title_pair_code(static_cast<std::uint16_t>(first << 8 | second));
        if (code == 0)
            return std::nullopt;
        append_hex4(command, code);
    }
    command += "\r\n";
    return command;
}

bool decode_title_reply(ConfigImage& image, std::string_view line)
{
    // "CA" nnn (bytes 2..4), then 28 codes of 4 hex digits (bytes 5..116).
    const std::optional<int> page = parse_decimal_field(line, 2, 3);
    if (!page || *page < 1 || *page > kTitleLines)
        return false;
    std::array<std::uint16_t, 28> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto high = parse_hex_field(line, 5 + 4 * i);
        const auto low = parse_hex_field(line, 7 + 4 * i);
        if (!high || !low)
            return false;
        codes[i] = static_cast<std::uint16_t>(*high << 8 | *low);
    }
    std::size_t count = codes.size();
    // This takes off the padding pad_title adds; spaces between characters stay, and a line of
    // spaces only gives an empty title.
    while (count > 0 && codes[count - 1] == kFullWidthSpaceJis)
        --count;
    std::string title;
    // Leaving this loop early is no failure: the characters before that point are stored and the
    // result is true.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t code = codes[i];
        std::uint16_t bytes;
        if (code > kLastTitleJisCode) {
            // Only 0x9345..0xA67E map onto the pairs the title command sends back unchanged.
            if (code < kDeviceCodeOffset || code > 0xA67E)
                break;
            bytes = static_cast<std::uint16_t>(code - kDeviceCodeOffset);
        } else {
            bytes = jis_to_sjis(code);
        }
        // A converted value 0 ends the title there: 0x9345 stands for no pair at all. Pairs
        // with only one zero byte (0xA445 is 0x11 0x00) are kept, they come back unchanged.
        if (bytes == 0)
            break;
        title += static_cast<char>(bytes >> 8);
        title += static_cast<char>(bytes & 0xFF);
    }
    image.page_title[static_cast<std::size_t>(*page - 1)] = std::move(title);
    return true;
}

bool contains_suffix4(std::string_view name, std::string_view pattern)
{
    if (pattern.size() != 4 || name.size() < 5)
        return false;
    // The size check above keeps size() - 4 at 1 or more, and stopping at 1 keeps the unsigned
    // start from wrapping. The pattern may stand anywhere after the first character: ".dat" is
    // found in "a.dat.bak" but not in ".dat".
    for (std::size_t start = name.size() - 4; start >= 1; --start) {
        if (name.compare(start, 4, pattern) == 0)
            return true;
    }
    return false;
}

}  // namespace tqz
