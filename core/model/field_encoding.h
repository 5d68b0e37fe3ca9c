// Fixed-width decimal and hexadecimal fields of the device protocol, the Shift-JIS / JIS X 0208
// arithmetic, and the conversion of a page title to and from its wire form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tqz {

struct ConfigImage;

// Decimal fields. The formatters write exactly 2 or 3 ASCII digits at `dest`; a value outside
// the field's range is clamped into it, so a command never carries anything but digits.
void format_2digits(int value, char* dest);
void format_3digits(int value, char* dest);
std::string two_digits(int value);
std::string three_digits(int value);
// A 16-bit code as four upper-case hexadecimal digits, appended to `text`.
void append_hex4(std::string& text, std::uint16_t code);

// Unchecked parsers for well-formed fields: (c0 - '0') * 10 + (c1 - '0') and so on.
int parse_2digits(const char* field);
int parse_3digits(const char* field);
// High nibble from c0, low from c1; a character above '9' counts as c - 'A' + 10.
std::uint8_t parse_hex_byte(const char* field);

// Checked parsers for text from outside: nullopt unless `count` decimal digits (or two
// hexadecimal digits, either case) stand at `pos`.
std::optional<int> parse_decimal_field(std::string_view text, std::size_t pos, std::size_t count);
std::optional<std::uint8_t> parse_hex_field(std::string_view text, std::size_t pos);

// One character at a time, lead byte in the high half. 0 when there is no code.
std::uint16_t sjis_to_jis(std::uint16_t sjis);
std::uint16_t jis_to_sjis(std::uint16_t jis);

// Code page 932 holds the IBM extensions twice; only the NEC-selected copy at 0xED40..0xEEFC
// has JIS codes. Moves a code of the first copy to its twin, leaves every other code alone.
std::uint16_t move_ibm_extension(std::uint16_t sjis);
// The rows in which a title or sample character is moved before conversion.
bool in_ibm_extension_rows(std::uint16_t sjis);

// Distance between a device code above 0x7C7E (user-defined characters) and the two bytes
// that stand for it in a title.
inline constexpr std::uint16_t kDeviceCodeOffset = 0x9345;
// The last JIS code a title carries as a character (row 0x7C, the end of the NEC-selected IBM
// extensions); codes above it are device codes. Shift-JIS lead byte 0xEF converts to rows
// 0x7D and 0x7E, which hold no character and which the device refuses.
inline constexpr std::uint16_t kLastTitleJisCode = 0x7C7E;
inline constexpr std::uint16_t kFullWidthSpaceJis = 0x2121;

// The device code of one two-byte title character (`pair`: first byte in the high half): the
// JIS X 0208 code of a character of JIS levels 1 and 2, the NEC rows and the NEC-selected IBM
// extensions, or the device code a pair read back from the device stands for; 0 when the
// device has no code for it.
std::uint16_t title_pair_code(std::uint16_t pair);

// The title of one line filled up with full-width spaces to exactly 56 bytes; nullopt when it
// is longer than 56 bytes or has an odd number of bytes, or `page` is no title line.
std::optional<std::string> pad_title(const ConfigImage& image, int page);

// "CA" + line (3 digits) + 28 codes as 112 hex digits + CR LF, 119 characters; nullopt when
// the title cannot be padded or a character has no device code (outside JIS levels 1 and 2,
// the NEC rows and the NEC-selected IBM extensions, or above kLastTitleJisCode).
std::optional<std::string> encode_title_command(const ConfigImage& image, int page);

// Stores the title carried by a "CA" reply (CA + page + 112 hex digits). False, and nothing
// stored, when the line is too short, the page is not 001..256 or a digit is not hexadecimal.
bool decode_title_reply(ConfigImage& image, std::string_view line);

// True when `pattern` (4 characters) occurs in `name` at a start position from 1 to
// length - 4; case-sensitive, and a match at position 0 is not seen.
bool contains_suffix4(std::string_view name, std::string_view pattern);

}  // namespace tqz
