// The property of every text that shows device bytes (a trace record, a difference): it is
// one line, and nothing in it reaches a terminal or a viewer as a control.
#pragma once

#include <cstddef>
#include <string_view>

#include "fuzz_support.h"

namespace tqz::fuzz {

// No byte below 0x20 but the `tabs` field separators, no DEL, no C1 control (U+0080..U+009F
// in UTF-8) and no line or paragraph separator (U+2028, U+2029).
inline void check_one_shown_line(std::string_view line, std::size_t min_tabs, std::size_t max_tabs)
{
    std::size_t tabs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
            ++tabs;
            continue;
        }
        TQZ_FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        if (c == 0xC2 && i + 1 < line.size()) {
            const auto next = static_cast<unsigned char>(line[i + 1]);
            TQZ_FUZZ_CHECK(next < 0x80 || next > 0x9F);
        }
        TQZ_FUZZ_CHECK(line.substr(i, 3) != "\xE2\x80\xA8" && line.substr(i, 3) != "\xE2\x80\xA9");
    }
    TQZ_FUZZ_CHECK(tabs >= min_tabs && tabs <= max_tabs);
}

}  // namespace tqz::fuzz
