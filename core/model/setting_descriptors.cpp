/*
 * Ties fields of a ConfigImage to their labels, ranges, choice texts and command builders in two
 * constant tables, and supplies the helpers that interpret a row. A row's member pointer picks the
 * stored number out of an image; in_range judges it by the row's kind and bounds, and entry_text
 * and entry_value turn it into text and back. What the device would hold is taken from the command
 * built for the image, through a row's function pointer or the two device-form helpers for titles
 * and hold time. Nothing here changes an image.
 */
#include "core/model/setting_descriptors.h"

#include <algorithm>

#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/page_values.h"

namespace tqz {

namespace {

using Image = ConfigImage;
using Scope = ComparedSettings;
using Value = SettingValue;

// The position in the list is the stored value, so 0 is "OFF" and 1 is "ON"; reordering texts
// would change what existing values mean. The six places not named are empty and end the list.
constexpr SettingEntries kOffOn{"OFF", "ON"};
constexpr SettingEntries kFontSizes{"小", "中", "大"};
// With its first text already empty, entry_text falls back to the number and entry_value finds
// nothing.
constexpr SettingEntries kNoEntries{};

// Gives the table a function of exactly the pointer type SingleSetting::command asks for.
std::string power_on_page(const Image& image)
{
    return power_on_page_command(image);
}

// In the order of the read-all run; then the settings only the file keeps.
constexpr std::array<SingleSetting, 20> kSingles{{
    {"アラームの設定", "表示", &Image::alarm_display, Value::choice, 0, 1, kOffOn, Scope::read_back,
     alarm_display_command},
    {"アラームの設定",
     "モード",
     &Image::alarm_mode,
     Value::choice,
     0,
     1,
     {"Internal", "External"},
     Scope::read_back,
     alarm_mode_command},
    {"アラームの設定",
     "入力極性",
     &Image::alarm_polarity,
     Value::choice,
     0,
     1,
     {"Make", "Break"},
     Scope::read_back,
     alarm_polarity_command},
    {"アラームの設定", "リターン", &Image::alarm_return, Value::choice, 0, 1, kOffOn, Scope::read_back,
     alarm_return_command},
    {"その他", "フォント サイズ上", &Image::font_size_top, Value::choice, 0, 2, kFontSizes, Scope::read_back,
     font_size_top_command},
    {"その他", "フォント サイズ下", &Image::font_size_bottom, Value::choice, 0, 2, kFontSizes,
     Scope::read_back, font_size_bottom_command},
    {"その他",
     "コネクター入力",
     &Image::connector_input,
     Value::choice,
     0,
     1,
     {"ALARM", "REMOTE"},
     Scope::read_back,
     connector_input_command},
    {"その他", "下表示オフセット", &Image::offset_bottom, Value::number, 0, 104, kNoEntries, Scope::read_back,
     offset_bottom_command},
    {"その他", "上表示オフセット", &Image::offset_top, Value::number, 0, 104, kNoEntries, Scope::read_back,
     offset_top_command},
    {"その他",
     "ページ モード",
     &Image::page_mode,
     Value::choice,
     0,
     1,
     {"Line 1", "Line 2"},
     Scope::read_back,
     page_mode_command},
    {"リモートの設定",
     "モード",
     &Image::remote_mode,
     Value::choice,
     0,
     2,
     {"BINARY", "BIT", "OPERATION"},
     Scope::read_back,
     remote_mode_command},
    {"日付＆時刻の設定", "表示", &Image::date_display, Value::choice, 0, 1, kOffOn, Scope::read_back,
     date_display_command},
    {"日付＆時刻の設定",
     "表示範囲",
     &Image::date_range,
     Value::choice,
     0,
     7,
     {"年月日時分秒", "年月日時分　", "年月日　　　", "　月日時分秒", "　月日時分　", "　月日　　　",
      "　　　時分秒", "　　　時分　"},
     Scope::read_back,
     date_range_command},
    {"日付＆時刻の設定",
     "表示サイズ",
     &Image::date_size,
     Value::choice,
     0,
     1,
     {"SMALL", "NORMAL"},
     Scope::read_back,
     date_size_command},
    {"その他",
     "ビデオロス背景色",
     &Image::video_loss_background,
     Value::choice,
     0,
     1,
     {"Normal", "Blue"},
     Scope::settings_file,
     video_loss_background_command},
    {"プロトコル",
     "Subnet Mask",
     &Image::eth_subnet_class,
     Value::choice,
     0,
     2,
     {"Class A", "Class B", "Class C"},
     Scope::settings_file,
     eth_subnet_command},
    {"プロトコル", "Connection Try", &Image::eth_connection_try, Value::choice, 0, 1, kOffOn,
     Scope::settings_file, eth_connection_try_command},
    {"プロトコル", "Keep Alive", &Image::eth_keep_alive, Value::choice, 0, 1, kOffOn, Scope::settings_file,
     eth_keep_alive_command},
    {"プロトコル",
     "Time Register",
     &Image::eth_time_register,
     Value::choice,
     0,
     5,
     {"1", "2", "3", "4", "5", "6"},
     Scope::settings_file,
     eth_time_register_command},
    {"その他", "電源投入時ページ", &Image::power_on_page, Value::page_or_pas, 0, kTitleLines - 1, kNoEntries,
     Scope::read_back, power_on_page},
}};

// The row's device_form pointer needs this exact signature, with an optional as result; a pointer
// to a function returning another type would not convert, though the returned value itself does.
std::optional<std::string> title_position_form(const Image& image, int line)
{
    return title_position_command(image, line);
}

std::optional<std::string> auto_switch_time_form(const Image& image, int line)
{
    return auto_switch_time_command(image, line);
}

// Where the last member is nullptr there is no command to build, so test the pointer before
// calling it and compare the stored number instead.
constexpr std::array<PerPageSetting, 6> kPerPage{{
    {"タイトル表示位置",
     "表示位置",
     &Image::title_position,
     Value::choice,
     0,
     1,
     {"上", "下"},
     Scope::read_back,
     title_position_form},
    {"自動切換えの設定 ページ", "自動切換え", &Image::auto_switch_time, Value::number, 0, 99, kNoEntries,
     Scope::read_back, auto_switch_time_form},
    {"文字色", "文字色", &Image::char_colour, Value::number, 0, 9, kNoEntries, Scope::settings_file, nullptr},
    {"縁取り色", "縁取り色", &Image::edge_colour, Value::number, 0, 9, kNoEntries, Scope::settings_file,
     nullptr},
    {"背景塗りつぶし", "背景塗りつぶし", &Image::background_fill, Value::choice, 0, 1, kOffOn,
     Scope::settings_file, nullptr},
    {"文字レベル",
     "文字レベル",
     &Image::char_level,
     Value::choice,
     0,
     1,
     {"L", "H"},
     Scope::settings_file,
     nullptr},
}};

}  // namespace

// The span refers to a constant array that lives as long as the program, so it may be kept.
std::span<const SingleSetting> single_settings()
{
    return kSingles;
}

std::span<const PerPageSetting> per_page_settings()
{
    return kPerPage;
}

std::string setting_label(std::string_view group, std::string_view name)
{
    std::string label(group);
    label += ' ';
    label += name;
    return label;
}

// Out-of-range values stay visible instead of failing: with kFontSizes, 1 gives "中", while 3 meets
// an empty place and gives "3", and -1 gives "-1".
std::string entry_text(const SettingEntries& entries, std::int32_t value)
{
    // The sign is tested first because the cast to size_t would turn a negative value into a huge
    // index.
    if (value >= 0 && value < static_cast<std::int32_t>(entries.size()) &&
        !entries[static_cast<std::size_t>(value)].empty())
        return std::string(entries[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

// The match is exact, case included, and yields the position, not a parsed number: for the entries
// "1" to "6" of "Time Register", the text "1" gives 0.
std::optional<std::int32_t> entry_value(const SettingEntries& entries, std::string_view text)
{
    // Stopping at the first empty place keeps an empty text from matching the unused tail.
    for (std::size_t i = 0; i < entries.size() && !entries[i].empty(); ++i) {
        if (entries[i] == text)
            return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

// Both bounds are inclusive, so an offset of 104 passes under 0..104 and 105 does not. For the two
// page kinds minimum and maximum are ignored, since the valid pages depend on the image's page
// mode; the same stored page can pass for one image and fail for another.
bool in_range(const ConfigImage& image, SettingValue value, std::int32_t minimum, std::int32_t maximum,
              std::int32_t stored)
{
    switch (value) {
    case SettingValue::page:
        return is_page_of_mode(image, stored);
    case SettingValue::page_or_pas:
        return is_page_or_pas(image, stored);
    case SettingValue::choice:
    case SettingValue::number:
        break;
    }
    return stored >= minimum && stored <= maximum;
}

// Works on the finished command rather than the title text, so two titles that encode to the same
// codes compare equal. Leaving out the line number also lets equal titles on different lines
// agree.
std::optional<std::string> title_device_form(const ConfigImage& image, int line)
{
    std::optional<std::string> command = encode_title_command(image, line);
    if (!command)
        return std::nullopt;
    // "CA" + line (3 digits) + the codes + CR LF: the codes are what the device keeps.
    return command->substr(5, 112);
}

std::optional<std::string> hold_time_device_form(const ConfigImage& image)
{
    return alarm_hold_time_command(image);
}

// The length limit comes before the conversion, so the value cannot exceed 999 or overflow.
// Leading zeros count towards the three characters: "003" gives 3 and passes, "002" gives 2 and
// fails, "0003" is refused for its length.
bool is_valid_hold_time(std::string_view text)
{
    // The empty text needs its own test because all_of is true for an empty range.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value >= kHoldTimeMinimum;
}

}  // namespace tqz
