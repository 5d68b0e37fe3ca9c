#include "core/link/reply_decoders.h"

#include <array>
#include <optional>

#include "core/model/field_encoding.h"
#include "core/model/page_values.h"

namespace tqz {

namespace {

// Positions below are 0-based byte offsets into the line.

bool is_letter(std::string_view line, std::size_t pos, char letter, bool& matches)
{
    if (line.size() <= pos)
        return false;
    matches = line[pos] == letter;
    return true;
}

// A flag field: `value_if_letter` when the byte is `letter`, the other setting otherwise.
bool decode_flag(std::string_view line, std::size_t pos, char letter, int value_if_letter,
                 std::int32_t& field)
{
    bool matches = false;
    if (!is_letter(line, pos, letter, matches))
        return false;
    field = matches ? value_if_letter : 1 - value_if_letter;
    return true;
}

std::optional<int> page_number(std::string_view line, std::size_t pos)
{
    const std::optional<int> page = parse_decimal_field(line, pos, 3);
    if (!page || *page < 1 || *page > kTitleLines)
        return std::nullopt;
    return page;
}

// bytes 3..26: eight page numbers of three digits, pages 1..256.
bool decode_connector_pages(ConfigImage& image, std::string_view line)
{
    std::array<std::int32_t, kConnectorInputs> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::optional<int> page = page_number(line, 3 + 3 * i);
        if (!page)
            return false;
        pages[i] = *page - 1;
    }
    image.connector_page = pages;
    return true;
}

// 256 single digits from `pos`.
bool decode_digit_array(std::string_view line, std::size_t pos, std::array<std::int32_t, kTitleLines>& field)
{
    std::array<std::int32_t, kTitleLines> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<int> digit = parse_decimal_field(line, pos + i, 1);
        if (!digit)
            return false;
        values[i] = *digit;
    }
    field = values;
    return true;
}

// 256 letters from `pos`: `value_if_letter` for `letter`, the other setting otherwise.
bool decode_letter_array(std::string_view line, std::size_t pos, char letter, int value_if_letter,
                         std::array<std::int32_t, kTitleLines>& field)
{
    if (line.size() < pos + kTitleLines)
        return false;
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = line[pos + i] == letter ? value_if_letter : 1 - value_if_letter;
    return true;
}

// bytes 4: S small, M medium, anything else large.
bool decode_font_size(std::string_view line, std::int32_t& field)
{
    if (line.size() <= 4)
        return false;
    field = line[4] == 'S' ? 0 : line[4] == 'M' ? 1 : 2;
    return true;
}

bool decode_three_digits(std::string_view line, std::size_t pos, std::int32_t& field)
{
    const std::optional<int> value = parse_decimal_field(line, pos, 3);
    if (!value)
        return false;
    field = *value;
    return true;
}

// A digit '1'..('0' + count) stored as 0..count-1.
bool decode_choice_digit(std::string_view line, std::size_t pos, int count, std::int32_t& field)
{
    const std::optional<int> digit = parse_decimal_field(line, pos, 1);
    if (!digit || *digit < 1 || *digit > count)
        return false;
    field = *digit - 1;
    return true;
}

// bytes 3..17: "ddd.ddd.ddd.ddd".
bool decode_address(std::string_view line, Ipv4& field)
{
    Ipv4 address{};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::optional<int> byte = parse_decimal_field(line, 3 + 4 * k, 3);
        if (!byte || *byte > 255)
            return false;
        address[k] = static_cast<std::uint8_t>(*byte);
    }
    field = address;
    return true;
}

bool copy_text(std::string_view line, std::size_t pos, std::size_t count, std::string& field)
{
    if (line.size() < pos + count)
        return false;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    field.assign(line.substr(pos, count));
    return true;
}

}  // namespace

bool decode_alarm_connectors(ConfigImage& image, std::string_view line)
{
    return decode_connector_pages(image, line);
}

bool decode_remote_connectors(ConfigImage& image, std::string_view line)
{
    return decode_connector_pages(image, line);
}

// byte 3: F off, anything else on.
bool decode_alarm_display(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 3, 'F', 0, image.alarm_display);
}

