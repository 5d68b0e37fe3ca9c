/*
 * Pins the exact text of the commands built from a ConfigImage, and the cases in which nothing may
 * be built or sent. Most tests change a field of the image, call a builder and compare the string,
 * which ends in CR LF. Builders that can refuse their input return an optional, and the matching
 * send functions return false and leave the serial line untouched. The tests of those send
 * functions use the session fixture, where the image, the recorded frames and the message boxes
 * can be checked together.
 */
#include "core/link/commands.h"

#include <climits>

#include <gtest/gtest.h>

#include "core/link/link_state.h"
#include "core/model/field_encoding.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

class Commands : public ::testing::Test {
protected:
    // Every test starts from the reset values, so the table of defaults pins both the default
    // itself and the letters it turns into.
    Commands() { reset_config_image(image, link); }
    ConfigImage image;
    LinkState link;
};

// Both strings are built while the table is being filled, before the first comparison. A builder
// dereferenced with * in a table must therefore return a value, since dereferencing an empty
// optional is undefined.
struct Expect {
    std::string actual;
    std::string expected;
};

// The tables leave out CR LF and it is added here, so a builder that forgets the line end fails in
// each row that uses it.
void check_all(const std::vector<Expect>& cases)
{
    for (const Expect& c : cases)
        EXPECT_EQ(c.actual, c.expected + "\r\n") << "expected " << c.expected;
}

TEST_F(Commands, DefaultsBuildTheirTemplates)
{
    // Month and day are passed counting from 0 and sent counting from 1, so 2 becomes 03 and 30
    // becomes 31. Year, hour, minute and second go out as given. Line and page indices also count
    // from 0: glyph_insertion_command(4, 0, 2) gives G005P001I03.
    check_all({
        {clock_command(ClockField::year, 24), "DSY24"},
        {clock_command(ClockField::month, 2), "DSM03"},
        {clock_command(ClockField::day, 30), "DSD31"},
        {clock_command(ClockField::hour, 23), "TSH23"},
        {clock_command(ClockField::minute, 0), "TSM00"},
        {clock_command(ClockField::second, 58), "TSS58"},
        {date_range_command(image), "TSDR1"},
        {date_display_command(image), "TSDOF"},
        {date_size_command(image), "TSDSS"},
        {thirty_second_correction_command(), "TSA"},
        {alarm_mode_command(image), "AMI"},
        {*alarm_hold_time_command(image), "ADT010"},
        {alarm_polarity_command(image), "APM"},
        {alarm_display_command(image), "ADON"},
        {alarm_return_command(image), "ARON"},
        {alarm_connectors_command(image), "ACA001002003004005006007008"},
        {remote_mode_command(image), "RMBIN"},
        {remote_connectors_command(image), "RCA001002003004005006007008"},
        {eth_subnet_command(image), "ESMC"},
        {*eth_port_command(image), "EPN09004"},
        {eth_connection_try_command(image), "ECTOF"},
        {eth_keep_alive_command(image), "EKAOF"},
        {eth_time_register_command(image), "ETR6"},
        {*title_position_command(image, 0), "IDP001B"},
        {*auto_switch_time_command(image, 0), "PAST00103"},
        {display_page_command(image), "P001"},
        {display_on_off_command(0), "IDOF"},
        {display_on_off_command(1), "IDON"},
        {connector_input_command(image), "CIA"},
        {power_on_page_command(image), "POSP001"},
        {page_mode_command(image), "IDPM1"},
        {font_size_top_command(image), "CFSTM"},
        {font_size_bottom_command(image), "CFSBM"},
        {offset_top_command(image), "IDOT004"},
        {offset_bottom_command(image), "IDOB100"},
        {video_loss_background_command(image), "VLBCN"},
        {glyph_insertion_command(4, 0, 2), "G005P001I03"},
    });
}

