// Text at the widget boundary: the device, the settings files and the titles use Shift-JIS as
// Windows code page 932 defines it, converted by the core (core/model/cp932_text.h); Qt's own
// converters map differently (U+00AC, for one, comes out differently).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

// Bytes that are no valid code page 932 text become U+FFFD, one per byte.
QString from_cp932(std::string_view bytes);

// Characters that code page 932 cannot hold become '?' and clear *ok (when given).
std::string to_cp932(const QString& text, bool* ok = nullptr);

// Byte length of `text` in code page 932.
std::size_t cp932_length(const QString& text);

// The longest leading part of `text` whose code page 932 form has at most `max_bytes` bytes;
// a double-byte character is never cut in half.
QString truncate_to_cp932_bytes(const QString& text, std::size_t max_bytes);
