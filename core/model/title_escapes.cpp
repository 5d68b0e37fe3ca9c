/*
 * Turns title bytes into UTF-8 text with brace escapes, and such text back into bytes. On the way
 * out, a character beyond printable ASCII stands as plain text only when converting it there and
 * back gives the same bytes; otherwise it becomes an escape. On the way back, plain text gathers
 * in runs that are converted whole, with the bytes of each escape appended between them. Both
 * directions share the device code offset and the IBM to NEC mapping, so a change to one escape's
 * form must be made on both sides.
 */
#include "core/model/title_escapes.h"

#include <cstdint>

#include "core/model/cp932_text.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

// The whole string converted, or nullopt when any of it has no form on the other side.
std::optional<std::string> to_utf8(std::string_view sjis)
{
    bool exact = false;
    std::string text = cp932_to_utf8(sjis, &exact);
    return exact ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

std::optional<std::string> to_sjis(std::string_view utf8)
{
    bool exact = false;
    std::string bytes = utf8_to_cp932(utf8, &exact);
    return exact ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

// The UTF-8 text of one code page 932 character when text gives exactly these bytes back;
// private-use characters (the user-defined area) do not count as text.
std::optional<std::string> exact_text(std::string_view bytes)
{
    std::optional<std::string> text = to_utf8(bytes);
    if (!text || text->empty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>((*text)[0]);
    // In UTF-8, 0xEE starts U+E000..U+EFFF, and 0xEF followed by 0x80..0xA3 covers U+F000..U+F8FF.
    if (first == 0xEE ||
        (first == 0xEF && text->size() == 3 && static_cast<unsigned char>((*text)[1]) < 0xA4))
        return std::nullopt;  // U+E000..U+F8FF
    // Two codes can share one Unicode character: 0x8790 reads as U+2252, which converts back to
    // 0x81E0, so the pair is refused here and ends up as {X:8790}.
    const std::optional<std::string> back = to_sjis(*text);
    if (!back || *back != bytes)
        return std::nullopt;
    return text;
}

std::uint16_t code_of(std::string_view pair)
{
    // 0 stands for "not one double-byte character"; callers rely on it falling outside their
    // accepted ranges.
    return pair.size() == 2 ? static_cast<std::uint16_t>(static_cast<unsigned char>(pair[0]) << 8 |
                                                         static_cast<unsigned char>(pair[1]))
                            : 0;
}

// The text of an NEC-selected character whose text gives its IBM twin, which moves back to it.
std::optional<std::string> nec_twin_text(std::string_view pair)
{
    const std::uint16_t code = code_of(pair);
    if (code < 0xED40 || code > 0xEEFC)
        return std::nullopt;
    std::optional<std::string> text = to_utf8(pair);
    if (!text)
        return std::nullopt;
    const std::optional<std::string> ibm = to_sjis(*text);
    // The escape is usable only if the reader's own steps, text to IBM code to NEC code, arrive at
    // this very pair. Equal codes mean the text already converts to the pair itself, so there is
    // no twin.
    if (!ibm || move_ibm_extension(code_of(*ibm)) != code || code_of(*ibm) == code)
        return std::nullopt;
    return text;
}

void append_hex(std::string& out, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        // Without the unsigned cast, bytes from 0x80 up could give a negative index into kDigits.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
}

}  // namespace

std::string escaped_title_text(std::string_view title)
{
    std::string out;
    std::size_t i = 0;
    while (i < title.size()) {
        // Comes before the control byte handling: 0x10 0x20 at an even offset is 0x1020 + 0x9345 =
        // 0xA365, written {G:A365}. At an odd offset, or as the last byte, 0x10 becomes {X:10}.
        const auto b = static_cast<unsigned char>(title[i]);
        // A user-defined character: a pair at an even offset whose first byte is 0x00..0x13.
        if (i % 2 == 0 && b <= 0x13 && i + 1 < title.size()) {
            const auto code = static_cast<std::uint16_t>((b << 8 | static_cast<unsigned char>(title[i + 1])) +
                                                         kDeviceCodeOffset);
            out += "{G:";
            append_hex(out, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
            out += '}';
            i += 2;
            continue;
        }
        if (b == '{') {
            out += "{{";
            ++i;
            continue;
        }
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Taking the pair together keeps a second byte of 0x7B from being read as "{". A lead byte
        // that ends the title is handled alone.
        const std::size_t length = is_cp932_lead_byte(b) && i + 1 < title.size() ? 2 : 1;
        const std::string_view character = title.substr(i, length);
        // Control bytes skip the text form because the reader refuses them unescaped.
        const bool control = b < 0x20 || b == 0x7F;
        if (const std::optional<std::string> text = control ? std::nullopt : exact_text(character)) {
            out += *text;
        } else if (const std::optional<std::string> twin = nec_twin_text(character)) {
            out += "{NEC:" + *twin + "}";
        } else {
            out += "{X:";
            append_hex(out, character);
            out += '}';
        }
        i += length;
    }
    return out;
}

TitleBytes escaped_title_bytes(std::string_view text)
{
    // bytes stays nullopt until the very end, so each early return counts as a refusal.
    TitleBytes result;
    std::string bytes;
    std::string plain;  // UTF-8 text not yet converted
    // Must run before an escape's bytes are appended, or they would land ahead of the text
    // preceding them.
    const auto flush = [&]() {
        if (plain.empty())
            return true;
        const std::optional<std::string> converted = to_sjis(plain);
        if (!converted) {
            result.error = "\"" + plain + "\" holds a character that Shift-JIS cannot hold";
            return false;
        }
        bytes += *converted;
        plain.clear();
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '{') {
            // The cast lets UTF-8 bytes from 0x80 up through; as plain char they could be negative
            // and pass for control characters.
            if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) {
                result.error = "a control character must be written as an escape such as {X:0D}";
                return result;
            }
            plain += text[i++];
            continue;
        }
        // Tested before looking for a closing brace, so "{{X:41}" yields the literal text
        // "{X:41}".
        if (i + 1 < text.size() && text[i + 1] == '{') {
            plain += '{';
            i += 2;
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string_view::npos) {
            result.error =
                "an escape opened with \"{\" is not closed (a \"{\" of the title is written \"{{\")";
            return result;
        }
        const std::string_view escape = text.substr(i + 1, close - i - 1);
        if (!flush())
            return result;
        if (escape.starts_with("NEC:")) {
            const std::optional<std::string> ibm = to_sjis(escape.substr(4));
            const std::uint16_t code = ibm ? code_of(*ibm) : 0;
            const std::uint16_t nec = move_ibm_extension(code);
            // Code 0 covers unconvertible text and anything but one double-byte character; an
            // unchanged code means the mapping has no NEC form for it.
            if (code == 0 || nec == code) {
                result.error = "{" + std::string(escape) + "} names no character with an NEC-selected form";
                return result;
            }
            bytes += static_cast<char>(nec >> 8);
            bytes += static_cast<char>(nec & 0xFF);
        } else if (escape.starts_with("G:") || escape.starts_with("X:")) {
            const std::string_view digits = escape.substr(2);
            std::string decoded;
            bool ok = !digits.empty() && digits.size() % 2 == 0;
            for (std::size_t k = 0; ok && k < digits.size(); k += 2) {
                const std::optional<std::uint8_t> byte = parse_hex_field(digits, k);
                ok = byte.has_value();
                // The 0 put in for a bad digit pair is never used, since ok is then false and the
                // escape is refused.
                decoded += static_cast<char>(byte.value_or(0));
            }
            if (ok && escape[0] == 'G') {
                // Any length but two bytes gives 0, which fails the range check below. {G:A365}
                // gives 0xA365 - 0x9345 = 0x1020, the bytes 0x10 0x20; for a code below the offset
                // the subtraction wraps, but the result is dropped.
                const unsigned code = decoded.size() == 2 ? (static_cast<unsigned char>(decoded[0]) << 8 |
                                                             static_cast<unsigned char>(decoded[1]))
                                                          : 0;
                ok = code >= kDeviceCodeOffset && code <= kDeviceCodeOffset + 0x13FF;
                const unsigned pair = code - kDeviceCodeOffset;
                decoded = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
            }
            if (!ok) {
                result.error = "{" + std::string(escape) + "} is no escape: {G:} takes a device code " +
                               "9345..A744, {X:} pairs of hexadecimal digits";
                return result;
            }
            bytes += decoded;
        } else {
            result.error = "{" + std::string(escape) +
                           "} is no escape (a \"{\" of the title is written \"{{\")";
            return result;
        }
        i = close + 1;
    }
    // Converts the text after the last escape, or the whole title when it has none.
    if (!flush())
        return result;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace tqz
