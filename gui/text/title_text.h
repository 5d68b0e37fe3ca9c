// A title as the widgets show and take it. A title is code page 932 text, except that a title
// read back from the device may hold user-defined characters the device put into it: a pair
// of bytes whose first byte is 0x00..0x13, standing for a device code (pair + 0x9345). Such a
// pair is no code page 932 text; it is shown as one private-use character, U+F0000 + the
// pair's value (outside code page 932's own user-defined range U+E000..U+E757), which maps
// back to the same two bytes. So an untouched glyph survives any edit of the text around it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

// The private-use character of a device pair: U+F0000 + (first byte × 256 + second byte).
inline constexpr char32_t kDevicePairBase = 0xF0000;
inline constexpr char32_t kDevicePairLast = kDevicePairBase + 0x13FF;

// The title's bytes as text: device pairs as their private-use characters, the rest through
// code page 932 (bytes that are no text become U+FFFD, one per byte).
QString title_to_text(std::string_view title);

// The text as title bytes; nullopt when a character has no code page 932 form (U+FFFD, emoji,
// accented Latin letters, ...) or is a control character.
std::optional<std::string> title_from_text(const QString& text);

// The title bytes of `text`, counting each character that has no form as 2 bytes (the widest
// a character can take), so that a limit check never lets such text through.
std::size_t title_text_bytes(const QString& text);