// bytes 3..5: the hold time as three digits, kept as text.
bool decode_alarm_hold_time(ConfigImage& image, std::string_view line)
{
    if (!parse_decimal_field(line, 3, 3))
        return false;
    image.alarm_hold_time.assign(line.substr(3, 3));
    return true;
}

// byte 2: I internal, anything else external.
bool decode_alarm_mode(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 2, 'I', 0, image.alarm_mode);
}

// byte 2: M make, anything else break.
bool decode_alarm_polarity(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 2, 'M', 0, image.alarm_polarity);
}

// byte 3: F off, anything else on.
bool decode_alarm_return(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 3, 'F', 0, image.alarm_return);
}

bool decode_title(ConfigImage& image, std::string_view line)
{
    return decode_title_reply(image, line);
}

// bytes 3..258: one colour digit a page.
bool decode_edge_colours(ConfigImage& image, std::string_view line)
{
    return decode_digit_array(line, 3, image.edge_colour);
}

// bytes 2..257: one colour digit a page.
bool decode_char_colours(ConfigImage& image, std::string_view line)
{
    return decode_digit_array(line, 2, image.char_colour);
}

bool decode_font_size_bottom(ConfigImage& image, std::string_view line)
{
    return decode_font_size(line, image.font_size_bottom);
}

bool decode_font_size_top(ConfigImage& image, std::string_view line)
{
    return decode_font_size(line, image.font_size_top);
}

// byte 2: A alarm, anything else remote.
bool decode_connector_input(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 2, 'A', 0, image.connector_input);
}

// bytes 3..258: L low, anything else high.
bool decode_char_levels(ConfigImage& image, std::string_view line)
{
    return decode_letter_array(line, 3, 'L', 0, image.char_level);
}

// bytes 2..257: F off, anything else on.
bool decode_background_fills(ConfigImage& image, std::string_view line)
{
    return decode_letter_array(line, 2, 'F', 0, image.background_fill);
}

// bytes 4..6: offset.
bool decode_offset_bottom(ConfigImage& image, std::string_view line)
{
    return decode_three_digits(line, 4, image.offset_bottom);
}

bool decode_offset_top(ConfigImage& image, std::string_view line)
{
    return decode_three_digits(line, 4, image.offset_top);
}

// byte 4: '2' two-line mode, anything else one-line mode. What meant PAS keeps meaning PAS
// under the new page count and every page keeps its number (change_page_mode). The
// schedules are read before the page mode, so their PAS entries move here.
bool decode_page_mode(ConfigImage& image, std::string_view line)
{
    if (line.size() <= 4)
        return false;
    change_page_mode(image, line[4] == '2' ? 1 : 0);
    return true;
}

// bytes 3..258: T top, anything else bottom.
bool decode_title_positions(ConfigImage& image, std::string_view line)
{
    return decode_letter_array(line, 3, 'T', 0, image.title_position);
}

// bytes 4..515: 256 switching times of two digits.
bool decode_auto_switch_times(ConfigImage& image, std::string_view line)
{
    std::array<std::int32_t, kTitleLines> times{};
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::optional<int> time = parse_decimal_field(line, 4 + 2 * i, 2);
        if (!time)
            return false;
        times[i] = *time;
    }
    image.auto_switch_time = times;
    return true;
}

// bytes 4..5 "AS" (the line reads "POSPAS"), or bytes 4..6 the page number.
bool decode_power_on_page(ConfigImage& image, std::string_view line)
{
    if (line.substr(0, 6) == "POSPAS") {
        image.power_on_page = page_count(image);
        return true;
    }
    const std::optional<int> page = page_number(line, 4);
    if (!page)
        return false;
    image.power_on_page = page_value(image, *page - 1);
    return true;
}

// bytes 1..3: the page number; "PAS" (automatic switching) is stored as the page count.
bool decode_display_page(ConfigImage& image, std::string_view line)
{
    if (line.substr(0, 3) == "PAS") {
        image.display_page = page_count(image);
        return true;
    }
    const std::optional<int> page = page_number(line, 1);
    if (!page)
        return false;
    image.display_page = page_value(image, *page - 1);
    return true;
}

