/*
 * Writes a configuration image as YAML with the operator's names as keys, and reads such text
 * back, collecting errors with their line numbers. The writer puts out the groups of single
 * settings, then the pages, then the schedule; a value that fails its check goes out as stored
 * under the !unchecked tag, which lets the reader take it without the setting's normal check. An
 * import parses the text, sets the page mode on a working copy of the image and then walks the
 * maps through Reader, which checks and stores values there. The caller's image is replaced once
 * the whole text has passed without an error.
 */
#include "core/model/settings_yaml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include <yaml-cpp/yaml.h>

#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/page_values.h"
#include "core/model/setting_descriptors.h"
#include "core/model/title_escapes.h"

namespace tqz {

namespace {

using Int = std::int32_t;

// Spelled as yaml-cpp reports the tag of a node, with the "!". LocalTag adds that mark itself, so
// the writing functions pass the name without its first character.
constexpr std::string_view kUncheckedTag = "!unchecked";
constexpr std::string_view kPagesGroup = "ページ";
constexpr std::string_view kTitleKey = "タイトル";
constexpr std::string_view kPas = "PAS";
constexpr std::string_view kOff = "OFF";

// The groups in the order of the text; the single settings go into the group they name.
constexpr std::array<std::string_view, 5> kSingleGroups{"日付＆時刻の設定", "アラームの設定",
                                                        "リモートの設定", "プロトコル", "その他"};

// Every value the text can hold, for the count of those it leaves out.
constexpr int kSettingCount = 20 + 1 + kConnectorInputs + kTitleLines * 7 +
                              kScheduleDays * kScheduleEntries * 3;

// Keys count from 1 with two digits: day 0 is "日 01". read_groups expects this prefix and width
// through numbered_key, so a change here needs the same change there.
std::string day_key(int day)
{
    return "日 " + two_digits(day + 1);
}

std::string entry_key(int entry)
{
    return "パターン番号 " + two_digits(entry + 1);
}

// Not padded: input 0 is "No.1". The reader compares keys with the result of this function, so
// "No.01" is an unknown key.
std::string connector_key(int input)
{
    return "No." + std::to_string(input + 1);
}

// ---- Writing ----

void unchecked(YAML::Emitter& out, Int stored)
{
    // The number goes out exactly as stored, without the step to counting from 1 that pages get: a
    // page index of -1 is written as -1, not 0. Reader::unchecked_int takes it back the same way.
    out << YAML::LocalTag(std::string(kUncheckedTag.substr(1))) << stored;
}

void text_value(YAML::Emitter& out, const std::string& text, bool is_unchecked)
{
    // The emitter attaches a tag to the node that follows, so the tag has to come before the text.
    if (is_unchecked)
        out << YAML::LocalTag(std::string(kUncheckedTag.substr(1)));
    // Quoting keeps a hold time such as 010 and an empty title as text for any YAML reader.
    out << YAML::DoubleQuoted << text;
}

void choice_or_number(YAML::Emitter& out, const ConfigImage& image, SettingValue value, Int minimum,
                      Int maximum, const SettingEntries& entries, Int stored)
{
    // Done before the switch, so the cases below handle values within range. Reader::value applies
    // the same in_range test to values without the tag.
    if (!in_range(image, value, minimum, maximum, stored)) {
        unchecked(out, stored);
        return;
    }
    switch (value) {
    case SettingValue::choice:
        out << YAML::DoubleQuoted << entry_text(entries, stored);
        return;
    case SettingValue::number:
        out << stored;
        return;
    case SettingValue::page:
        out << stored + 1;
        return;
    case SettingValue::page_or_pas:
        // PAS is stored as the page count and is tested first. For the other pages the stored
        // value need not be the index, so page_index_of translates it; the reader goes the other
        // way with page_value.
        if (stored == page_count(image))
            out << std::string(kPas);
        else
            out << page_index_of(image, stored) + 1;
        return;
    }
}

// A schedule page is written as the stored number plus 1, so 4 becomes 5. OFF is quoted because
// YAML 1.1 readers take a plain OFF for a boolean.
void schedule_page(YAML::Emitter& out, const ConfigImage& image, Int stored)
{
    if (stored == page_count(image))
        out << std::string(kPas);
    else if (stored == kScheduleOff)
        out << YAML::DoubleQuoted << std::string(kOff);
    else if (is_page_of_mode(image, stored))
        out << stored + 1;
    else
        unchecked(out, stored);
}

void write_singles(YAML::Emitter& out, const ConfigImage& image, std::string_view group)
{
    // The whole table is walked for each group, so settings appear in table order within their
    // group. A descriptor whose group is not in kSingleGroups would not be written, and the reader
    // would refuse that group as well.
    for (const SingleSetting& single : single_settings()) {
        if (single.group != group)
            continue;
        out << YAML::Key << std::string(single.name) << YAML::Value;
        choice_or_number(out, image, single.value, single.minimum, single.maximum, single.entries,
                         image.*single.field);
    }
    // The hold time and the connector pages are written by hand rather than from the descriptor
    // table. read_groups has matching branches for both, with the connector pages as a map nested
    // in this group.
    if (group == kHoldTimeGroup) {
        out << YAML::Key << std::string(kHoldTimeName) << YAML::Value;
        // The hold time is free text in the image, so it uses the same escapes as a title;
        // Reader::hold_time undoes them.
        text_value(out, escaped_title_text(image.alarm_hold_time),
                   !is_valid_hold_time(image.alarm_hold_time));
        out << YAML::Key << std::string(kConnectorGroup) << YAML::Value << YAML::BeginMap;
        for (int input = 0; input < kConnectorInputs; ++input) {
            out << YAML::Key << connector_key(input) << YAML::Value;
            // The empty entry list is enough here, since a page value is written as a number and
            // does not look at the entries.
            choice_or_number(out, image, SettingValue::page, 0, kTitleLines - 1, {},
                             image.connector_page[static_cast<std::size_t>(input)]);
        }
        out << YAML::EndMap;
    }
}

void write_pages(YAML::Emitter& out, const ConfigImage& image)
{
    out << YAML::Key << std::string(kPagesGroup) << YAML::Value << YAML::BeginMap;
    for (int line = 0; line < kTitleLines; ++line) {
        const auto i = static_cast<std::size_t>(line);
        // The quotes keep the leading zeros of a key such as "010" for readers that would take it
        // for a number. Flow style puts the settings of a line in braces behind its key.
        out << YAML::Key << YAML::DoubleQuoted << three_digits(line + 1) << YAML::Value << YAML::Flow
            << YAML::BeginMap;
        out << YAML::Key << std::string(kTitleKey) << YAML::Value;
        // The check is the send's own encoder: a title for which no command can be built is marked
        // !unchecked.
        text_value(out, escaped_title_text(image.page_title[i]), !encode_title_command(image, line));
        for (const PerPageSetting& per_page : per_page_settings()) {
            out << YAML::Key << std::string(per_page.name) << YAML::Value;
            choice_or_number(out, image, per_page.value, per_page.minimum, per_page.maximum, per_page.entries,
                             (image.*per_page.field)[i]);
        }
        out << YAML::EndMap;
        // The key is the running title line number in either mode. In page mode 1 the operator's
        // label, such as 003B, is added as a YAML comment, which the parser drops on reading.
        if (image.page_mode == 1)
            out << YAML::Comment(title_line_label(image, line));
    }
    out << YAML::EndMap;
}

// Every entry is written with hour, minute and page, whether it is switched off or not. That gives
// the kScheduleDays * kScheduleEntries * 3 values that kSettingCount includes.
void write_schedule(YAML::Emitter& out, const ConfigImage& image)
{
    out << YAML::Key << std::string(kScheduleGroup) << YAML::Value << YAML::BeginMap;
    for (int day = 0; day < kScheduleDays; ++day) {
        out << YAML::Key << day_key(day) << YAML::Value << YAML::BeginMap;
        for (int entry = 0; entry < kScheduleEntries; ++entry) {
            const auto d = static_cast<std::size_t>(day);
            const auto e = static_cast<std::size_t>(entry);
            out << YAML::Key << entry_key(entry) << YAML::Value << YAML::Flow << YAML::BeginMap;
            out << YAML::Key << "hour" << YAML::Value;
            choice_or_number(out, image, SettingValue::number, 0, kScheduleHourMaximum, {},
                             image.schedule_hour[d][e]);
            out << YAML::Key << "minute" << YAML::Value;
            choice_or_number(out, image, SettingValue::number, 0, kScheduleMinuteMaximum, {},
                             image.schedule_minute[d][e]);
            out << YAML::Key << "page" << YAML::Value;
            schedule_page(out, image, image.schedule_page[d][e]);
            out << YAML::EndMap;
        }
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
}

// ---- Reading ----

std::optional<Int> parse_int(std::string_view text)
{
    // front() below needs at least one character.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data();
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over by
    // hand.
    if (text.front() == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The number is parsed in 64 bits so that a value beyond 32 bits shows up in the range test
    // instead of being cut. The end must be the end of the text: "12a" and "5 " are refused.
    if (error != std::errc{} || end != text.data() + text.size() || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<Int>(value);
}

// yaml-cpp counts lines from 0 and gives a negative line for a node without a position. The result
// counts from 1, with 0 for an unknown line, which import_error_line leaves out.
int line_of(const YAML::Node& node)
{
    return node.Mark().line >= 0 ? node.Mark().line + 1 : 0;
}

std::string choices_of(const SettingEntries& entries)
{
    std::string list;
    // The first empty entry ends the list, so unused places at its end do not show up in the
    // message.
    for (std::size_t i = 0; i < entries.size() && !entries[i].empty(); ++i)
        list += (i == 0 ? "\"" : ", \"") + std::string(entries[i]) + "\"";
    return list;
}

// Checks the values of the text and stores them in the image it was given. A bad value is recorded
// and the walk goes on, so one import can report many errors; its field keeps the old value. The
// image and the result are held by reference and must outlive the reader.
class Reader {
public:
    Reader(ConfigImage& image, TextImportResult& result) : image_(image), result_(result) {}

    void error(int line, std::string setting, std::string message)
    {
        // Past the limit just the flag is set. The errors kept so far already make the import
        // fail, so a long list changes nothing else.
        if (result_.errors.size() >= kMaxImportErrors) {
            result_.more_errors = true;
            return;
        }
        result_.errors.push_back({line, std::move(setting), std::move(message)});
    }

    // Calls take(key, value) for every pair of a map; a key that is no plain text, a key that
    // comes twice and a key take() does not know (it returns false) are errors.
    template <class Take>
    void pairs(const YAML::Node& map, const std::string& where, Take take)
    {
        // Nothing below this node can be read without a map, so the whole part is given up with
        // one error.
        if (!map.IsMap()) {
            error(line_of(map), where, "a map of settings is expected here");
            return;
        }
        std::set<std::string> seen;
        for (const auto& pair : map) {
            const YAML::Node key = pair.first;
            if (!key.IsScalar()) {
                error(line_of(key), where, "a key must be a plain name");
                continue;
            }
            const std::string name = key.Scalar();
            const std::string full = where.empty() ? name : where + " " + name;
            // Iterating a yaml-cpp map yields both pairs of a repeated key, so repeats have to be
            // caught here. The first value has been handed to take() by then and the second is
            // skipped.
            if (!seen.insert(name).second) {
                error(line_of(key), full, "the key comes twice");
                continue;
            }
            // False means that the key is unknown. A bad value under a known key is reported
            // further down, and take() returns true for it, so it is not reported twice.
            if (!take(name, pair.second))
                error(line_of(key), full, "unknown key");
        }
    }

    // A value: a plain or quoted scalar, with or without "!unchecked".
    struct Leaf {
        std::string text;
        bool is_unchecked = false;
        int line = 0;
    };
    std::optional<Leaf> leaf(const YAML::Node& node, const std::string& setting)
    {
        if (!node.IsScalar()) {
            // A key with nothing after it is null, not an empty text; an empty title has to be
            // written as "".
            error(line_of(node), setting, node.IsNull() ? "no value" : "a single value is expected");
            return std::nullopt;
        }
        Leaf leaf{node.Scalar(), node.Tag() == kUncheckedTag, line_of(node)};
        // yaml-cpp gives "?" as the tag of a plain scalar and "!" for a quoted one, so these two
        // mean that no tag was written. Any other tag is refused, an explicit !!int too.
        if (!leaf.is_unchecked && node.Tag() != "?" && node.Tag() != "!") {
            error(leaf.line, setting, "unknown tag " + node.Tag() + " (only !unchecked is known)");
            return std::nullopt;
        }
        // Counted before the content is checked, so a value that is present but wrong does not
        // also count as missing.
        ++seen_;
        if (leaf.is_unchecked)
            ++result_.unchecked;
        return leaf;
    }

    // A stored number given with "!unchecked".
    std::optional<Int> unchecked_int(const Leaf& leaf, const std::string& setting)
    {
        // The range of the setting is not applied here, but the number must still fit in 32 bits.
        const std::optional<Int> value = parse_int(leaf.text);
        if (!value)
            error(leaf.line, setting, "!unchecked takes the stored value as a whole number");
        return value;
    }

    // Turns the text into the stored form according to `kind`, then applies the range test. The
    // field is written as the last step, so a refused value leaves it as it was. A value with
    // !unchecked goes straight to the field without the range test.
    void value(const YAML::Node& node, const std::string& setting, SettingValue kind, Int minimum,
               Int maximum, const SettingEntries& entries, Int& field)
    {
        const std::optional<Leaf> given = leaf(node, setting);
        if (!given)
            return;
        if (given->is_unchecked) {
            if (const std::optional<Int> stored = unchecked_int(*given, setting))
                field = *stored;
            return;
        }
        // A plain value and a flag rather than an optional: g++ -O2 cannot follow the optional
        // through the cases and warns of a read before the write.
        Int parsed = 0;
        bool ok = false;
        // Sets `ok` and `parsed` together, so a failed parse leaves 0 in `parsed` and never a
        // value from elsewhere.
        const auto take = [&](std::optional<Int> number) {
            ok = number.has_value();
            parsed = number.value_or(0);
        };
        std::string expected;
        switch (kind) {
        case SettingValue::choice:
            take(entry_value(entries, given->text));
            expected = "one of " + choices_of(entries);
            break;
        case SettingValue::number:
            take(parse_int(given->text));
            expected = "a whole number " + std::to_string(minimum) + ".." + std::to_string(maximum);
            break;
        case SettingValue::page:
            take(parse_int(given->text));
            // Pages count from 1 in the text and from 0 in the image: "5" is stored as 4. The
            // lower bound keeps the subtraction from overflowing.
            if (ok && parsed > INT32_MIN)
                parsed -= 1;
            else
                ok = false;
            expected = "a page 1.." + std::to_string(page_count(image_));
            break;
        case SettingValue::page_or_pas:
            if (given->text == kPas) {
                // The stored number for PAS depends on the page mode of the working copy, one
                // reason why import_settings_yaml sets the mode before the walk.
                take(page_count(image_));
            } else {
                take(parse_int(given->text));
                // Limits the index given to page_value to 0..kTitleLines - 1. Whether the page
                // exists in the current mode is left to in_range below.
                if (ok && parsed >= 1 && parsed <= kTitleLines)
                    parsed = page_value(image_, parsed - 1);
                else
                    ok = false;
            }
            expected = "a page 1.." + std::to_string(page_count(image_)) + " or PAS";
            break;
        }
        if (!ok || !in_range(image_, kind, minimum, maximum, parsed)) {
            error(given->line, setting, "\"" + given->text + "\" is not " + expected);
            return;
        }
        field = parsed;
    }

    void schedule_page(const YAML::Node& node, const std::string& setting, Int& field)
    {
        const std::optional<Leaf> given = leaf(node, setting);
        if (!given)
            return;
        if (given->is_unchecked) {
            if (const std::optional<Int> stored = unchecked_int(*given, setting))
                field = *stored;
            return;
        }
        // PAS and OFF are tested as words before the text is tried as a number. PAS becomes the
        // page count of the working copy, so its stored value follows the page mode.
        if (given->text == kPas) {
            field = page_count(image_);
            return;
        }
        if (given->text == kOff) {
            field = kScheduleOff;
            return;
        }
        const std::optional<Int> page = parse_int(given->text);
        if (!page || !is_page_of_mode(image_, *page - 1)) {
            error(given->line, setting,
                  "\"" + given->text + "\" is not a page 1.." + std::to_string(page_count(image_)) +
                      ", PAS or OFF");
            return;
        }
        // The text counts from 1, so "5" is stored as 4, the reverse of the schedule_page that
        // writes.
        field = *page - 1;
    }

    void title(const YAML::Node& node, const std::string& setting, int line)
    {
        const std::optional<Leaf> given = leaf(node, setting);
        if (!given)
            return;
        // Escapes, length and, without the tag, the send's check are all handled there; either the
        // bytes or an error comes back.
        TitleBytes bytes = importable_title(given->text, given->is_unchecked);
        if (!bytes.bytes) {
            error(given->line, setting, bytes.error);
            return;
        }
        image_.page_title[static_cast<std::size_t>(line)] = std::move(*bytes.bytes);
    }

    void hold_time(const YAML::Node& node, const std::string& setting)
    {
        const std::optional<Leaf> given = leaf(node, setting);
        if (!given)
            return;
        TitleBytes bytes = escaped_title_bytes(given->text);
        if (!bytes.bytes) {
            error(given->line, setting, bytes.error);
            return;
        }
        // Even with !unchecked the text must fit the settings file, which keeps three characters
        // and ends the field at a CR, LF or zero byte. The explicit length 3 makes the zero byte
        // part of the searched set; without it the literal would end before the zero.
        if (given->is_unchecked
                ? bytes.bytes->size() > 3 ||
                      bytes.bytes->find_first_of(std::string("\r\n\0", 3)) != std::string::npos
                : !is_valid_hold_time(*bytes.bytes)) {
            error(given->line, setting, "\"" + given->text + "\" is not 1 to 3 digits of at least 3 seconds");
            return;
        }
        image_.alarm_hold_time = *bytes.bytes;
    }

    int seen() const { return seen_; }

private:
    // The working copy of an import, not the caller's image. Its page mode must be set before page
    // values are read.
    ConfigImage& image_;
    TextImportResult& result_;
    int seen_ = 0;
};

// The reverse of the key builders: checks the prefix and returns the index from 0, or nothing for
// a key outside 1..count. With the prefix "日 ", the key "日 03" gives 2.
std::optional<int> numbered_key(std::string_view key, std::string_view prefix, int count)
{
    if (!key.starts_with(prefix))
        return std::nullopt;
    key.remove_prefix(prefix.size());
    const std::optional<Int> number = parse_int(key);
    // Matches the writer: three digits when the count is above 99, as for title lines, else two.
    // The exact width refuses "日 3" where "日 03" is meant.
    const std::size_t width = count > 99 ? 3 : 2;
    if (!number || key.size() != width || *number < 1 || *number > count)
        return std::nullopt;
    return *number - 1;
}

// One nested call of pairs() for each level of the text. Each lambda returns false for a key it
// does not know, and pairs() reports that with the path built so far. `image` must be the object
// the reader was built with, since titles and hold time are stored through the reader and the
// other fields through this reference.
void read_groups(Reader& reader, ConfigImage& image, const YAML::Node& root)
{
    reader.pairs(root, "", [&](const std::string& group, const YAML::Node& node) {
        if (group == kPagesGroup) {
            reader.pairs(node, group, [&](const std::string& key, const YAML::Node& line_node) {
                const std::optional<int> line = numbered_key(key, "", kTitleLines);
                if (!line)
                    return false;
                const auto i = static_cast<std::size_t>(*line);
                const std::string where = group + " " + key;
                reader.pairs(line_node, where, [&](const std::string& name, const YAML::Node& value) {
                    if (name == kTitleKey) {
                        reader.title(value, where + " " + name, *line);
                        return true;
                    }
                    // The key is matched against the names in the descriptor table, and the
                    // pointer to member then selects the array that the line index points into. A
                    // new descriptor is read without a change here.
                    for (const PerPageSetting& per_page : per_page_settings()) {
                        if (per_page.name == name) {
                            reader.value(value, where + " " + name, per_page.value, per_page.minimum,
                                         per_page.maximum, per_page.entries, (image.*per_page.field)[i]);
                            return true;
                        }
                    }
                    return false;
                });
                return true;
            });
            return true;
        }
        if (group == kScheduleGroup) {
            reader.pairs(node, group, [&](const std::string& key, const YAML::Node& day_node) {
                const std::optional<int> day = numbered_key(key, "日 ", kScheduleDays);
                if (!day)
                    return false;
                reader.pairs(
                    day_node, group + " " + key, [&](const std::string& name, const YAML::Node& entry_node) {
                        const std::optional<int> entry = numbered_key(name, "パターン番号 ",
                                                                      kScheduleEntries);
                        if (!entry)
                            return false;
                        const auto d = static_cast<std::size_t>(*day);
                        const auto e = static_cast<std::size_t>(*entry);
                        const std::string where = group + " " + key + " " + name;
                        // The three field names are fixed words, the same as write_schedule puts
                        // out.
                        reader.pairs(
                            entry_node, where, [&](const std::string& field, const YAML::Node& value) {
                                if (field == "hour")
                                    reader.value(value, where + " hour", SettingValue::number, 0,
                                                 kScheduleHourMaximum, {}, image.schedule_hour[d][e]);
                                else if (field == "minute")
                                    reader.value(value, where + " minute", SettingValue::number, 0,
                                                 kScheduleMinuteMaximum, {}, image.schedule_minute[d][e]);
                                else if (field == "page")
                                    reader.schedule_page(value, where + " page", image.schedule_page[d][e]);
                                else
                                    return false;
                                return true;
                            });
                        return true;
                    });
                return true;
            });
            return true;
        }
        // Pages and schedule were handled above, so a group not named in kSingleGroups is an
        // unknown key.
        if (std::find(kSingleGroups.begin(), kSingleGroups.end(), group) == kSingleGroups.end())
            return false;
        reader.pairs(node, group, [&](const std::string& name, const YAML::Node& value) {
            const std::string setting = setting_label(group, name);
            for (const SingleSetting& single : single_settings()) {
                // Group and name must both match, so a setting placed under the wrong group is
                // reported as unknown instead of being taken.
                if (single.group == group && single.name == name) {
                    reader.value(value, setting, single.value, single.minimum, single.maximum, single.entries,
                                 image.*single.field);
                    return true;
                }
            }
            if (group == kHoldTimeGroup && name == kHoldTimeName) {
                reader.hold_time(value, setting);
                return true;
            }
            if (group == kHoldTimeGroup && name == kConnectorGroup) {
                reader.pairs(value, std::string(kConnectorGroup),
                             [&](const std::string& key, const YAML::Node& page) {
                                 // The key is compared with the one the writer builds for each
                                 // input, so exactly the written spelling is accepted.
                                 for (int input = 0; input < kConnectorInputs; ++input) {
                                     if (key == connector_key(input)) {
                                         reader.value(page, setting_label(kConnectorGroup, key),
                                                      SettingValue::page, 0, kTitleLines - 1, {},
                                                      image.connector_page[static_cast<std::size_t>(input)]);
                                         return true;
                                     }
                                 }
                                 return false;
                             });
                return true;
            }
            return false;
        });
        // True even if values inside the group had errors: the group itself is known and those
        // errors are already recorded.
        return true;
    });
}

}  // namespace

std::string settings_yaml(const ConfigImage& image)
{
    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::Comment("TQZ-470NRV settings (docs/settings-yaml.md)");
    out << YAML::BeginMap;
    for (const std::string_view group : kSingleGroups) {
        // The map is opened for each group, so all of them appear in the text in the order of
        // kSingleGroups.
        out << YAML::Key << std::string(group) << YAML::Value << YAML::BeginMap;
        write_singles(out, image, group);
        out << YAML::EndMap;
    }
    write_pages(out, image);
    write_schedule(out, image);
    out << YAML::EndMap;
    // The characters belong to the emitter, so they are copied before it goes out of scope.
    std::string text = out.c_str();
    text += '\n';
    return text;
}

// All or nothing: with any error the image stays as it was and `ok` stays false. Settings that the
// text leaves out keep the value they have in `image` and are counted in `missing`.
TextImportResult import_settings_yaml(std::string_view text, ConfigImage& image)
{
    TextImportResult result;
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
        // Text that cannot be parsed has no tree to walk, so this single error is the whole
        // result.
        result.errors.push_back({e.mark.line >= 0 ? e.mark.line + 1 : 0, "", "not YAML: " + e.msg});
        return result;
    }
    if (!root.IsMap()) {
        result.errors.push_back({line_of(root), "", "the file holds no map of settings groups"});
        return result;
    }
    // Starting from a copy gives absent keys their present values. It lives on the heap because
    // the image is large.
    auto work = std::make_unique<ConfigImage>(image);
    Reader reader(*work, result);
    // The page mode first: the pages of the text are pages of its mode.
    try {
        // A look ahead that reports nothing. The walk meets the page mode again as a normal
        // setting, and checks and counts it there.
        const YAML::Node mode = root["その他"]["ページ モード"];
        if (mode && mode.IsScalar()) {
            if (const std::optional<Int> value = entry_value({"Line 1", "Line 2"}, mode.Scalar()))
                work->page_mode = *value;
            else if (mode.Tag() == kUncheckedTag)
                work->page_mode = parse_int(mode.Scalar()).value_or(work->page_mode);
        }
    } catch (const YAML::Exception&) {
        // A group that is no map: reported by the walk below.
    }
    try {
        read_groups(reader, *work, root);
    } catch (const YAML::Exception& e) {
        // An exception during the walk becomes a normal error entry, so the import is refused and
        // the errors found before it are kept.
        reader.error(e.mark.line >= 0 ? e.mark.line + 1 : 0, "", e.msg);
    }
    // Set for a refused text too. It counts values that were not found, not values that were
    // wrong.
    result.missing = std::max(0, kSettingCount - reader.seen());
    if (!result.errors.empty())
        return result;
    image = *work;
    result.ok = true;
    return result;
}

// Undoes the escapes, checks the length and then, without !unchecked, asks whether the send could
// encode the title. The result holds either the bytes or an error text.
TitleBytes importable_title(std::string_view text, bool is_unchecked)
{
    TitleBytes title = escaped_title_bytes(text);
    if (!title.bytes)
        return title;
    const std::string bytes = std::move(*title.bytes);
    // A moved-from string still leaves the optional filled, and callers take a filled optional for
    // success. It is emptied here and filled again once all checks have passed.
    title.bytes.reset();
    // Applies with !unchecked as well, since the slot cannot hold more bytes.
    if (bytes.size() > kTitleMaxStoredBytes) {
        title.error = "the title is longer than the " + std::to_string(kTitleMaxStoredBytes) +
                      " bytes a title can hold";
        return title;
    }
    if (!is_unchecked) {
        // The send's own check, on a scratch image (one thread; the image is large).
        static ConfigImage scratch;
        scratch.page_title[0] = bytes;
        if (!encode_title_command(scratch, 0)) {
            title.error = std::string(kJisWarning) +
                          " (at most 28 full-width characters of JIS levels 1 and 2; the send refuses it)";
            return title;
        }
    }
    title.bytes = bytes;
    return title;
}

std::string import_error_line(const std::string& file, const TextImportError& error)
{
    std::string line = file;
    if (error.line > 0)
        line += ":" + std::to_string(error.line);
    line += ": ";
    if (!error.setting.empty())
        line += error.setting + ": ";
    return line + error.message;
}

}  // namespace tqz
