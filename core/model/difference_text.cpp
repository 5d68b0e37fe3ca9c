/*
 * Prepares a copy of a difference for display and leaves the line's layout to difference_line.
 */
#include "core/model/difference_text.h"

#include "core/model/escaped_text.h"

namespace tqz {

std::string shown_difference_line(const SettingDifference& difference, const TitleToText& title_text)
{
    const auto shown = [&](const std::string& value) {
        // Conversion comes before escaping, which would otherwise turn double-byte titles into
        // \xNN; an empty converter is never called.
        return escape_text(difference.is_title && title_text ? title_text(value) : value);
    };
    SettingDifference escaped = difference;
    escaped.setting = escape_text(difference.setting);
    escaped.program_value = shown(difference.program_value);
    escaped.device_value = shown(difference.device_value);
    return difference_line(escaped);
}

}  // namespace tqz
