/*
 * Finds where two configuration images differ, copies the compared settings from one image to the
 * other and turns a difference into a line of text. compare_settings brings both values to a
 * comparable form, such as a built command, fixed digits or the meaning of a page, and records
 * readable values of both sides where the forms differ. The single and per-page settings come from
 * descriptor tables that take_settings walks too, under the same scope rule, so the two functions
 * must stay in step about the fields they cover. Nothing is kept between calls.
 */
#include "core/model/settings_compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/page_values.h"
#include "core/model/setting_descriptors.h"

namespace tqz {

namespace {

using Int = std::int32_t;

// Two values agree when the device keeps the same for both: their device forms, where the
// send takes both, else the stored values themselves.
template <class T>
bool same_on_device(const std::optional<std::string>& a, const std::optional<std::string>& b, const T& raw_a,
                    const T& raw_b)
{
    // With two device forms the stored values no longer matter: different stored texts agree when
    // they encode to the same form.
    if (a && b)
        return *a == *b;
    // When just one side has a device form the two differ. Two values without one agree only when
    // they are stored identically.
    return !a && !b && raw_a == raw_b;
}

// A page field as its combo shows it: "001".., "PAS" for the page count, "---" for off where
// the field has off (page_values.h tells the values apart).
std::string page_text(const ConfigImage& image, Int page, bool has_pas, bool has_off)
{
    // PAS is stored as the page count of the image, so the test needs the image the value came
    // from: the same number can be PAS in one image and something else in another.
    if (has_pas && page == page_count(image))
        return "PAS";
    if (has_off && page == kScheduleOff)
        return "---";
    // Fields without PAS hold the line index itself; the others are translated by page_index_of. A
    // negative index marks a value that names no page, which is then shown as stored: 4 in a plain
    // field gives "005", but -1 gives "-1".
    const int index = has_pas ? page_index_of(image, page) : (page >= 0 && page < kTitleLines ? page : -1);
    if (index < 0)
        return std::to_string(page);
    return three_digits(index + 1);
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
    // Page indexes start at 0, so the negative codes for PAS and off cannot meet one. The count is
    // that of the value's own image: with counts of 128 and 256, a stored 128 on one side and 256
    // on the other both become -1 and agree.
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

int compared_pages(const ConfigImage& program, const ConfigImage& device)
{
    return std::max(page_count(program), page_count(device));
}

}  // namespace

// Titles, schedule, connector pages and hold time are compared under either scope; `scope` filters
// just the settings from the two descriptor tables.
std::vector<SettingDifference> compare_settings(const ConfigImage& program, const ConfigImage& device,
                                                ComparedSettings scope)
{
    std::vector<SettingDifference> found;
    const auto add = [&](std::string setting, std::string program_value, std::string device_value,
                         bool is_title = false) {
        found.push_back({std::move(setting), std::move(program_value), std::move(device_value), is_title});
    };
    // With settings_file each descriptor is covered; otherwise just those marked read_back.
    const auto covered = [scope](ComparedSettings setting_scope) {
        return scope == ComparedSettings::settings_file || setting_scope == ComparedSettings::read_back;
    };

    for (int line = 0; line < kTitleLines; ++line) {
        const auto i = static_cast<std::size_t>(line);
        // The device forms decide, but the stored bytes are what gets reported, so the caller sees
        // the titles as each image holds them.
        if (!same_on_device(title_device_form(program, line), title_device_form(device, line),
                            program.page_title[i], device.page_title[i]))
            add(setting_label(kTitleGroup, title_line_label(program, line)), program.page_title[i],
                device.page_title[i], true);
    }
    for (std::size_t day = 0; day < kScheduleDays; ++day) {
        for (std::size_t entry = 0; entry < kScheduleEntries; ++entry) {
            // Hours and minutes as the send writes them (two digits); pages by meaning.
            if (two_digits(program.schedule_hour[day][entry]) ==
                    two_digits(device.schedule_hour[day][entry]) &&
                two_digits(program.schedule_minute[day][entry]) ==
                    two_digits(device.schedule_minute[day][entry]) &&
                same_schedule_page(program, device, program.schedule_page[day][entry],
                                   device.schedule_page[day][entry]))
                continue;
            // An entry is reported as a whole, even if just its minute differs. Day and entry
            // count from 1 in the label: day 0, entry 4 is "日 01 パターン番号 05".
            add(std::string(kScheduleGroup) + " 日 " + two_digits(static_cast<int>(day) + 1) +
                    " パターン番号 " + two_digits(static_cast<int>(entry) + 1),
                schedule_text(program, day, entry), schedule_text(device, day, entry));
        }
    }
    for (int input = 0; input < kConnectorInputs; ++input) {
        const Int a = program.connector_page[static_cast<std::size_t>(input)];
        const Int b = device.connector_page[static_cast<std::size_t>(input)];
        // Compared as the three digits of the page number counted from 1, so a stored 0 is
        // compared as "001".
        if (three_digits(a + 1) != three_digits(b + 1))
            add(setting_label(kConnectorGroup, "No." + std::to_string(input + 1)),
                page_text(program, a, false, false), page_text(device, b, false, false));
    }
    if (!same_on_device(hold_time_device_form(program), hold_time_device_form(device),
                        program.alarm_hold_time, device.alarm_hold_time))
        add(setting_label(kHoldTimeGroup, kHoldTimeName), program.alarm_hold_time, device.alarm_hold_time);
    for (const SingleSetting& single : single_settings()) {
        if (!covered(single.scope))
            continue;
        const Int a = program.*single.field;
        const Int b = device.*single.field;
        // The built commands are compared, not the stored numbers; a and b serve for the shown
        // text alone. Two numbers that lead to the same command are no difference.
        if (single.command(program) == single.command(device))
            continue;
        // PAS depends on the page count, so each value is turned into text with its own image.
        if (single.value == SettingValue::page_or_pas)
            add(setting_label(single.group, single.name), page_text(program, a, true, false),
                page_text(device, b, true, false));
        else
            add(setting_label(single.group, single.name), entry_text(single.entries, a),
                entry_text(single.entries, b));
    }

    for (const PerPageSetting& per_page : per_page_settings()) {
        if (!covered(per_page.scope))
            continue;
        // Switching times are compared for the pages a run sends: those of the larger page
        // count of the two.
        const bool times = per_page.field == &ConfigImage::auto_switch_time;
        const int pages = times ? compared_pages(program, device) : kTitleLines;
        for (int page = 0; page < pages; ++page) {
            const auto i = static_cast<std::size_t>(page);
            const Int a = (program.*per_page.field)[i];
            const Int b = (device.*per_page.field)[i];
            // A setting without a device_form is compared by its stored number.
            const bool same = per_page.device_form != nullptr
                                  ? per_page.device_form(program, page) == per_page.device_form(device, page)
                                  : a == b;
            if (same)
                continue;
            // Switching times belong to pages and are labelled by page number, index 4 as "005".
            // The other settings belong to title lines, whose labels follow the page mode of
            // `program`.
            const std::string where = times ? three_digits(page + 1) : title_line_label(program, page);
            add(setting_label(per_page.group, where), entry_text(per_page.entries, a),
                entry_text(per_page.entries, b));
        }
    }
    return found;
}

void take_settings(ConfigImage& program, const ConfigImage& device, ComparedSettings scope)
{
    // These fields are copied whatever the scope, just as compare_settings compares them whatever
    // the scope. A field added to one function has to be added to the other, or differences remain
    // after taking.
    program.page_title = device.page_title;
    program.schedule_hour = device.schedule_hour;
    program.schedule_minute = device.schedule_minute;
    program.schedule_page = device.schedule_page;
    program.connector_page = device.connector_page;
    program.alarm_hold_time = device.alarm_hold_time;
    for (const SingleSetting& single : single_settings()) {
        // The same rule as `covered` in compare_settings; the two must change together.
        if (single.scope == ComparedSettings::read_back || scope == ComparedSettings::settings_file)
            program.*single.field = device.*single.field;
    }
    for (const PerPageSetting& per_page : per_page_settings()) {
        // The whole array is copied, so switching times beyond the compared pages are taken over
        // too.
        if (per_page.scope == ComparedSettings::read_back || scope == ComparedSettings::settings_file)
            program.*per_page.field = device.*per_page.field;
    }
}

std::string difference_line(const SettingDifference& difference)
{
    // Quotes make leading and trailing spaces of a title visible. The bytes between them are not
    // escaped.
    const auto shown = [&](const std::string& value) {
        return difference.is_title ? "\"" + value + "\"" : value;
    };
    return difference.setting + ": " + shown(difference.program_value) + " -> " +
           shown(difference.device_value);
}

}  // namespace tqz
