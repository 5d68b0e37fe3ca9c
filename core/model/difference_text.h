// A difference of two images as one line for a listing or a log: the titles converted to
// text by the caller's converter, every value escaped where it is not printable, so that a
// title from a device (which may hold control bytes) cannot add lines or reach a terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/model/settings_compare.h"

namespace tqz {

// Shift-JIS title bytes to UTF-8 text.
using TitleToText = std::function<std::string(std::string_view sjis)>;

// difference_line of `difference` with its values shown: titles through `title_text` (the
// bytes as they are without one), then every value through escape_text.
std::string shown_difference_line(const SettingDifference& difference, const TitleToText& title_text);

}  // namespace tqz
