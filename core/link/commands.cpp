#include "core/link/commands.h"

#include <algorithm>
#include <array>

#include "core/link/command_link.h"
#include "core/model/field_encoding.h"
#include "core/model/page_values.h"

namespace tqz {

namespace {

// Every command line ends with this; the senders add no line end of their own, so a builder that
// leaves it out would send an unfinished line.
constexpr std::string_view kEnd = "\r\n";

std::string line(std::string_view text)
{
    std::string command(text);
    command += kEnd;
    return command;
}

// For settings with two states. Most callers test for 0, so any other stored value, not just 1,
// selects the second letter.
std::string letter_command(std::string_view mnemonic, bool condition, char if_true, char if_false)
{
    std::string command(mnemonic);
    command += condition ? if_true : if_false;
    command += kEnd;
    return command;
}

// All connectors go in one command, three digits each in array order and without a connector
// number, so the order of connector_page is part of the message.
std::string connectors(std::string_view mnemonic, const ConfigImage& image)
{
    std::string command(mnemonic);
    for (const std::int32_t page : image.connector_page)
        command += three_digits(std::clamp(page, -1, 998) + 1);
    command += kEnd;
    return command;
}

// The page index a page field sends (page 129 of 2-line mode is held as 256); a value that
// is no page at all goes out as it is, for the device to refuse (held to what three digits
// carry, so that the 1-based number never overflows).
int sent_page(const ConfigImage& image, int value)
{
    const int page = page_index_of(image, value);
    return page < 0 ? std::clamp(value, -1, 998) : page;
}

// A font size: 1 medium, 2 large, anything else small.
char font_letter(int size)
{
    return size == 1 ? 'M' : size == 2 ? 'L' : 'S';
}

}  // namespace

// All six fields are checked before the first command is built, so a bad value gives an empty list
// and never a partly set clock. The order is year, month, day, hour, minute, second.
std::vector<std::string> clock_commands(const ClockTime& t)
{
    const auto in = [](int value, int lo, int hi) { return value >= lo && value <= hi; };
    if (!in(t.year, 2000, 2099) || !in(t.month, 1, 12) || !in(t.day, 1, 31) || !in(t.hour, 0, 23) ||
        !in(t.minute, 0, 59) || !in(t.second, 0, 59))
        return {};
    // clock_command takes list positions, not calendar values: the year counts from 2000, and
    // month and day count from 0. For 2024-03-15 the arguments are 24, 2 and 14, which give
    // "DSY24", "DSM03" and "DSD15".
    return {clock_command(ClockField::year, t.year - 2000), clock_command(ClockField::month, t.month - 1),
            clock_command(ClockField::day, t.day - 1),      clock_command(ClockField::hour, t.hour),
            clock_command(ClockField::minute, t.minute),    clock_command(ClockField::second, t.second)};
}

// Month and day get 1 added because their lists start at 1; year, hour, minute and second are sent
// as the index itself. There is no range check here.
std::string clock_command(ClockField field, int combo_index)
{
    switch (field) {
    case ClockField::year:
        return "DSY" + two_digits(combo_index) + std::string(kEnd);
    case ClockField::month:
        return "DSM" + two_digits(combo_index + 1) + std::string(kEnd);
    case ClockField::day:
        return "DSD" + two_digits(combo_index + 1) + std::string(kEnd);
    case ClockField::hour:
        return "TSH" + two_digits(combo_index) + std::string(kEnd);
    case ClockField::minute:
        return "TSM" + two_digits(combo_index) + std::string(kEnd);
    case ClockField::second:
        // Seconds leave the switch and share the final return, so every path returns a string even
        // for a value outside the enumeration.
        break;
    }
    return "TSS" + two_digits(combo_index) + std::string(kEnd);
}

std::string date_range_command(const ConfigImage& image)
{
    std::string command = "TSDR";
    // The index 0 to 7 becomes the digit '1' to '8'. The clamp stops a bad index from producing a
    // character that is not a digit.
    command += static_cast<char>('1' + std::clamp(image.date_range, 0, 7));
    command += kEnd;
    return command;
}

std::string date_display_command(const ConfigImage& image)
{
    return letter_command("TSDO", image.date_display == 0, 'F', 'N');
}

std::string date_size_command(const ConfigImage& image)
{
    return letter_command("TSDS", image.date_size == 0, 'S', 'N');
}

std::string thirty_second_correction_command()
{
    return line("TSA");
}

std::string alarm_mode_command(const ConfigImage& image)
{
    return letter_command("AM", image.alarm_mode == 0, 'I', 'E');
}

// Digits are read from the very start, so a leading blank refuses the text. "12s" gives "ADT012",
// "1000" gives "ADT100" because the fourth digit is ignored, and "2" or an empty text gives no
// command.
std::optional<std::string> alarm_hold_time_command(const ConfigImage& image)
{
    // The decimal digits at the start of the text, at most three; the rest is ignored.
    const std::string& text = image.alarm_hold_time;
    int value = 0;
    std::size_t digits = 0;
    while (digits < 3 && digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || value < 3)
        return std::nullopt;
    return "ADT" + three_digits(value) + std::string(kEnd);
}

std::string alarm_polarity_command(const ConfigImage& image)
{
    return letter_command("AP", image.alarm_polarity == 0, 'M', 'B');
}

std::string alarm_display_command(const ConfigImage& image)
{
    return letter_command("ADO", image.alarm_display == 0, 'F', 'N');
}

std::string alarm_return_command(const ConfigImage& image)
{
    return letter_command("ARO", image.alarm_return == 0, 'F', 'N');
}

std::string alarm_connectors_command(const ConfigImage& image)
{
    return connectors("ACA", image);
}

// An unknown mode falls back to "RMBIN", the same line as mode 0.
std::string remote_mode_command(const ConfigImage& image)
{
    switch (image.remote_mode) {
    case 1:
        return line("RMBIT");
    case 2:
        return line("RMOPE");
    default:
        return line("RMBIN");
    }
}

std::string remote_connectors_command(const ConfigImage& image)
{
    return connectors("RCA", image);
}

std::string dotted_address(const Ipv4& address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

std::string dotted_address_3digits(const Ipv4& address)
{
    std::string text;
    for (std::size_t k = 0; k < address.size(); ++k) {
        if (k != 0)
            text += '.';
        text += three_digits(address[k]);
    }
    return text;
}

std::string eth_address_command(std::string_view mnemonic, const Ipv4& address)
{
    return std::string(mnemonic) + dotted_address_3digits(address) + std::string(kEnd);
}

// Accepts exactly four decimal parts of one to three digits, each at most 255, with single dots
// between them. Leading zeros are allowed and stay decimal, so "010" is 10. Blanks, empty parts
// and trailing text are refused.
std::optional<Ipv4> parse_dotted_address(std::string_view text)
{
    Ipv4 address{};
    std::size_t field = 0;
    std::size_t pos = 0;
    while (field < 4) {
        std::size_t digits = 0;
        int value = 0;
        // At most three digits are taken, so value cannot exceed 999. A fourth digit is left in
        // place and then fails the dot test, or the end test after the last part.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255)
            return std::nullopt;
        address[field++] = static_cast<std::uint8_t>(value);
        if (field < 4) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string eth_subnet_command(const ConfigImage& image)
{
    std::string command = "ESM";
    // Index 0, 1 or 2 becomes 'A', 'B' or 'C'; values outside are held to the nearest end.
    command += static_cast<char>('A' + std::clamp(image.eth_subnet_class, 0, 2));
    command += kEnd;
    return command;
}

std::optional<int> parse_port_number(std::string_view text)
{
    // The length limit also keeps the sum below at 99999 or less, so it cannot overflow before the
    // range test.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Zero is refused although it is all digits; "00080" passes as 80.
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

std::optional<std::string> eth_port_command(const ConfigImage& image)
{
    // The device takes five digits; a shorter number is filled up with leading zeros.
    const std::optional<int> port = parse_port_number(image.port_number);
    if (!port)
        return std::nullopt;
    std::string digits = std::to_string(*port);
    // Port 80 becomes "00080". The accepted port has at most five digits, so the subtraction
    // cannot wrap around.
    digits.insert(0, 5 - digits.size(), '0');
    return "EPN" + digits + std::string(kEnd);
}

std::string eth_connection_try_command(const ConfigImage& image)
{
    return letter_command("ECTO", image.eth_connection_try == 0, 'F', 'N');
}

std::string eth_keep_alive_command(const ConfigImage& image)
{
    return letter_command("EKAO", image.eth_keep_alive == 0, 'F', 'N');
}

std::string eth_time_register_command(const ConfigImage& image)
{
    std::string command = "ETR";
    // Index 0 to 5 goes out as '1' to '6'.
    command += static_cast<char>('1' + std::clamp(image.eth_time_register, 0, 5));
    command += kEnd;
    return command;
}

std::string mac_address_reply(const ConfigImage& image)
{
    return "EMA" + image.eth_mac_address + std::string(kEnd);
}

std::string firmware_version_reply(const ConfigImage& image)
{
    return "VN" + image.firmware_version + std::string(kEnd);
}

// Steps count from 1. A step outside the table gives an empty string, which carries no CR LF and
// stands for a step with nothing to send.
std::string ethernet_read_command(int step)
{
    // The position in this table is the step number, and the two single reads below rely on it:
    // "REMA" must stay ninth and "RVN" tenth, or they would ask for something else.
    static constexpr std::array<std::string_view, 10> kReads{"REAA", "REGA", "REIA", "RECT", "REKA",
                                                             "REPN", "RESM", "RETR", "REMA", "RVN"};
    if (step < 1 || step > static_cast<int>(kReads.size()))
        return {};
    return line(kReads[static_cast<std::size_t>(step - 1)]);
}

std::string mac_address_read_command()
{
    return ethernet_read_command(9);
}

std::string firmware_version_read_command()
{
    return ethernet_read_command(10);
}

// The line check comes before the array access, since `page` is used as an index. Page 0 held at
// the top goes out as "IDP001T".
std::optional<std::string> title_position_command(const ConfigImage& image, int page)
{
    if (!is_title_line(page))
        return std::nullopt;
    std::string command = "IDP" + three_digits(page + 1);
    command += image.title_position[static_cast<std::size_t>(page)] == 0 ? 'T' : 'B';
    command += kEnd;
    return command;
}

// Same mnemonic as the single form but without a page number: one letter for each title line,
// which the receiver can tell apart by position alone.
std::string all_title_positions_command(const ConfigImage& image)
{
    std::string command = "IDP";
    for (const std::int32_t position : image.title_position)
        command += position == 0 ? 'T' : 'B';
    command += kEnd;
    return command;
}

std::optional<std::string> auto_switch_time_command(const ConfigImage& image, int page)
{
    if (!is_title_line(page))
        return std::nullopt;
    return "PAST" + three_digits(page + 1) +
           two_digits(image.auto_switch_time[static_cast<std::size_t>(page)]) + std::string(kEnd);
}

// Covers the pages of the current page mode, not the full array.
std::string all_auto_switch_times_command(const ConfigImage& image)
{
    return auto_switch_times_command(image, page_count(image));
}

// Sends two digits for each page from page 0 on, with no page numbers. Times 5 and 10 for two
// pages give "PAST0510".
std::string auto_switch_times_command(const ConfigImage& image, int pages)
{
    std::string command = "PAST";
    // Keeps the loop inside auto_switch_time whatever count the caller passes; a count of 0 or
    // less sends the bare mnemonic.
    pages = std::clamp(pages, 0, kTitleLines);
    for (int page = 0; page < pages; ++page)
        command += two_digits(image.auto_switch_time[static_cast<std::size_t>(page)]);
    command += kEnd;
    return command;
}

std::string display_page_command(const ConfigImage& image)
{
    // A value equal to the page count lies one past the last page and selects "PAS". It must be
    // tested first, because sent_page would treat it as a page number.
    if (image.display_page == page_count(image))
        return line("PAS");
    return "P" + three_digits(sent_page(image, image.display_page) + 1) + std::string(kEnd);
}

std::string display_on_off_command(int display_on)
{
    return letter_command("IDO", display_on == 0, 'F', 'N');
}

// Builds the whole day in one line: the day number from 01, then for each entry two digits of
// hour, two of minute and three characters of page.
std::optional<std::string> schedule_day_command(const ConfigImage& image, int day)
{
    if (!is_schedule_day(day))
        return std::nullopt;
    const auto d = static_cast<std::size_t>(day);
    const int pages = page_count(image);
    std::string command = "SD" + two_digits(day + 1);
    // Room for 4 leading characters, 24 entries of 7 and the CR LF: 4 + 168 + 2 = 174. It just
    // saves reallocations; the text may grow past it.
    command.reserve(174);
    for (std::size_t entry = 0; entry < kScheduleEntries; ++entry) {
        command += two_digits(image.schedule_hour[d][entry]);
        command += two_digits(image.schedule_minute[d][entry]);
        const int page = image.schedule_page[d][entry];
        // The page field is three characters in each branch, which keeps the later entries at
        // their fixed places. The count itself means "PAS", any other value outside the pages
        // becomes "000", and page 0 becomes "001".
        if (page == pages)
            command += "PAS";
        else if (page > pages || page < 0)
            command += "000";
        else
            command += three_digits(page + 1);
    }
    command += kEnd;
    return command;
}

std::string connector_input_command(const ConfigImage& image)
{
    return letter_command("CI", image.connector_input == 0, 'A', 'R');
}

std::string power_on_page_command(const ConfigImage& image)
{
    // The same choice as in display_page_command with "POS" in front: "POSPAS" for the value equal
    // to the page count, "POSP001" for page 0.
    if (image.power_on_page == page_count(image))
        return line("POSPAS");
    return "POSP" + three_digits(sent_page(image, image.power_on_page) + 1) + std::string(kEnd);
}

// Tests for 1, unlike most two-letter settings here: every value other than 1 goes out as '1',
// which agrees with title_line_label treating just mode 1 as two lines a page.
std::string page_mode_command(const ConfigImage& image)
{
    return letter_command("IDPM", image.page_mode == 1, '2', '1');
}

// The size has three letters, so font_letter makes the choice and the fixed true passes it
// through; the blank is never sent.
std::string font_size_top_command(const ConfigImage& image)
{
    return letter_command("CFST", true, font_letter(image.font_size_top), ' ');
}

std::string font_size_bottom_command(const ConfigImage& image)
{
    return letter_command("CFSB", true, font_letter(image.font_size_bottom), ' ');
}

std::string offset_top_command(const ConfigImage& image)
{
    return "IDOT" + three_digits(image.offset_top) + std::string(kEnd);
}

std::string offset_bottom_command(const ConfigImage& image)
{
    return "IDOB" + three_digits(image.offset_bottom) + std::string(kEnd);
}

std::string video_loss_background_command(const ConfigImage& image)
{
    return letter_command("VLBC", image.video_loss_background == 0, 'N', 'B');
}

// All three arguments count from 0 and go out from 1: 0, 0, 0 gives "G001P001I01". They are not
// checked here, so the caller must keep them in range.
std::string glyph_insertion_command(int glyph_index, int title_line, int insert_position)
{
    return "G" + three_digits(glyph_index + 1) + "P" + three_digits(title_line + 1) + "I" +
           two_digits(insert_position + 1) + std::string(kEnd);
}

std::string title_line_label(const ConfigImage& image, int line_index)
{
    if (image.page_mode != 1)
        return three_digits(line_index + 1);
    return three_digits(line_index / 2 + 1) + (line_index % 2 == 0 ? "T" : "B");
}

namespace {

// A missing command sends nothing and shows nothing; the false result is the only sign, so the
// caller has to tell the operator if that is wanted.
bool send_if_built(Session& s, const std::optional<std::string>& command)
{
    if (!command)
        return false;
    send_command(s, *command);
    return true;
}

}  // namespace

// True means the command was handed to send_command, not that the device took it; failures of the
// link are reported there.
bool send_title(Session& s, int title_line)
{
    return send_if_built(s, encode_title_command(s.image, title_line));
}

void send_date_display(Session& s)
{
    send_command(s, date_display_command(s.image));
}
void send_date_range(Session& s)
{
    send_command(s, date_range_command(s.image));
}
void send_date_size(Session& s)
{
    send_command(s, date_size_command(s.image));
}
void send_alarm_mode(Session& s)
{
    send_command(s, alarm_mode_command(s.image));
}

// Checks the text before anything is sent and shows the box itself, so a caller that gets false
// need not add a message.
bool send_alarm_hold_time(Session& s)
{
    const std::optional<std::string> command = alarm_hold_time_command(s.image);
    if (!command) {
        show_error(s.prompter, kHoldTimeError);
        return false;
    }
    send_command(s, *command);
    return true;
}

void send_alarm_polarity(Session& s)
{
    send_command(s, alarm_polarity_command(s.image));
}
void send_alarm_display(Session& s)
{
    send_command(s, alarm_display_command(s.image));
}
void send_alarm_return(Session& s)
{
    send_command(s, alarm_return_command(s.image));
}
void send_alarm_connectors(Session& s)
{
    send_command(s, alarm_connectors_command(s.image));
}
void send_remote_mode(Session& s)
{
    send_command(s, remote_mode_command(s.image));
}
void send_remote_connectors(Session& s)
{
    send_command(s, remote_connectors_command(s.image));
}

// The text comes from the caller, not from the image. A refused text leaves the image as it was;
// an accepted one is stored before the send, so the image keeps the new address even if the link
// then fails.
bool send_eth_address(Session& s, EthAddress which, std::string_view text)
{
    const std::optional<Ipv4> address = parse_dotted_address(text);
    if (!address) {
        show_error(s.prompter, kAddressError);
        return false;
    }
    // Each case pairs an image field with its mnemonic, and the two must stay matched: "EIA" with
    // the IP address, "EGA" with the gateway, "EAA" with the active address.
    switch (which) {
    case EthAddress::ip:
        s.image.eth_ip_address = *address;
        send_command(s, eth_address_command("EIA", *address));
        break;
    case EthAddress::gateway:
        s.image.eth_gateway = *address;
        send_command(s, eth_address_command("EGA", *address));
        break;
    case EthAddress::active:
        s.image.eth_active_address = *address;
        send_command(s, eth_address_command("EAA", *address));
        break;
    }
    return true;
}

// Unlike the addresses, the port is read from the image, so the text must be stored there before
// this call. A refused number stays in the image and just the send is skipped.
bool send_eth_port(Session& s)
{
    const std::optional<std::string> command = eth_port_command(s.image);
    if (!command) {
        show_error(s.prompter, kPortError);
        return false;
    }
    send_command(s, *command);
    return true;
}

void send_eth_subnet(Session& s)
{
    send_command(s, eth_subnet_command(s.image));
}
void send_eth_connection_try(Session& s)
{
    send_command(s, eth_connection_try_command(s.image));
}
void send_eth_keep_alive(Session& s)
{
    send_command(s, eth_keep_alive_command(s.image));
}
void send_eth_time_register(Session& s)
{
    send_command(s, eth_time_register_command(s.image));
}

bool send_title_position(Session& s, int page)
{
    return send_if_built(s, title_position_command(s.image, page));
}

void send_all_title_positions(Session& s)
{
    send_command(s, all_title_positions_command(s.image));
}

bool send_auto_switch_time(Session& s, int page)
{
    return send_if_built(s, auto_switch_time_command(s.image, page));
}

void send_all_auto_switch_times(Session& s)
{
    send_command(s, all_auto_switch_times_command(s.image));
}

void send_display_page(Session& s)
{
    send_command(s, display_page_command(s.image));
}
// The state comes as an argument and is not written to the image: 0 sends "IDOF", anything else
// "IDON".
void send_display_on_off(Session& s, int display_on)
{
    send_command(s, display_on_off_command(display_on));
}
// A day outside the schedule sends nothing and returns false without a message.
bool send_schedule_day(Session& s, int day)
{
    return send_if_built(s, schedule_day_command(s.image, day));
}
void send_connector_input(Session& s)
{
    send_command(s, connector_input_command(s.image));
}
void send_power_on_page(Session& s)
{
    send_command(s, power_on_page_command(s.image));
}
void send_page_mode(Session& s)
{
    send_command(s, page_mode_command(s.image));
}
void send_font_size_top(Session& s)
{
    send_command(s, font_size_top_command(s.image));
}
void send_font_size_bottom(Session& s)
{
    send_command(s, font_size_bottom_command(s.image));
}
void send_offset_top(Session& s)
{
    send_command(s, offset_top_command(s.image));
}
void send_offset_bottom(Session& s)
{
    send_command(s, offset_bottom_command(s.image));
}

void send_video_loss_background(Session& s)
{
    send_command(s, video_loss_background_command(s.image));
}

// Glyph and insert position are taken from the image at the moment of the call, while the line
// comes from the caller; both must be set in the image first.
void send_glyph_insertion(Session& s, int title_line)
{
    send_command(s, glyph_insertion_command(s.image.glyph_index, title_line, s.image.insert_position));
}

}  // namespace tqz
