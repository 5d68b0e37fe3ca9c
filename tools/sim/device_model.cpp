#include "device_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_transfer.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/link_io.h"
#include "core/link/link_state.h"
#include "core/link/prompter.h"
#include "core/link/session.h"
#include "core/link/reply_decoders.h"
#include "core/model/field_encoding.h"

namespace tqz::sim {

namespace {

constexpr std::string_view kEnd = "\r\n";

using Reply = std::optional<std::string>;

std::string acknowledged()
{
    return "GO\r\n";
}

// A decimal field of `count` digits at `pos` whose value lies in lo..hi.
std::optional<int> field_in(std::string_view text, std::size_t pos, std::size_t count, int lo, int hi)
{
    const std::optional<int> value = parse_decimal_field(text, pos, count);
    if (!value || *value < lo || *value > hi)
        return std::nullopt;
    return value;
}

bool letter_in(std::string_view text, std::size_t pos, std::string_view allowed)
{
    return pos < text.size() && allowed.find(text[pos]) != std::string_view::npos;
}

bool all_letters_in(std::string_view text, std::size_t pos, std::string_view allowed)
{
    if (pos > text.size())
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                       [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// A page field 001..256, whatever the page mode: the device holds 256 pages' worth of every
// setting, and a send-all run sends the schedules and the power-on page before the page
// mode, so pages of the mode to come must be taken. A page mode change then drops the pages
// the new mode lacks.
std::optional<int> line_field(std::string_view text, std::size_t pos)
{
    return field_in(text, pos, 3, 1, kTitleLines);
}

struct Rule;
using Handler = Reply (*)(DeviceState&, std::string_view command, const Rule&);
using Builder = std::string (*)(const ConfigImage&);

// One command form. A command matches a rule when it begins with `prefix` and has exactly
// `length` characters (CR LF and address not counted); the first matching rule decides.
struct Rule {
    std::string_view prefix;
    std::size_t length;
    Handler handler;
    ReplyDecoder decoder = nullptr;  // applies a set command that has a reply layout
    std::string_view letters = {};   // the letters a one-letter setting may end in
    Builder builder = nullptr;       // builds the reply of a read command
};

// ---- set commands applied by a core decoder ---------------------------------------------

// A one-letter setting ("ADON", "TSDR3", "ESMC"): the last character must be one of the
// letters the setting has; the core's decoder then stores it.
Reply set_letter(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!letter_in(command, command.size() - 1, rule.letters))
        return std::nullopt;
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    return acknowledged();
}

// A setting whose decoder checks every field itself ("ACA", "RCA", "CA", "PAST" + 256 times).
Reply set_decoded(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    return acknowledged();
}

// "CA" nnn + 28 codes: a title is taken only when every code is one the device can show (a
// JIS character or a user-defined character), so that reading it back gives what was sent.
Reply set_title(DeviceState& state, std::string_view command, const Rule& rule)
{
    const std::optional<int> line = line_field(command, 2);
    if (!line)
        return std::nullopt;
    std::string& title = state.image.page_title[static_cast<std::size_t>(*line - 1)];
    const std::string before = title;
    if (rule.decoder(state.image, command)) {
        const std::optional<std::string> back = encode_title_command(state.image, *line - 1);
        if (back && std::string_view(*back).substr(0, command.size()) == command)
            return acknowledged();
    }
    title = before;
    return std::nullopt;
}

// "EIA"/"EGA"/"EAA" ddd.ddd.ddd.ddd: the decoder reads the digits, the dots are checked here.
Reply set_eth_address(DeviceState& state, std::string_view command, const Rule& rule)
{
    for (const std::size_t dot : {6u, 10u, 14u}) {
        if (command[dot] != '.')
            return std::nullopt;
    }
    return set_decoded(state, command, rule);
}

// "ADT" ddd: at least 3 seconds, as the program itself requires.
Reply set_hold_time(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!field_in(command, 3, 3, 3, 999))
        return std::nullopt;
    return set_decoded(state, command, rule);
}

// "IDOT"/"IDOB" ddd: display offsets 000..104.
Reply set_offset(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!field_in(command, 4, 3, 0, 104))
        return std::nullopt;
    return set_decoded(state, command, rule);
}

// "EPN" ddddd: a TCP port 00001..65535.
Reply set_port(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!field_in(command, 3, 5, 1, 65535))
        return std::nullopt;
    return set_decoded(state, command, rule);
}

