#include "model/settings_compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/commands.h"
#include "model/field_encoding.h"
#include "model/page_values.h"

namespace tqz {

namespace {

using Int = std::int32_t;

// A single setting: its name, its field, and the combo's entries by stored value (empty:
// shown as a number).
struct Single {
    std::string_view name;
    Int ConfigImage::*field;
    std::array<std::string_view, 8> entries;
    bool read_back;  // fetched by the read-all run (else kept by the settings file only)
};

constexpr std::array<std::string_view, 8> kOffOn{"OFF", "ON"};
constexpr std::array<std::string_view, 8> kFontSizes{"小", "中", "大"};
constexpr std::array<std::string_view, 8> kNoEntries{};

// In the order of the read-all run; then the settings only the file keeps.
const std::array<Single, 19> kSingles{{
    {"アラームの設定 表示", &ConfigImage::alarm_display, kOffOn, true},
    {"アラームの設定 モード", &ConfigImage::alarm_mode, {"Internal", "External"}, true},
    {"アラームの設定 入力極性", &ConfigImage::alarm_polarity, {"Make", "Break"}, true},
    {"アラームの設定 リターン", &ConfigImage::alarm_return, kOffOn, true},
    {"その他 フォント サイズ上", &ConfigImage::font_size_top, kFontSizes, true},
    {"その他 フォント サイズ下", &ConfigImage::font_size_bottom, kFontSizes, true},
    {"その他 コネクター入力", &ConfigImage::connector_input, {"ALARM", "REMOTE"}, true},
    {"その他 下表示オフセット", &ConfigImage::offset_bottom, kNoEntries, true},
    {"その他 上表示オフセット", &ConfigImage::offset_top, kNoEntries, true},
    {"その他 ページ モード", &ConfigImage::page_mode, {"Line 1", "Line 2"}, true},
    {"リモートの設定 モード", &ConfigImage::remote_mode, {"BINARY", "BIT", "OPERATION"}, true},
    {"日付＆時刻の設定 表示", &ConfigImage::date_display, kOffOn, true},
    {"日付＆時刻の設定 表示範囲",
     &ConfigImage::date_range,
     {"年月日時分秒", "年月日時分　", "年月日　　　", "　月日時分秒", "　月日時分　", "　月日　　　",
      "　　　時分秒", "　　　時分　"},
     true},
    {"日付＆時刻の設定 表示サイズ", &ConfigImage::date_size, {"SMALL", "NORMAL"}, true},
    {"その他 ビデオロス背景色", &ConfigImage::video_loss_background, {"Normal", "Blue"}, false},
    {"プロトコル Subnet Mask", &ConfigImage::eth_subnet_class, {"Class A", "Class B", "Class C"}, false},
    {"プロトコル Connection Try", &ConfigImage::eth_connection_try, kOffOn, false},
    {"プロトコル Keep Alive", &ConfigImage::eth_keep_alive, kOffOn, false},
    {"プロトコル Time Register", &ConfigImage::eth_time_register, {"1", "2", "3", "4", "5", "6"}, false},
}};

// The per-page settings without a dialog, kept by the settings file.
struct PerPage {
    std::string_view name;
    std::array<Int, kTitleLines> ConfigImage::*field;
    std::array<std::string_view, 8> entries;
};
const std::array<PerPage, 4> kFilePerPage{{
    {"文字色", &ConfigImage::char_colour, kNoEntries},
    {"縁取り色", &ConfigImage::edge_colour, kNoEntries},
    {"背景塗りつぶし", &ConfigImage::background_fill, kOffOn},
    {"文字レベル", &ConfigImage::char_level, {"L", "H"}},
}};

std::string entry_text(const std::array<std::string_view, 8>& entries, Int value)
{
    if (value >= 0 && value < static_cast<Int>(entries.size()) &&
        !entries[static_cast<std::size_t>(value)].empty())
        return std::string(entries[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

// A page field as its combo shows it: "001".., "PAS" for the page count, "---" for off where
// the field has off (page_values.h tells the values apart).
std::string page_text(const ConfigImage& image, Int page, bool has_pas, bool has_off)
{
    if (has_pas && page == page_count(image))
        return "PAS";
    if (has_off && page == kScheduleOff)
        return "---";
    const int index = has_pas ? page_index_of(image, page) : (page >= 0 && page < kTitleLines ? page : -1);
    if (index < 0)
        return std::to_string(page);
    return three_digits(index + 1);
}

// The hold time as a number where it is one, so that "10" and "010" agree.
std::optional<int> hold_time_value(const std::string& text)
{
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

bool same_hold_time(const std::string& a, const std::string& b)
{
    const std::optional<int> x = hold_time_value(a);
    const std::optional<int> y = hold_time_value(b);
    return x && y ? *x == *y : a == b;
}

// A schedule entry in the listing's form: "08:30 003", "08:30 PAS", "08:30 ---".
std::string schedule_text(const ConfigImage& image, std::size_t day, std::size_t entry)
{
    return two_digits(image.schedule_hour[day][entry]) + ":" + two_digits(image.schedule_minute[day][entry]) +
           " " + page_text(image, image.schedule_page[day][entry], true, true);
}

// The page fields compare by meaning: PAS with PAS, off with off and a page with the same
// page, whatever the page count, so that the same settings in either page mode agree.
std::int64_t page_meaning(const ConfigImage& image, Int value, bool has_off)
{
    if (value == page_count(image))
        return -1;  // PAS
    if (has_off && value == kScheduleOff)
        return -2;
    const int index = page_index_of(image, value);
    // A value that is no page: only equal to itself (in 64 bits: any 32-bit value fits).
    return index >= 0 ? index : -3 - std::int64_t{value};
}

bool same_schedule_page(const ConfigImage& a, const ConfigImage& b, Int page_a, Int page_b)
{
    return page_meaning(a, page_a, true) == page_meaning(b, page_b, true);
}

bool same_page(const ConfigImage& a, const ConfigImage& b, Int page_a, Int page_b)
{
    return page_meaning(a, page_a, false) == page_meaning(b, page_b, false);
}

int compared_pages(const ConfigImage& program, const ConfigImage& device)
{
    return std::max(page_count(program), page_count(device));
}

}  // namespace

std::vector<SettingDifference> compare_settings(const ConfigImage& program, const ConfigImage& device,
                                                ComparedSettings scope)
{
    std::vector<SettingDifference> found;
    const auto add = [&](std::string setting, std::string program_value, std::string device_value,
                         bool is_title = false) {
        found.push_back({std::move(setting), std::move(program_value), std::move(device_value), is_title});
    };

    for (int line = 0; line < kTitleLines; ++line) {
        const auto i = static_cast<std::size_t>(line);
        if (program.page_title[i] != device.page_title[i])
            add("タイトルの設定 " + title_line_label(program, line), program.page_title[i],
                device.page_title[i], true);
    }
    for (std::size_t day = 0; day < kScheduleDays; ++day) {
        for (std::size_t entry = 0; entry < kScheduleEntries; ++entry) {
            if (program.schedule_hour[day][entry] == device.schedule_hour[day][entry] &&
                program.schedule_minute[day][entry] == device.schedule_minute[day][entry] &&
                same_schedule_page(program, device, program.schedule_page[day][entry],
                                   device.schedule_page[day][entry]))
                continue;
            add("スケジュール 日 " + two_digits(static_cast<int>(day) + 1) + " パターン番号 " +
                    two_digits(static_cast<int>(entry) + 1),
                schedule_text(program, day, entry), schedule_text(device, day, entry));
        }
    }
    for (int input = 0; input < kConnectorInputs; ++input) {
        const Int a = program.connector_page[static_cast<std::size_t>(input)];
        const Int b = device.connector_page[static_cast<std::size_t>(input)];
        if (a != b)
            add("コネクター番号割り付け No." + std::to_string(input + 1), page_text(program, a, false, false),
                page_text(device, b, false, false));
    }
    if (!same_hold_time(program.alarm_hold_time, device.alarm_hold_time))
        add("アラームの設定 保持時間", program.alarm_hold_time, device.alarm_hold_time);
    if (!same_page(program, device, program.power_on_page, device.power_on_page))
        add("その他 電源投入時ページ", page_text(program, program.power_on_page, true, false),
            page_text(device, device.power_on_page, true, false));
    for (const Single& single : kSingles) {
        if (!single.read_back && scope == ComparedSettings::read_back)
            continue;
        const Int a = program.*single.field;
        const Int b = device.*single.field;
        if (a != b)
            add(std::string(single.name), entry_text(single.entries, a), entry_text(single.entries, b));
    }

    for (int page = 0; page < kTitleLines; ++page) {
        const auto i = static_cast<std::size_t>(page);
        const Int a = program.title_position[i];
        const Int b = device.title_position[i];
        if (a != b)
            add("タイトル表示位置 " + title_line_label(program, page), entry_text({"上", "下"}, a),
                entry_text({"上", "下"}, b));
    }
    for (int page = 0; page < compared_pages(program, device); ++page) {
        const auto i = static_cast<std::size_t>(page);
        const Int a = program.auto_switch_time[i];
        const Int b = device.auto_switch_time[i];
        if (a != b)
            add("自動切換えの設定 ページ " + three_digits(page + 1), std::to_string(a), std::to_string(b));
    }
    if (scope == ComparedSettings::settings_file) {
        for (const PerPage& per_page : kFilePerPage) {
            for (int page = 0; page < kTitleLines; ++page) {
                const auto i = static_cast<std::size_t>(page);
                const Int a = (program.*per_page.field)[i];
                const Int b = (device.*per_page.field)[i];
                if (a != b)
                    add(std::string(per_page.name) + " " + title_line_label(program, page),
                        entry_text(per_page.entries, a), entry_text(per_page.entries, b));
            }
        }
    }
    return found;
}

void take_settings(ConfigImage& program, const ConfigImage& device, ComparedSettings scope)
{
    program.page_title = device.page_title;
    program.schedule_hour = device.schedule_hour;
    program.schedule_minute = device.schedule_minute;
    program.schedule_page = device.schedule_page;
    program.connector_page = device.connector_page;
    program.alarm_hold_time = device.alarm_hold_time;
    program.power_on_page = device.power_on_page;
    for (const Single& single : kSingles) {
        if (single.read_back || scope == ComparedSettings::settings_file)
            program.*single.field = device.*single.field;
    }
    program.title_position = device.title_position;
    program.auto_switch_time = device.auto_switch_time;
    if (scope == ComparedSettings::settings_file) {
        for (const PerPage& per_page : kFilePerPage)
            program.*per_page.field = device.*per_page.field;
    }
}

std::string difference_line(const SettingDifference& difference)
{
    const auto shown = [&](const std::string& value) {
        return difference.is_title ? "\"" + value + "\"" : value;
    };
    return difference.setting + ": " + shown(difference.program_value) + " -> " +
           shown(difference.device_value);
}

}  // namespace tqz
