// Builders of every device command, one per setting, each with its CR LF; and the senders
// that the dialogs and the send-all run call. Builders read the image and never send.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/session.h"

namespace tqz {

// Date and time.
enum class ClockField { year, month, day, hour, minute, second };
// The clock combos' index: year - 2000 ("DSY"), month - 1 ("DSM"), day - 1 ("DSD"), hour
// ("TSH"), minute ("TSM"), second ("TSS").
std::string clock_command(ClockField field, int combo_index);
// A moment of the calendar clock, as the PC's clock gives it.
struct ClockTime {
    int year = 2000;  // 2000..2099
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// The six clock commands of `time`, year to second; empty when the year lies outside
// 2000..2099 or a field is out of its combo's range.
std::vector<std::string> clock_commands(const ClockTime& time);
std::string date_range_command(const ConfigImage& image);    // "TSDR" '1'..'8'
std::string date_display_command(const ConfigImage& image);  // "TSDOF" / "TSDON"
std::string date_size_command(const ConfigImage& image);     // "TSDSS" / "TSDSN"
std::string thirty_second_correction_command();              // "TSA"

// Alarm.
std::string alarm_mode_command(const ConfigImage& image);  // "AMI" / "AME"
// "ADT" + three digits; nullopt unless the text starts with a number of at least 3.
std::optional<std::string> alarm_hold_time_command(const ConfigImage& image);
std::string alarm_polarity_command(const ConfigImage& image);    // "APM" / "APB"
std::string alarm_display_command(const ConfigImage& image);     // "ADOF" / "ADON"
std::string alarm_return_command(const ConfigImage& image);      // "AROF" / "ARON"
std::string alarm_connectors_command(const ConfigImage& image);  // "ACA" + 8 pages

// Remote.
std::string remote_mode_command(const ConfigImage& image);        // "RMBIN" "RMBIT" "RMOPE"
std::string remote_connectors_command(const ConfigImage& image);  // "RCA" + 8 pages

// Ethernet settings of the device.
std::string eth_address_command(std::string_view mnemonic, const Ipv4& address);  // "EIA" ...
std::string eth_subnet_command(const ConfigImage& image);                         // "ESM" 'A'..'C'
// "EPN" + the port as five digits; nullopt unless port_number is a number 1..65535.
std::optional<std::string> eth_port_command(const ConfigImage& image);
// 1..5 decimal digits giving 1..65535, nothing else around them.
std::optional<int> parse_port_number(std::string_view text);
std::string eth_connection_try_command(const ConfigImage& image);  // "ECTOF" / "ECTON"
std::string eth_keep_alive_command(const ConfigImage& image);      // "EKAOF" / "EKAON"
std::string eth_time_register_command(const ConfigImage& image);   // "ETR" '1'..'6'
// The device's answers to "REMA" and "RVN" (the program only reads these two).
std::string mac_address_reply(const ConfigImage& image);       // "EMA" + 17 characters
std::string firmware_version_reply(const ConfigImage& image);  // "VN" + 4 characters
// The text of an address control: four fields of 1..3 digits (0..255) between three dots.
std::optional<Ipv4> parse_dotted_address(std::string_view text);
// "192.168.1.10": the address as an operator writes it, without leading zeros.
std::string dotted_address(const Ipv4& address);
// "ddd.ddd.ddd.ddd" with leading zeros.
std::string dotted_address_3digits(const Ipv4& address);
inline constexpr int kEthernetReadSteps = 11;  // the last step sends nothing
// The read command of a step 1..10 of the Ethernet read run, empty for step 11.
std::string ethernet_read_command(int step);
// Two of those reads, which also tell a device on a network: "REMA" and "RVN".
std::string mac_address_read_command();
std::string firmware_version_read_command();

// Titles, positions and switching times. The builders of one page refuse (nullopt) an index
// that is no title line.
std::optional<std::string> title_position_command(const ConfigImage& image, int page);  // "IDP" nnn T/B
std::string all_title_positions_command(const ConfigImage& image);                      // "IDP" + 256 letters
std::optional<std::string> auto_switch_time_command(const ConfigImage& image, int page);  // "PAST" nnn tt
std::string all_auto_switch_times_command(const ConfigImage& image);                      // "PAST" + N times
// "PAST" + the times of the first `pages` pages (the device answers a read with all 256).
std::string auto_switch_times_command(const ConfigImage& image, int pages);

// Display page.
std::string display_page_command(const ConfigImage& image);  // "P" nnn, or "PAS"
std::string display_on_off_command(int display_on);          // "IDOF" / "IDON"

// Schedule: "SD" + day + 24 entries of hour, minute and page ("PAS", "000" for off); nullopt
// for an index that is no day 0..30.
std::optional<std::string> schedule_day_command(const ConfigImage& image, int day);

// Other display settings.
std::string connector_input_command(const ConfigImage& image);        // "CIA" / "CIR"
std::string power_on_page_command(const ConfigImage& image);          // "POSP" nnn / "POSPAS"
std::string page_mode_command(const ConfigImage& image);              // "IDPM1" / "IDPM2"
std::string font_size_top_command(const ConfigImage& image);          // "CFST" S/M/L
std::string font_size_bottom_command(const ConfigImage& image);       // "CFSB" S/M/L
std::string offset_top_command(const ConfigImage& image);             // "IDOT" nnn
std::string offset_bottom_command(const ConfigImage& image);          // "IDOB" nnn
std::string video_loss_background_command(const ConfigImage& image);  // "VLBCN" / "VLBCB"

// Glyph insertion into a title: "G" nnn "P" nnn "I" nn.
std::string glyph_insertion_command(int glyph_index, int title_line, int insert_position);

// Line label of a title line in the page combos: "001".."256", or "001T".."128B".
std::string title_line_label(const ConfigImage& image, int line);

inline constexpr std::string_view kJisWarning = "ＪＩＳ第１水準,第２水準以外の字が選択されてます";
inline constexpr std::string_view kHoldTimeError = "3秒以上を設定してください。";
inline constexpr std::string_view kAddressError =
    "アドレスは 0～255 の数字4つを「.」で区切って入力してください。";
inline constexpr std::string_view kPortError = "ポート番号は 1～65535 の数字を設定してください。";

// The three address controls of the Ethernet settings.
enum class EthAddress { ip, gateway, active };  // "EIA", "EGA", "EAA"

// Senders: build from the image and hand to send_command. Those that return false sent
// nothing: the builder refused.
bool send_title(Session& session, int line);  // false (nothing sent) when the title is refused
void send_date_display(Session& session);
void send_date_range(Session& session);
void send_date_size(Session& session);
void send_alarm_mode(Session& session);
bool send_alarm_hold_time(Session& session);  // false after the error box; nothing sent
void send_alarm_polarity(Session& session);
void send_alarm_display(Session& session);
void send_alarm_return(Session& session);
void send_alarm_connectors(Session& session);
void send_remote_mode(Session& session);
void send_remote_connectors(Session& session);
// An address Set: the control's text parsed, stored in its field and sent. A text that is
// not four fields of 0..255 shows kAddressError; then nothing is stored or sent (false).
bool send_eth_address(Session& session, EthAddress which, std::string_view text);
bool send_eth_port(Session& session);  // false after kPortError; nothing sent
void send_eth_subnet(Session& session);
void send_eth_connection_try(Session& session);
void send_eth_keep_alive(Session& session);
void send_eth_time_register(Session& session);
bool send_title_position(Session& session, int page);
void send_all_title_positions(Session& session);
bool send_auto_switch_time(Session& session, int page);
void send_all_auto_switch_times(Session& session);
void send_display_page(Session& session);
void send_display_on_off(Session& session, int display_on);
bool send_schedule_day(Session& session, int day);
void send_connector_input(Session& session);
void send_power_on_page(Session& session);
void send_page_mode(Session& session);
void send_font_size_top(Session& session);
void send_font_size_bottom(Session& session);
void send_offset_top(Session& session);
void send_offset_bottom(Session& session);
void send_video_loss_background(Session& session);
void send_glyph_insertion(Session& session, int title_line);

}  // namespace tqz
