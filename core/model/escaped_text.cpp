/*
 * Turns untrusted bytes into one printable line, through one helper that writes a single byte
 * either plainly or as an escape. The byte form sends its whole input through that helper. The
 * text form first tries to decode a UTF-8 sequence, copies it whole if it may be shown, and hands
 * everything else to the helper.
 */
#include "core/model/escaped_text.h"

#include <cstddef>
#include <cstdint>

namespace tqz {

namespace {

void append_escaped(std::string& text, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (c) {
    case '\r':
        text += "\\r";
        break;
    case '\n':
        text += "\\n";
        break;
    case '\t':
        text += "\\t";
        break;
    case '\\':
        text += "\\\\";
        break;
    default:
        if (c >= 0x20 && c <= 0x7E) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            // High digit first: 0x1B becomes \x1B.
            text += kHex[c >> 4];
            text += kHex[c & 0xF];
        }
    }
}

// The length of the well-formed UTF-8 sequence at the start of `rest` (no overlong forms,
// no surrogates, nothing above U+10FFFF) and its code point; 0 when there is none.
std::size_t utf8_sequence(std::string_view rest, std::uint32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 only codes past U+10FFFF, so
    // neither range is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed; this test also keeps the loop
    // below inside the view.
    if (rest.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0
    // 80 to the surrogate D800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool is_shown_as_is(std::uint32_t code)
{
    return !(code >= 0x80 && code <= 0x9F) && code != 0x2028 && code != 0x2029;
}

}  // namespace

std::string escape_bytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + 8);
    for (const char c : bytes)
        append_escaped(text, static_cast<unsigned char>(c));
    return text;
}

std::string escape_text(std::string_view utf8)
{
    std::string text;
    text.reserve(utf8.size() + 8);
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8.front());
        std::uint32_t code = 0;
        // ASCII takes length 0 on purpose, so that the helper below decides between keeping and
        // escaping it.
        const std::size_t length = lead < 0x80 ? 0 : utf8_sequence(utf8, code);
        if (length != 0 && is_shown_as_is(code)) {
            text.append(utf8.substr(0, length));
            utf8.remove_prefix(length);
            continue;
        }
        // A valid but hidden character is escaped whole: U+2028 gives \xE2\x80\xA8. After a
        // malformed byte only that byte is consumed, so E3 41 gives \xE3A and the letter survives.
        const std::size_t escaped = length != 0 ? length : 1;
        for (std::size_t i = 0; i < escaped; ++i)
            append_escaped(text, static_cast<unsigned char>(utf8[i]));
        utf8.remove_prefix(escaped);
    }
    return text;
}

}  // namespace tqz