// byte 4: N binary (as in "RMBIN"), T bit, anything else operation.
bool decode_remote_mode(ConfigImage& image, std::string_view line)
{
    if (line.size() <= 4)
        return false;
    image.remote_mode = line[4] == 'N' ? 0 : line[4] == 'T' ? 1 : 2;
    return true;
}

// bytes 2..3 day 01..31; then 24 entries of 7 bytes from byte 4: hour (2), minute (2),
// page (3: "PAS", "000" off, or the page number).
bool decode_schedule_day(ConfigImage& image, std::string_view line)
{
    const std::optional<int> day = parse_decimal_field(line, 2, 2);
    if (!day || *day < 1 || *day > kScheduleDays)
        return false;
    std::array<std::int32_t, kScheduleEntries> hours{};
    std::array<std::int32_t, kScheduleEntries> minutes{};
    std::array<std::int32_t, kScheduleEntries> pages{};
    for (std::size_t j = 0; j < kScheduleEntries; ++j) {
        const std::size_t at = 4 + 7 * j;
        const std::optional<int> hour = parse_decimal_field(line, at, 2);
        const std::optional<int> minute = parse_decimal_field(line, at + 2, 2);
        if (!hour || !minute || line.size() < at + 7)
            return false;
        hours[j] = *hour;
        minutes[j] = *minute;
        if (line[at + 4] == 'P') {
            pages[j] = page_count(image);
            continue;
        }
        const std::optional<int> page = parse_decimal_field(line, at + 4, 3);
        if (!page || *page > kTitleLines)
            return false;
        pages[j] = *page == 0 ? kScheduleOff : page_value(image, *page - 1);
    }
    const auto d = static_cast<std::size_t>(*day - 1);
    image.schedule_hour[d] = hours;
    image.schedule_minute[d] = minutes;
    image.schedule_page[d] = pages;
    return true;
}

// byte 4: F off, anything else on.
bool decode_date_display(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 4, 'F', 0, image.date_display);
}

// byte 4: '1'..'8'.
bool decode_date_range(ConfigImage& image, std::string_view line)
{
    return decode_choice_digit(line, 4, 8, image.date_range);
}

// byte 4: S small, anything else normal.
bool decode_date_size(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 4, 'S', 0, image.date_size);
}

// byte 4: B blue, anything else normal.
bool decode_video_loss_background(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 4, 'B', 1, image.video_loss_background);
}

// bytes 2..5: the firmware version text.
bool decode_firmware_version(ConfigImage& image, std::string_view line)
{
    return copy_text(line, 2, 4, image.firmware_version);
}

bool decode_eth_active_address(ConfigImage& image, std::string_view line)
{
    return decode_address(line, image.eth_active_address);
}

bool decode_eth_gateway(ConfigImage& image, std::string_view line)
{
    return decode_address(line, image.eth_gateway);
}

bool decode_eth_ip_address(ConfigImage& image, std::string_view line)
{
    return decode_address(line, image.eth_ip_address);
}

// bytes 3..19: "00-00-00-00-00-00".
bool decode_eth_mac_address(ConfigImage& image, std::string_view line)
{
    return copy_text(line, 3, 17, image.eth_mac_address);
}

// byte 3: 'A'..'C'.
bool decode_eth_subnet_class(ConfigImage& image, std::string_view line)
{
    if (line.size() <= 3 || line[3] < 'A' || line[3] > 'C')
        return false;
    image.eth_subnet_class = line[3] - 'A';
    return true;
}

// bytes 3..7: five port digits; the program's own TCP port follows it.
bool decode_port_number(ConfigImage& image, std::string_view line)
{
    if (!parse_decimal_field(line, 3, 5))
        return false;
    image.port_number.assign(line.substr(3, 5));
    return true;
}

// byte 4: F off ("ECTOF"), anything else on.
bool decode_eth_connection_try(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 4, 'F', 0, image.eth_connection_try);
}

bool decode_eth_keep_alive(ConfigImage& image, std::string_view line)
{
    return decode_flag(line, 4, 'F', 0, image.eth_keep_alive);
}

// byte 3: '1'..'6'.
bool decode_eth_time_register(ConfigImage& image, std::string_view line)
{
    return decode_choice_digit(line, 3, 6, image.eth_time_register);
}

}  // namespace tqz