// "RMBIN", "RMBIT", "RMOPE".
Reply set_remote_mode(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (command != "RMBIN" && command != "RMBIT" && command != "RMOPE")
        return std::nullopt;
    return set_decoded(state, command, rule);
}

// "IDP" + 256 letters T/B.
Reply set_all_title_positions(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!all_letters_in(command, 3, "TB"))
        return std::nullopt;
    return set_decoded(state, command, rule);
}

// "SD" dd + 24 entries hh mm ppp: every field is checked before the decoder stores the day;
// a page is 001..256, "PAS" or "000" (off).
Reply set_schedule_day(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!field_in(command, 2, 2, 1, kScheduleDays))
        return std::nullopt;
    for (std::size_t entry = 0; entry < kScheduleEntries; ++entry) {
        const std::size_t at = 4 + 7 * entry;
        if (!field_in(command, at, 2, 0, 23) || !field_in(command, at + 2, 2, 0, 59))
            return std::nullopt;
        if (command.substr(at + 4, 3) == "PAS")
            continue;
        if (!field_in(command, at + 4, 3, 0, kTitleLines))
            return std::nullopt;
    }
    return set_decoded(state, command, rule);
}

// "POSP" ddd, a page 001..256.
Reply set_power_on_page(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!line_field(command, 4))
        return std::nullopt;
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    state.power_on_pas = false;
    return acknowledged();
}

// "POSPAS".
Reply set_power_on_pas(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    state.power_on_pas = true;
    return acknowledged();
}

// "P" ddd, a page 001..256.
Reply set_display_page(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!line_field(command, 1))
        return std::nullopt;
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    state.display_page_pas = false;
    return acknowledged();
}

// "PAS": display the pages by automatic switching.
Reply set_display_pas(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!rule.decoder(state.image, command))
        return std::nullopt;
    state.display_page_pas = true;
    return acknowledged();
}

// "IDPM1" / "IDPM2". The page count changes with the mode: what meant PAS keeps meaning PAS
// (the core's decoder moves it), and pages that the new mode does not have are dropped:
// schedule entries become off, the power-on and display pages become page 1. Connector
// assignments are kept as they are.
Reply set_page_mode(DeviceState& state, std::string_view command, const Rule& rule)
{
    ConfigImage& image = state.image;
    if (!letter_in(command, 4, rule.letters))
        return std::nullopt;
    const int old_count = page_count(image);
    if (!rule.decoder(image, command))
        return std::nullopt;
    const int count = page_count(image);
    if (count == old_count)
        return acknowledged();
    for (std::size_t day = 0; day < kScheduleDays; ++day) {
        for (std::size_t entry = 0; entry < kScheduleEntries; ++entry) {
            std::int32_t& page = image.schedule_page[day][entry];
            if (page > count)
                page = kScheduleOff;
        }
    }
    if (state.power_on_pas)
        image.power_on_page = count;
    else if (image.power_on_page >= count)
        image.power_on_page = 0;
    if (state.display_page_pas)
        image.display_page = count;
    else if (image.display_page >= count)
        image.display_page = 0;
    return acknowledged();
}

// ---- set commands without a reply layout -------------------------------------------------

// "IDP" ddd T/B: the position of one title line.
Reply set_title_position(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<int> line = line_field(command, 3);
    if (!line || !letter_in(command, 6, "TB"))
        return std::nullopt;
    state.image.title_position[static_cast<std::size_t>(*line - 1)] = command[6] == 'T' ? 0 : 1;
    return acknowledged();
}

// "PAST" ddd tt: the switching time of one page.
Reply set_switch_time(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<int> line = line_field(command, 4);
    const std::optional<int> time = parse_decimal_field(command, 7, 2);
    if (!line || !time)
        return std::nullopt;
    state.image.auto_switch_time[static_cast<std::size_t>(*line - 1)] = *time;
    return acknowledged();
}

