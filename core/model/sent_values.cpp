#include "core/model/sent_values.h"

#include <algorithm>
#include <array>

#include "core/model/config_image.h"

namespace tqz {

namespace {

enum class Sent {
    clamped,      // the nearest of lowest..highest
    zero_or_not,  // a letter for 0, the other for every other value (taken as 1)
    listed,       // lowest..highest as they are, every other value as `otherwise`
};

struct SentRange {
    std::string_view field;
    Sent sent;
    std::int32_t lowest;
    std::int32_t highest;
    std::int32_t otherwise = 0;
};

// From the command builders (link/commands.cpp): two_digits and three_digits clamp, the
// letter commands test for 0 (or for the one value that has the other letter).
constexpr std::array kSentRanges{
    SentRange{"title_position", Sent::zero_or_not, 0, 1},
    SentRange{"offset_top", Sent::clamped, 0, 999},
    SentRange{"offset_bottom", Sent::clamped, 0, 999},
    SentRange{"auto_switch_time", Sent::clamped, 0, 99},
    SentRange{"date_display", Sent::zero_or_not, 0, 1},
    SentRange{"date_range", Sent::clamped, 0, 7},
    SentRange{"date_size", Sent::zero_or_not, 0, 1},
    SentRange{"schedule_hour", Sent::clamped, 0, 99},
    SentRange{"schedule_minute", Sent::clamped, 0, 99},
    // No page at all (nor PAS) goes out as "000", the entry that is off.
    SentRange{"schedule_page", Sent::listed, 0, kScheduleOff, kScheduleOff},
    SentRange{"alarm_mode", Sent::zero_or_not, 0, 1},
    SentRange{"alarm_polarity", Sent::zero_or_not, 0, 1},
    SentRange{"alarm_return", Sent::zero_or_not, 0, 1},
    SentRange{"alarm_display", Sent::zero_or_not, 0, 1},
    SentRange{"remote_mode", Sent::listed, 0, 2},
    SentRange{"connector_input", Sent::zero_or_not, 0, 1},
    SentRange{"page_mode", Sent::listed, 0, 1},
    SentRange{"font_size_top", Sent::listed, 0, 2},
    SentRange{"font_size_bottom", Sent::listed, 0, 2},
    SentRange{"video_loss_background", Sent::zero_or_not, 0, 1},
    SentRange{"eth_subnet_class", Sent::clamped, 0, 2},
    SentRange{"eth_connection_try", Sent::zero_or_not, 0, 1},
    SentRange{"eth_keep_alive", Sent::zero_or_not, 0, 1},
    SentRange{"eth_time_register", Sent::clamped, 0, 5},
};

}  // namespace

std::int32_t value_as_sent(std::string_view field, std::int32_t value)
{
    const auto range = std::find_if(kSentRanges.begin(), kSentRanges.end(),
                                    [&](const SentRange& r) { return r.field == field; });
    if (range == kSentRanges.end())
        return value;
    switch (range->sent) {
    case Sent::clamped:
        return std::clamp(value, range->lowest, range->highest);
    case Sent::zero_or_not:
        return value == 0 ? 0 : 1;
    case Sent::listed:
        break;
    }
    return value >= range->lowest && value <= range->highest ? value : range->otherwise;
}

}  // namespace tqz
