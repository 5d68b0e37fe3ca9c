// Every setting of the image that the program compares, exports, imports and checks, named
// and bounded in one place: its group and name as the dialogs and the comparison show them,
// its range, its field, and the builder of the command the send uses. The settings file keeps
// its own line layout (settings_file.cpp); these tables say what each value means.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/config_image.h"

namespace tqz {

// Which settings a comparison covers.
enum class ComparedSettings {
    // What the read-all run fetches: the titles, the schedules and its nineteen single
    // settings. Everything else of an image read from a device keeps its default.
    read_back,
    // What a settings file keeps: the above, the colours, fill and level of every page, the
    // video-loss background and the Ethernet options of the file.
    settings_file,
};

// The texts of a choice by stored value; an empty text ends the list.
using SettingEntries = std::array<std::string_view, 8>;

enum class SettingValue {
    choice,       // 0..maximum, shown as its entry
    number,       // minimum..maximum, shown as a number
    page,         // a page of the page mode, stored as index 0..N - 1, shown as 1..N
    page_or_pas,  // the same or PAS, stored as the page count (page_values.h)
};

// A setting of one value.
struct SingleSetting {
    std::string_view group;  // the dialog: "アラームの設定"
    std::string_view name;   // its field: "入力極性"
    std::int32_t ConfigImage::*field;
    SettingValue value;
    std::int32_t minimum;
    std::int32_t maximum;
    SettingEntries entries;
    ComparedSettings scope;  // read_back: fetched by the read-all run
    // The command the send builds from the image: what the device keeps.
    std::string (*command)(const ConfigImage&);
};

// A setting of every title line (index 0..255).
struct PerPageSetting {
    std::string_view group;  // the comparison's name: "タイトル表示位置"
    std::string_view name;   // the key of a line in the text form: "表示位置"
    std::array<std::int32_t, kTitleLines> ConfigImage::*field;
    SettingValue value;
    std::int32_t minimum;
    std::int32_t maximum;
    SettingEntries entries;
    ComparedSettings scope;
    // What the device keeps of one line's value, from the send's command; nullptr where
    // nothing sends the setting (the stored value is what counts).
    std::optional<std::string> (*device_form)(const ConfigImage&, int line);
};

// The single settings, in the order of the read-all run, then those only the file keeps.
// The power-on page is last; the alarm hold time and the connector pages have their own
// descriptors below.
std::span<const SingleSetting> single_settings();

// Title position, switching time, then the colours and levels only the file keeps.
std::span<const PerPageSetting> per_page_settings();

// The alarm hold time: text of 1..3 digits giving at least kHoldTimeMinimum seconds.
inline constexpr std::string_view kHoldTimeGroup = "アラームの設定";
inline constexpr std::string_view kHoldTimeName = "保持時間";
inline constexpr int kHoldTimeMinimum = 3;

// The page of each connector input No.1..No.8 (alarm and remote share them): a page of the
// page mode.
inline constexpr std::string_view kConnectorGroup = "コネクター番号割り付け";

// Titles and the schedule.
inline constexpr std::string_view kTitleGroup = "タイトルの設定";
inline constexpr std::string_view kScheduleGroup = "スケジュール";
inline constexpr int kScheduleHourMaximum = 23;
inline constexpr int kScheduleMinuteMaximum = 59;

// "GROUP NAME", the comparison's name of a setting.
std::string setting_label(std::string_view group, std::string_view name);

// The text of a choice's stored value; the number itself where it has no entry.
std::string entry_text(const SettingEntries& entries, std::int32_t value);
// The stored value of a choice's text; nullopt when no entry has it.
std::optional<std::int32_t> entry_value(const SettingEntries& entries, std::string_view text);

// Whether a value lies in its setting's range under the image's page mode.
bool in_range(const ConfigImage& image, SettingValue value, std::int32_t minimum, std::int32_t maximum,
              std::int32_t stored);

// What the device keeps of a title after the send: the 112 hex digits of its codes (so the
// IBM and NEC forms of a kanji and trailing full-width spaces agree); nullopt when the send
// refuses the title.
std::optional<std::string> title_device_form(const ConfigImage& image, int line);
// What the device keeps of the hold time: its three digits as sent ("10s" and "010" agree);
// nullopt when the send refuses it.
std::optional<std::string> hold_time_device_form(const ConfigImage& image);
// Whether the send takes the hold time text: 1..3 digits, nothing else, at least 3.
bool is_valid_hold_time(std::string_view text);

}  // namespace tqz