// "PAST" + 128 times: what the program sends in 2-line mode; the other pages keep theirs.
Reply set_half_switch_times(DeviceState& state, std::string_view command, const Rule&)
{
    std::array<std::int32_t, kTitleLines / 2> times{};
    for (std::size_t page = 0; page < times.size(); ++page) {
        const std::optional<int> time = parse_decimal_field(command, 4 + 2 * page, 2);
        if (!time)
            return std::nullopt;
        times[page] = *time;
    }
    std::copy(times.begin(), times.end(), state.image.auto_switch_time.begin());
    return acknowledged();
}

// "IDON" / "IDOF".
Reply set_display_on_off(DeviceState& state, std::string_view command, const Rule& rule)
{
    if (!letter_in(command, 3, rule.letters))
        return std::nullopt;
    state.display_on = command[3] == 'N';
    return acknowledged();
}

bool leap_year(int year)
{
    return year % 4 == 0;  // 2000..2099
}

int days_in_month(int year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && leap_year(year))
        return 29;
    return kDays[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
}

// "DSY" "DSM" "DSD" "TSH" "TSM" "TSS" with two digits. The day is not checked against the
// month (the program offers 1..31 for every month, and so does the device).
Reply set_clock_field(DeviceState& state, std::string_view command, const Rule& rule)
{
    struct Field {
        std::string_view mnemonic;
        int lo;
        int hi;
        int DeviceClock::*member;
    };
    static constexpr std::array<Field, 6> kFields{{
        {"DSY", 0, 99, &DeviceClock::year},
        {"DSM", 1, 12, &DeviceClock::month},
        {"DSD", 1, 31, &DeviceClock::day},
        {"TSH", 0, 23, &DeviceClock::hour},
        {"TSM", 0, 59, &DeviceClock::minute},
        {"TSS", 0, 59, &DeviceClock::second},
    }};
    for (const Field& field : kFields) {
        if (field.mnemonic != rule.prefix)
            continue;
        const std::optional<int> value = field_in(command, 3, 2, field.lo, field.hi);
        if (!value)
            return std::nullopt;
        state.clock.*field.member = *value;
        return acknowledged();
    }
    return std::nullopt;
}

// "TSA": the 30-second correction. Seconds 00..29 go back to 00, seconds 30..59 forward to
// the next minute, with the carry through hour, day, month and year.
Reply correct_thirty_seconds(DeviceState& state, std::string_view, const Rule&)
{
    DeviceClock& c = state.clock;
    const bool forward = c.second >= 30;
    c.second = 0;
    if (!forward)
        return acknowledged();
    if (++c.minute < 60)
        return acknowledged();
    c.minute = 0;
    if (++c.hour < 24)
        return acknowledged();
    c.hour = 0;
    if (++c.day <= days_in_month(c.year, c.month))
        return acknowledged();
    c.day = 1;
    if (++c.month <= 12)
        return acknowledged();
    c.month = 1;
    c.year = (c.year + 1) % 100;
    return acknowledged();
}

// ---- glyphs -------------------------------------------------------------------------------