TEST_F(Commands, ChangedValuesBuildTheirLetters)
{
    // These values differ from the defaults, so the two-way fields take their other branch.
    // date_range counts from 0, and 7 is sent as 8.
    image.date_range = 7;
    image.date_display = 1;
    image.date_size = 1;
    image.alarm_mode = 1;
    image.alarm_polarity = 1;
    image.alarm_display = 0;
    image.alarm_return = 0;
    image.remote_mode = 1;
    image.eth_subnet_class = 0;
    image.eth_connection_try = 1;
    image.eth_keep_alive = 1;
    image.eth_time_register = 0;
    image.connector_input = 1;
    image.font_size_top = 2;
    image.font_size_bottom = 7;  // anything but 1 and 2 is small
    image.video_loss_background = 1;
    image.title_position[11] = 0;
    image.auto_switch_time[11] = 5;
    image.display_page = 4;
    image.port_number = "123";
    check_all({
        {date_range_command(image), "TSDR8"},
        {date_display_command(image), "TSDON"},
        {date_size_command(image), "TSDSN"},
        {alarm_mode_command(image), "AME"},
        {alarm_polarity_command(image), "APB"},
        {alarm_display_command(image), "ADOF"},
        {alarm_return_command(image), "AROF"},
        {remote_mode_command(image), "RMBIT"},
        {eth_subnet_command(image), "ESMA"},
        {eth_connection_try_command(image), "ECTON"},
        {eth_keep_alive_command(image), "EKAON"},
        {eth_time_register_command(image), "ETR1"},
        {connector_input_command(image), "CIR"},
        {font_size_top_command(image), "CFSTL"},
        {font_size_bottom_command(image), "CFSBS"},
        {video_loss_background_command(image), "VLBCB"},
        {*title_position_command(image, 11), "IDP012T"},
        {*auto_switch_time_command(image, 11), "PAST01205"},
        {display_page_command(image), "P005"},
        {*eth_port_command(image), "EPN00123"},
    });
    image.remote_mode = 2;
    EXPECT_EQ(remote_mode_command(image), "RMOPE\r\n");
    // A value beyond the three known modes falls back to the text of the default mode, RMBIN, and
    // is not refused.
    image.remote_mode = 3;
    EXPECT_EQ(remote_mode_command(image), "RMBIN\r\n");
}

TEST_F(Commands, HoldTimeCheck)
{
    // The smallest accepted time is 3, and the result is padded to three digits. Reading stops at
    // the first character that is not a digit, so 10s gives 010. The text 0005 is refused although
    // its number would be in range, so a check of the parsed number alone is not enough.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", std::nullopt},  {"abc", std::nullopt}, {"2", std::nullopt},   {"02", std::nullopt},
        {"3", "ADT003\r\n"}, {"10s", "ADT010\r\n"}, {"999", "ADT999\r\n"}, {"0005", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        image.alarm_hold_time = text;
        EXPECT_EQ(alarm_hold_time_command(image), expected) << '"' << text << '"';
    }
}

TEST_F(Commands, PageFieldsFollowThePageCount)
{
    // In this mode there are 128 pages with indices 0 to 127, and the index one past the last,
    // 128, means PAS. In mode 0 the same role falls to 256, so a stored index changes its meaning
    // with page_mode.
    image.page_mode = 1;
    image.display_page = 128;
    image.power_on_page = 128;
    EXPECT_EQ(display_page_command(image), "PAS\r\n");
    EXPECT_EQ(power_on_page_command(image), "POSPAS\r\n");
    image.power_on_page = 6;
    EXPECT_EQ(power_on_page_command(image), "POSP007\r\n");
    EXPECT_EQ(page_mode_command(image), "IDPM2\r\n");
    // Two digits for each of 128 pages make 256 characters, and PAST and CR LF add 4 and 2, giving
    // 262. With 256 pages the sum is 4 + 512 + 2 = 518. Unlike the single command, this form
    // carries no page numbers, so the order of the entries alone tells which page is meant.
    EXPECT_EQ(all_auto_switch_times_command(image).size(), 262u);
    image.page_mode = 0;
    image.display_page = 256;
    EXPECT_EQ(display_page_command(image), "PAS\r\n");
    EXPECT_EQ(all_auto_switch_times_command(image).size(), 518u);
}

TEST_F(Commands, AllTitlePositions)
{
    image.title_position.fill(0);
    // Only the last entry differs, so a loop that stops one short or starts one late changes the
    // expected text.
    image.title_position[255] = 1;
    EXPECT_EQ(all_title_positions_command(image), "IDP" + std::string(255, 'T') + "B\r\n");
}

