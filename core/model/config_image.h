// The program's mirror of every device setting it can edit, send, read back or save.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tqz {

inline constexpr int kTitleLines = 256;
inline constexpr int kScheduleDays = 31;
inline constexpr int kScheduleEntries = 24;
inline constexpr int kConnectorInputs = 8;
inline constexpr int kScheduleOff = 257;

// Whether an index names a title line (0..255; also the index of the per-page arrays) or a
// schedule day (0..30). Builders refuse any other index.
inline constexpr bool is_title_line(int line)
{
    return line >= 0 && line < kTitleLines;
}
inline constexpr bool is_schedule_day(int day)
{
    return day >= 0 && day < kScheduleDays;
}

// A title slot is 60 bytes on the device side of things: at most 59 bytes of text and its
// terminator; the editor lets 56 be typed (28 double-byte characters).
inline constexpr std::size_t kTitleSlotBytes = 60;
inline constexpr std::size_t kTitleMaxStoredBytes = kTitleSlotBytes - 1;
inline constexpr std::size_t kTitleWireBytes = 56;

inline constexpr std::size_t kGlyphLargeSlot = 580;
inline constexpr std::size_t kGlyphMediumSlot = 260;
inline constexpr std::size_t kGlyphSmallSlot = 150;
inline constexpr std::size_t kGlyphWorkSize = 580;

using Ipv4 = std::array<std::uint8_t, 4>;

template <std::size_t Slot, std::size_t Count>
using GlyphStore = std::array<std::array<char, Slot>, Count>;

struct ConfigImage {
    // Per-page arrays, indexed by title line / page index 0..255.
    // A title is Shift-JIS bytes (user-defined characters as two bytes of code - 0x9345);
    // the string carries its own length, so such a pair may hold a zero byte.
    std::array<std::string, kTitleLines> page_title;
    std::array<std::int32_t, kTitleLines> title_position{};
    std::array<std::int32_t, kTitleLines> auto_switch_time{};
    std::array<std::int32_t, kTitleLines> char_colour{};
    std::array<std::int32_t, kTitleLines> edge_colour{};
    std::array<std::int32_t, kTitleLines> background_fill{};
    std::array<std::int32_t, kTitleLines> char_level{};

    // Schedule: [day index][entry index].
    std::array<std::array<std::int32_t, kScheduleEntries>, kScheduleDays> schedule_hour{};
    std::array<std::array<std::int32_t, kScheduleEntries>, kScheduleDays> schedule_minute{};
    std::array<std::array<std::int32_t, kScheduleEntries>, kScheduleDays> schedule_page{};

    std::int32_t date_display = 0;
    std::int32_t date_range = 0;
    std::int32_t date_size = 0;

    std::int32_t alarm_mode = 0;
    std::int32_t alarm_polarity = 0;
    std::int32_t alarm_return = 1;
    std::int32_t alarm_display = 1;
    std::string alarm_hold_time = "010";  // at most 3 characters
    std::array<std::int32_t, kConnectorInputs> connector_page{};

    std::int32_t remote_mode = 0;
    std::int32_t connector_input = 0;
    std::int32_t power_on_page = 0;
    std::int32_t page_mode = 0;
    std::int32_t font_size_top = 1;
    std::int32_t font_size_bottom = 1;
    std::int32_t video_loss_background = 0;
    std::int32_t offset_top = 4;
    std::int32_t offset_bottom = 100;
    std::int32_t display_page = 0;

    Ipv4 eth_ip_address{};
    Ipv4 eth_gateway{};
    Ipv4 eth_active_address{};
    std::int32_t eth_subnet_class = 2;
    std::string port_number = "09004";  // at most 5 characters
    std::int32_t eth_connection_try = 0;
    std::int32_t eth_keep_alive = 0;
    std::int32_t eth_time_register = 5;
    std::string eth_mac_address = "00-00-00-00-00-00";  // 17 characters
    std::string firmware_version = "0.00";              // 4 characters

    GlyphStore<kGlyphLargeSlot, 70> glyphs_large{};
    GlyphStore<kGlyphMediumSlot, 160> glyphs_medium{};
    GlyphStore<kGlyphSmallSlot, 256> glyphs_small{};
    std::array<char, kGlyphWorkSize> glyph_work{};
    std::int32_t glyph_index = 0;

    // Dialog choices that the defaults routine resets.
    std::int32_t same_position_choice = 1;
    std::int32_t same_time_choice = 3;
    std::int32_t insert_position = 0;

    // Whether the image holds data the operator might want to save.
    std::int32_t data_present = 0;
    // Per glyph size (large, medium, small): the store holds glyphs that are in no list file
    // (set by edits, conversions and reads; cleared by that size's New, Open, Save, Save As).
    std::array<std::int32_t, 3> glyphs_unsaved{};

    friend bool operator==(const ConfigImage&, const ConfigImage&) = default;
};

struct LinkState;

// Page count N: 128 in 2-line mode, 256 otherwise. PAS is stored as N.
int page_count(const ConfigImage& image);

// Sets every field to its default and clears the run-time flags of the link state.
void reset_config_image(ConfigImage& image, LinkState& link);

// A new image holding every default, for a read or a file to fill (what it leaves out stays
// a default).
std::unique_ptr<ConfigImage> default_config_image();

// File > New: every device setting to its default, while the link stays as it is: the port
// number (a link setting the image holds) keeps its value and no flag of the link changes.
void reset_device_settings(ConfigImage& image);

}  // namespace tqz