std::optional<GlyphSize> size_of_letter(char letter)
{
    for (const GlyphSize size : kGlyphSizes) {
        if (glyph_geometry(size).letter == letter)
            return size;
    }
    return std::nullopt;
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "GRL"/"GRM"/"GRS" nnn + D digits: stores the glyph of a registration. The device keeps
// pixels, not characters: lower-case digits (possible in a list file) are kept upper-case.
Reply register_glyph(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<GlyphSize> size = size_of_letter(command[2]);
    if (!size)
        return std::nullopt;
    const GlyphGeometry& g = glyph_geometry(*size);
    const std::optional<int> number = field_in(command, 3, 3, 1, g.registrations);
    const std::string_view digits = command.substr(6);
    if (!number || digits.size() != static_cast<std::size_t>(g.digits) ||
        !std::all_of(digits.begin(), digits.end(), is_hex_digit))
        return std::nullopt;
    const std::span<char> slot = glyph_slot(state.image, *size, *number - 1);
    std::transform(digits.begin(), digits.end(), slot.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    return acknowledged();
}

// "RFBML"/"RFBMM"/"RFBMS" + a character code in hex: "FBMx", the code again as the four
// characters the program does not examine, and the D digits. The code of a registration
// gives its glyph; any other code (an ordinary character, as the editor's sample read asks
// for) gives an empty glyph: the simulator has no font.
Reply read_glyph(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<GlyphSize> size = size_of_letter(command[4]);
    const std::optional<std::uint8_t> high = parse_hex_field(command, 5);
    const std::optional<std::uint8_t> low = parse_hex_field(command, 7);
    if (!size || !high || !low)
        return std::nullopt;
    const auto code = static_cast<std::uint16_t>(*high << 8 | *low);
    const GlyphGeometry& g = glyph_geometry(*size);
    for (int index = 0; index < g.registrations; ++index) {
        if (glyph_device_code(*size, index) == code)
            return glyph_reply(*size, code, glyph_slot(std::as_const(state.image), *size, index));
    }
    const std::string empty(static_cast<std::size_t>(g.digits), '0');
    return glyph_reply(*size, code, empty);
}

// "G" nnn "P" nnn "I" nn: puts the device code of registration nnn into title line nnn at
// character position nn (01..28), replacing the character there. The code depends only on
// the registration number, the same for the three sizes (the command carries no size).
Reply insert_glyph(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<int> number = field_in(command, 1, 3, 1, kTitleLines);
    const std::optional<int> line = line_field(command, 5);
    const std::optional<int> position = field_in(command, 9, 2, 1, 28);
    if (!number || command[4] != 'P' || !line || command[8] != 'I' || !position)
        return std::nullopt;
    // Edit the title in its wire form and store it back the way a title command is stored.
    std::optional<std::string> title = encode_title_command(state.image, *line - 1);
    if (!title)
        return std::nullopt;  // a title the device could not hold (only from a loaded file)
    const std::optional<std::uint16_t> device_code = glyph_device_code(GlyphSize::small, *number - 1);
    if (!device_code)
        return std::nullopt;
    std::string code;
    append_hex4(code, *device_code);
    title->replace(5 + 4 * static_cast<std::size_t>(*position - 1), 4, code);
    if (!decode_title_reply(state.image, *title))
        return std::nullopt;
    return acknowledged();
}

// ---- read commands ------------------------------------------------------------------------

Reply read_built(DeviceState& state, std::string_view, const Rule& rule)
{
    return rule.builder(state.image);
}

// "RCA" nnn: the title of line nnn as its title command.
Reply read_title(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<int> line = line_field(command, 3);
    if (!line)
        return std::nullopt;
    return encode_title_command(state.image, *line - 1);
}

// "RSD" dd: the schedule of day dd.
Reply read_schedule_day(DeviceState& state, std::string_view command, const Rule&)
{
    const std::optional<int> day = field_in(command, 3, 2, 1, kScheduleDays);
    if (!day)
        return std::nullopt;
    return schedule_day_command(state.image, *day - 1);
}

// "RADT": E3 for a hold time the device could not hold (only from a loaded file).
Reply read_hold_time(DeviceState& state, std::string_view, const Rule&)
{
    return alarm_hold_time_command(state.image);
}

Reply read_display_on_off(DeviceState& state, std::string_view, const Rule&)
{
    return display_on_off_command(state.display_on ? 1 : 0);
}

// The device answers a read of the switching times with all 256 pages, whatever its mode.
std::string all_256_switch_times(const ConfigImage& image)
{
    return auto_switch_times_command(image, kTitleLines);
}

std::string active_address_reply(const ConfigImage& image)
{
    return eth_address_command("EAA", image.eth_active_address);
}

std::string gateway_reply(const ConfigImage& image)
{
    return eth_address_command("EGA", image.eth_gateway);
}

std::string ip_address_reply(const ConfigImage& image)
{
    return eth_address_command("EIA", image.eth_ip_address);
}

// The device's port is always a valid one: "EPN" refuses anything else.
std::string port_reply(const ConfigImage& image)
{
    return eth_port_command(image).value_or("EPN" + image.port_number + "\r\n");
}

constexpr std::size_t kAddressCommand = 3 + 15;
constexpr std::size_t kTitleCommand = 5 + 112;
constexpr std::size_t kScheduleCommand = 4 + 7 * kScheduleEntries;

// Every command the device knows. Where a mnemonic has several forms they differ in length
// ("RCA" + 3 digits reads a title, "RCA" + 24 digits sets the remote connectors).
const std::array kRules{
    // Date and time.
    Rule{"DSY", 5, set_clock_field},
    Rule{"DSM", 5, set_clock_field},
    Rule{"DSD", 5, set_clock_field},
    Rule{"TSH", 5, set_clock_field},
    Rule{"TSM", 5, set_clock_field},
    Rule{"TSS", 5, set_clock_field},
    Rule{"TSA", 3, correct_thirty_seconds},
    Rule{"TSDR", 5, set_letter, decode_date_range, "12345678"},
    Rule{"TSDO", 5, set_letter, decode_date_display, "FN"},
    Rule{"TSDS", 5, set_letter, decode_date_size, "SN"},
    // Alarm and remote.
    Rule{"AM", 3, set_letter, decode_alarm_mode, "IE"},
    Rule{"ADT", 6, set_hold_time, decode_alarm_hold_time},
    Rule{"AP", 3, set_letter, decode_alarm_polarity, "MB"},
    Rule{"ADO", 4, set_letter, decode_alarm_display, "FN"},
    Rule{"ARO", 4, set_letter, decode_alarm_return, "FN"},
    Rule{"ACA", 27, set_decoded, decode_alarm_connectors},
    Rule{"RM", 5, set_remote_mode, decode_remote_mode},
    Rule{"RCA", 27, set_decoded, decode_remote_connectors},
    // Ethernet.
    Rule{"EIA", kAddressCommand, set_eth_address, decode_eth_ip_address},
    Rule{"EGA", kAddressCommand, set_eth_address, decode_eth_gateway},
    Rule{"EAA", kAddressCommand, set_eth_address, decode_eth_active_address},
    Rule{"ESM", 4, set_letter, decode_eth_subnet_class, "ABC"},
    Rule{"EPN", 8, set_port, decode_port_number},
    Rule{"ECTO", 5, set_letter, decode_eth_connection_try, "FN"},
    Rule{"EKAO", 5, set_letter, decode_eth_keep_alive, "FN"},
    Rule{"ETR", 4, set_letter, decode_eth_time_register, "123456"},
    // Titles, positions, switching times, display page, schedule.
    Rule{"CA", kTitleCommand, set_title, decode_title},
    Rule{"IDP", 7, set_title_position},
    Rule{"IDP", 3 + kTitleLines, set_all_title_positions, decode_title_positions},
    Rule{"PAST", 9, set_switch_time},
    Rule{"PAST", 4 + kTitleLines, set_half_switch_times},
    Rule{"PAST", 4 + 2 * kTitleLines, set_decoded, decode_auto_switch_times},
    Rule{"PAS", 3, set_display_pas, decode_display_page},
    Rule{"P", 4, set_display_page, decode_display_page},
    Rule{"IDO", 4, set_display_on_off, nullptr, "NF"},
    Rule{"SD", kScheduleCommand, set_schedule_day, decode_schedule_day},
    // Other display settings.
    Rule{"CI", 3, set_letter, decode_connector_input, "AR"},
    Rule{"POSPAS", 6, set_power_on_pas, decode_power_on_page},
    Rule{"POSP", 7, set_power_on_page, decode_power_on_page},
    Rule{"IDPM", 5, set_page_mode, decode_page_mode, "12"},
    Rule{"CFST", 5, set_letter, decode_font_size_top, "SML"},
    Rule{"CFSB", 5, set_letter, decode_font_size_bottom, "SML"},
    Rule{"IDOT", 7, set_offset, decode_offset_top},
    Rule{"IDOB", 7, set_offset, decode_offset_bottom},
    Rule{"VLBC", 5, set_letter, decode_video_loss_background, "NB"},
    // User-defined characters.
    Rule{"G", 11, insert_glyph},
    Rule{"GRL", 6 + 576, register_glyph},
    Rule{"GRM", 6 + 256, register_glyph},
    Rule{"GRS", 6 + 144, register_glyph},
    Rule{"RFBM", 9, read_glyph},
    // Reads of the full read-back run.
    Rule{"RCA", 6, read_title},
    Rule{"RSD", 5, read_schedule_day},
    Rule{"RACA", 4, read_built, nullptr, {}, alarm_connectors_command},
    Rule{"RAD", 3, read_built, nullptr, {}, alarm_display_command},
    Rule{"RADT", 4, read_hold_time},
    Rule{"RAM", 3, read_built, nullptr, {}, alarm_mode_command},
    Rule{"RAP", 3, read_built, nullptr, {}, alarm_polarity_command},
    Rule{"RAR", 3, read_built, nullptr, {}, alarm_return_command},
    Rule{"RCFST", 5, read_built, nullptr, {}, font_size_top_command},
    Rule{"RCFSB", 5, read_built, nullptr, {}, font_size_bottom_command},
    Rule{"RCI", 3, read_built, nullptr, {}, connector_input_command},
    Rule{"RIDOB", 5, read_built, nullptr, {}, offset_bottom_command},
    Rule{"RIDOT", 5, read_built, nullptr, {}, offset_top_command},
    Rule{"RIDP", 4, read_built, nullptr, {}, all_title_positions_command},
    Rule{"RIDPM", 5, read_built, nullptr, {}, page_mode_command},
    Rule{"RPAST", 5, read_built, nullptr, {}, all_256_switch_times},
    Rule{"RPOSP", 5, read_built, nullptr, {}, power_on_page_command},
    Rule{"RRM", 3, read_built, nullptr, {}, remote_mode_command},
    Rule{"RTSD", 4, read_built, nullptr, {}, date_display_command},
    Rule{"RTSDR", 5, read_built, nullptr, {}, date_range_command},
    Rule{"RTSDS", 5, read_built, nullptr, {}, date_size_command},
    // Reads of the Ethernet read run.
    Rule{"REAA", 4, read_built, nullptr, {}, active_address_reply},
    Rule{"REGA", 4, read_built, nullptr, {}, gateway_reply},
    Rule{"REIA", 4, read_built, nullptr, {}, ip_address_reply},
    Rule{"RECT", 4, read_built, nullptr, {}, eth_connection_try_command},
    Rule{"REKA", 4, read_built, nullptr, {}, eth_keep_alive_command},
    Rule{"REPN", 4, read_built, nullptr, {}, port_reply},
    Rule{"RESM", 4, read_built, nullptr, {}, eth_subnet_command},
    Rule{"RETR", 4, read_built, nullptr, {}, eth_time_register_command},
    Rule{"REMA", 4, read_built, nullptr, {}, mac_address_reply},
    Rule{"RVN", 3, read_built, nullptr, {}, firmware_version_reply},
    // Reads the program does not send, for checking what the device holds.
    Rule{"RP", 2, read_built, nullptr, {}, display_page_command},
    Rule{"RIDO", 4, read_display_on_off},
    Rule{"RVLBC", 5, read_built, nullptr, {}, video_loss_background_command},
};

}  // namespace

bool is_fail_reply(std::string_view word)
{
    static constexpr std::array<std::string_view, 6> kWords{"E0", "E1", "E2", "E3", "GN", "MENU"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

std::optional<std::string> execute_command(DeviceState& state, std::string_view command)
{
    for (const Rule& rule : kRules) {
        if (command.size() == rule.length && command.substr(0, rule.prefix.size()) == rule.prefix)
            return rule.handler(state, command, rule);
    }
    return std::nullopt;
}

DeviceModel::DeviceModel()
{
    LinkState unused_link;
    reset_config_image(state_.image, unused_link);
    state_.image.eth_mac_address = kDefaultMacAddress;
    state_.image.firmware_version = kDefaultFirmwareVersion;
}

void DeviceModel::set_address(std::optional<int> address)
{
    if (address && (*address < 0 || *address >= kBroadcastAddress))
        address.reset();
    address_ = address;
}

std::string DeviceModel::framed(std::string_view reply) const
{
    if (!address_)
        return std::string(reply);
    return two_digits(*address_) + std::string(reply);
}

std::string DeviceModel::handle_frame(std::string_view frame)
{
    bool broadcast = false;
    std::string_view command = frame;
    if (address_) {
        const Frame unframed = unframe_command(frame, true);
        if (unframed.broadcast)
            broadcast = true;
        else if (unframed.address != *address_)
            return {};  // another unit's line, or no address at all
        command = unframed.command;
    }
    ++commands_received_;
    const bool answers = !broadcast && !faults_.silent;
    if (faults_.fail_at != 0 && commands_received_ == faults_.fail_at)
        return answers ? framed(faults_.fail_with + std::string(kEnd)) : std::string();

    if (!faults_.ignore_set.empty() && command.starts_with(faults_.ignore_set))
        return answers ? framed(acknowledged()) : std::string();

    std::optional<std::string> reply;
    if (command.size() >= kEnd.size() && command.substr(command.size() - kEnd.size()) == kEnd)
        reply = execute_command(state_, command.substr(0, command.size() - kEnd.size()));
    if (!answers)
        return {};
    return framed(reply ? *reply : "E3\r\n");
}

std::string DeviceModel::handle_overlong(std::string_view head)
{
    bool broadcast = false;
    if (address_) {
        const Frame unframed = unframe_command(head, true);
        if (unframed.broadcast)
            broadcast = true;
        else if (unframed.address != *address_)
            return {};
    }
    if (broadcast || faults_.silent)
        return {};
    return framed("E3\r\n");
}

namespace {

// Collects the frames of a run instead of sending them.
class FrameCollector : public LinkIo {
public:
    std::vector<std::string> frames;
    void serial_write(std::string_view frame) override { frames.emplace_back(frame); }
    bool tcp_write(const LinkState&, std::string_view) override { return false; }
    long tcp_receive(const LinkState&, char*, std::size_t, std::chrono::steady_clock::time_point) override
    {
        return -1;
    }
};

class QuietPrompter : public Prompter {
public:
    void message(std::string_view, std::string_view, BoxIcon, bool) override {}
    bool ask(std::string_view, std::string_view) override { return true; }
};

// What a device would refuse of `image` if the program sent it whole: the send-all run's
// commands applied in order to a scratch device. Empty when every one is taken.
std::optional<std::string> first_refused_setting(const ConfigImage& image)
{
    ConfigImage program = image;
    LinkState link;
    FrameCollector io;
    QuietPrompter prompter;
    Session session{program, link, io, prompter};
    DeviceState scratch;
    for (int step = 1; step <= kSendAllSteps; ++step) {
        io.frames.clear();
        const StepOutcome outcome = perform_send_all_step(session, step);
        if (outcome == StepOutcome::title_refused)
            return "title line " + title_line_label(image, step - 1) +
                   " holds a character the device cannot show";
        if (outcome == StepOutcome::hold_time_refused)
            return "the alarm hold time \"" + image.alarm_hold_time + "\" is not 3 seconds or more";
        for (const std::string& frame : io.frames) {
            const std::string_view command = std::string_view(frame).substr(0, frame.size() - kEnd.size());
            if (!execute_command(scratch, command))
                return "a device refuses its setting " + std::string(command.substr(0, 24)) +
                       (command.size() > 24 ? "..." : "") + " (send-all step " + std::to_string(step) + ")";
        }
    }
    return std::nullopt;
}

}  // namespace

SettingsReadResult DeviceModel::load_settings_file(const std::filesystem::path& file)
{
    // Only a file whose every setting a device would take is loaded: out-of-range values of a
    // hand-edited file are refused here with the setting named, instead of surfacing later
    // as a reply the program cannot read.
    ConfigImage loaded = state_.image;
    SettingsReadResult result = read_settings_file(loaded, file, OutOfRange::as_read);
    if (!result.ok)
        return result;
    if (const std::optional<std::string> refused = first_refused_setting(loaded)) {
        result.ok = false;
        result.error = file.string() + ": " + *refused;
        return result;
    }
    ConfigImage& image = state_.image;
    image = std::move(loaded);
    const int count = page_count(image);
    state_.power_on_pas = image.power_on_page == count;
    // The display page is not in the file; it keeps its meaning under the file's page mode.
    if (state_.display_page_pas)
        image.display_page = count;
    else if (image.display_page >= count)
        image.display_page = 0;
    return result;
}

}  // namespace tqz::sim