TEST_F(Commands, ScheduleDayEntries)
{
    std::string defaults = "SD01";
    // Each hour adds seven characters: two for the hour, two for the minute and three for the
    // page, where 000 means off.
    for (int hour = 0; hour < 24; ++hour)
        defaults += (hour < 10 ? "0" : "") + std::to_string(hour) + "00" + "000";
    EXPECT_EQ(schedule_day_command(image, 0), defaults + "\r\n");
    // 4 characters of header, 24 entries of 7 and the 2 of CR LF make 174.
    EXPECT_EQ(schedule_day_command(image, 0)->size(), 174u);

    image.schedule_hour[30][0] = 7;
    image.schedule_minute[30][0] = 30;
    image.schedule_page[30][0] = 11;
    image.schedule_page[30][1] = 256;  // PAS in 1-line mode
    image.schedule_page[30][2] = 255;
    const std::string day31 = *schedule_day_command(image, 30);
    // 25 characters cover the header and the first three entries, 4 + 3 * 7. Stored pages count
    // from 0, so 11 is printed as 012 and 255 as 256, the last real page, while 256 itself is PAS.
    EXPECT_EQ(day31.substr(0, 25), "SD31"
                                   "0730012"
                                   "0100PAS"
                                   "0200256");
    image.page_mode = 1;  // 256 is above the page count of 2-line mode: off
    EXPECT_EQ(schedule_day_command(image, 30)->substr(4, 14), "0730012"
                                                              "0100000");
    image.schedule_page[30][1] = 128;
    // The second entry starts at 4 + 7 = 11. With page_mode still 1, the value 128 is one past the
    // last page and so gives PAS.
    EXPECT_EQ(schedule_day_command(image, 30)->substr(11, 7), "0100PAS");
}

// Builders of one title line or one day refuse an index beyond their arrays, and their
// senders send nothing.
class IndexRefusals : public ::testing::Test, protected test::SessionFixture {};

TEST_F(IndexRefusals, BadIndicesBuildAndSendNothing)
{
    // The first invalid index on each side is tried along with the extremes of int. A check that
    // adds 1 before it compares would overflow at INT_MAX.
    for (const int line : {-1, kTitleLines, kTitleLines + 1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(pad_title(image, line), std::nullopt) << line;
        EXPECT_EQ(encode_title_command(image, line), std::nullopt) << line;
        EXPECT_EQ(title_position_command(image, line), std::nullopt) << line;
        EXPECT_EQ(auto_switch_time_command(image, line), std::nullopt) << line;
        EXPECT_FALSE(send_title(session, line)) << line;
        EXPECT_FALSE(send_title_position(session, line)) << line;
        EXPECT_FALSE(send_auto_switch_time(session, line)) << line;
    }
    for (const int day : {-1, kScheduleDays, INT_MIN, INT_MAX}) {
        EXPECT_EQ(schedule_day_command(image, day), std::nullopt) << day;
        EXPECT_FALSE(send_schedule_day(session, day)) << day;
    }
    EXPECT_TRUE(io.serial_frames.empty());
    // A bad index is refused silently, unlike a bad address or port, which shows a box. The caller
    // has only the return value to go by.
    EXPECT_TRUE(prompter.boxes.empty());
    // The last index of each still builds.
    EXPECT_TRUE(send_title_position(session, kTitleLines - 1));
    EXPECT_TRUE(send_auto_switch_time(session, kTitleLines - 1));
    EXPECT_TRUE(send_schedule_day(session, kScheduleDays - 1));
    // No frame was recorded before the three valid sends, so this count also shows that each of
    // them writes exactly one.
    EXPECT_EQ(io.serial_frames.size(), 3u);
}

TEST(DottedAddress, ParsesTheAddressControlText)
{
    // Leading zeros are decimal, so 010 is 10 and not octal 8. The text needs exactly four parts
    // of one to three digits, each at most 255, and even one trailing space is refused.
    EXPECT_EQ(parse_dotted_address("192.168.1.3"), (Ipv4{192, 168, 1, 3}));
    EXPECT_EQ(parse_dotted_address("000.010.001.255"), (Ipv4{0, 10, 1, 255}));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4 ", "1234.1.1.1"})
        EXPECT_EQ(parse_dotted_address(bad), std::nullopt) << bad;
    EXPECT_EQ(eth_address_command("EIA", {192, 168, 1, 3}), "EIA192.168.001.003\r\n");
}

TEST_F(Commands, PortIsSentOnlyAsANumberFrom1To65535)
{
    // The whole text must be digits, so a trailing space or letter is refused here, whereas the
    // hold time ignores what follows its number. Both limits, 1 and 65535, are accepted, with
    // their neighbours 0 and 65536 refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"09004", "EPN09004\r\n"}, {"1", "EPN00001\r\n"},   {"65535", "EPN65535\r\n"},
        {"0", std::nullopt},       {"00000", std::nullopt}, {"65536", std::nullopt},
        {"99999", std::nullopt},   {"", std::nullopt},      {"1234 ", std::nullopt},
        {" 1234", std::nullopt},   {"12a", std::nullopt},   {"123456", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        image.port_number = text;
        EXPECT_EQ(eth_port_command(image), expected) << '"' << text << '"';
    }
}

// Sending needs a session, so these tests use the session fixture and not the plain image of
// Commands.
class EthernetSet : public ::testing::Test, protected test::SessionFixture {};

TEST_F(EthernetSet, AddressIsStoredAndSentOnlyWhenEveryPartFits)
{
    // The selector decides both the field that is stored and the prefix: EIA, EGA or EAA. Three
    // different addresses are used so that a mix-up of two fields would show.
    ASSERT_TRUE(send_eth_address(session, EthAddress::ip, "192.168.1.3"));
    ASSERT_TRUE(send_eth_address(session, EthAddress::gateway, "10.0.0.254"));
    ASSERT_TRUE(send_eth_address(session, EthAddress::active, "172.16.5.40"));
    EXPECT_EQ(image.eth_ip_address, (Ipv4{192, 168, 1, 3}));
    EXPECT_EQ(image.eth_gateway, (Ipv4{10, 0, 0, 254}));
    EXPECT_EQ(image.eth_active_address, (Ipv4{172, 16, 5, 40}));
    EXPECT_EQ(io.serial_frames, (std::vector<std::string>{"EIA192.168.001.003\r\n", "EGA010.000.000.254\r\n",
                                                          "EAA172.016.005.040\r\n"}));
    // The three valid frames must go, or the check for an empty list after the refusals would
    // fail.
    io.serial_frames.clear();
    // 300 would go out as 044 if it were taken modulo 256.
    for (const char* bad : {"192.168.1.300", "192.168.1", "192.168..3", "", "a.b.c.d"}) {
        EXPECT_FALSE(send_eth_address(session, EthAddress::ip, bad)) << bad;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string(kAddressError)}) << bad;
        prompter.clear();
    }
    EXPECT_TRUE(io.serial_frames.empty());
    EXPECT_EQ(image.eth_ip_address, (Ipv4{192, 168, 1, 3}));
}

TEST_F(EthernetSet, PortOutsideTheRangeShowsItsBoxAndSendsNothing)
{
    // The port is read from the image, while an address is passed as an argument. The text is
    // therefore already stored when it is refused, and only the sending is prevented.
    image.port_number = "70000";
    EXPECT_FALSE(send_eth_port(session));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string(kPortError)});
    EXPECT_TRUE(io.serial_frames.empty());
    image.port_number = "8080";
    EXPECT_TRUE(send_eth_port(session));
    EXPECT_EQ(io.serial_frames, std::vector<std::string>{"EPN08080\r\n"});
}

TEST(EthernetRead, TenReadsThenAQuietStep)
{
    // Steps count from 1. Step 11, just past the last read, gives an empty string without CR LF,
    // so there is no command to send for it.
    EXPECT_EQ(ethernet_read_command(1), "REAA\r\n");
    EXPECT_EQ(ethernet_read_command(10), "RVN\r\n");
    EXPECT_EQ(ethernet_read_command(11), "");
}

TEST(TitleLineLabels, FollowThePageMode)
{
    ConfigImage image;
    EXPECT_EQ(title_line_label(image, 0), "001");
    EXPECT_EQ(title_line_label(image, 255), "256");
    // With two lines to a page, the page is index / 2 + 1, and even indices are the top line.
    // Index 3 gives 3 / 2 + 1 = 2 and is odd, hence 002B, and 255 gives 128B.
    image.page_mode = 1;
    EXPECT_EQ(title_line_label(image, 0), "001T");
    EXPECT_EQ(title_line_label(image, 3), "002B");
    EXPECT_EQ(title_line_label(image, 255), "128B");
}

}  // namespace
}  // namespace tqz
