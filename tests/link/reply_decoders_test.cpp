/*
 * Checks the decoders that turn one reply line into fields of a ConfigImage. Each decoder takes
 * the image and the line, returns whether the line was good, and must not store part of a bad one.
 * Good replies run through one table with a small check each, bad ones through another that
 * compares the image with a copy taken before. PAS entries get tests of their own, because their
 * stored number depends on page_mode, and decode_page_mode has to renumber schedule entries
 * already read.
 */
#include "core/link/reply_decoders.h"

#include <functional>
#include <gtest/gtest.h>

#include "core/link/commands.h"
#include "core/link/link_state.h"

namespace tqz {
namespace {

// Repeats a per-page or per-entry field; a count of 0 or less gives an empty string.
std::string times(std::string_view text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

struct DecodeCase {
    const char* name;
    ReplyDecoder decoder;
    // Without its line end, which the test adds.
    std::string line;
    // Where it looks at the first and last entry of a long reply, a shift by one shows up.
    std::function<bool(const ConfigImage&)> check;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c)
{
    return out << c.name;
}

class Decoders : public ::testing::TestWithParam<DecodeCase> {
protected:
    // The reset leaves the image in 1-line mode, so PAS decodes to 256 in the table below. The
    // constructor body runs once both members exist, although they are declared after it.
    Decoders() { reset_config_image(image, link); }
    ConfigImage image;
    LinkState link;
};

TEST_P(Decoders, StoreTheFieldsOfTheirLayout)
{
    const DecodeCase& c = GetParam();
    // An assertion, since the fields mean nothing after a refused line. The added CR LF must not
    // end up in a stored text such as the port number.
    ASSERT_TRUE(c.decoder(image, c.line + "\r\n"));
    EXPECT_TRUE(c.check(image));
}

// Numbers that pick a page or a choice are stored one lower: POSP001 gives 0, TSDR8 gives 7 and
// ETR6 gives 5. Amounts stay as they are, so IDOB104 gives 104. ADT045 and EPN10001 are kept as
// text, leading zeros included. Letters become an index or a flag, such as 2 for the L in CFSTL.
INSTANTIATE_TEST_SUITE_P(
    EveryReply, Decoders,
    ::testing::Values(DecodeCase{"ACA", decode_alarm_connectors, "ACA008007006005004003002256",
                                 [](const ConfigImage& i) {
                                     // Eight groups of three digits: the first, 008, is page index
                                     // 7 and the last, 256, is index 255.
                                     return i.connector_page[0] == 7 && i.connector_page[7] == 255;
                                 }},
                      DecodeCase{"RCA", decode_remote_connectors, "RCA001001001001001001001002",
                                 [](const ConfigImage& i) {
                                     return i.connector_page[0] == 0 && i.connector_page[7] == 1;
                                 }},
                      DecodeCase{"ADOF", decode_alarm_display, "ADOF",
                                 [](const ConfigImage& i) { return i.alarm_display == 0; }},
                      DecodeCase{"ADON", decode_alarm_display, "ADON",
                                 [](const ConfigImage& i) { return i.alarm_display == 1; }},
                      DecodeCase{"ADT", decode_alarm_hold_time, "ADT045",
                                 [](const ConfigImage& i) { return i.alarm_hold_time == "045"; }},
                      DecodeCase{"AME", decode_alarm_mode, "AME",
                                 [](const ConfigImage& i) { return i.alarm_mode == 1; }},
                      DecodeCase{"APM", decode_alarm_polarity, "APM",
                                 [](const ConfigImage& i) { return i.alarm_polarity == 0; }},
                      DecodeCase{"AROF", decode_alarm_return, "AROF",
                                 [](const ConfigImage& i) { return i.alarm_return == 0; }},
                      DecodeCase{"CBC", decode_edge_colours, "CBC" + times("9", 255) + "1",
                                 [](const ConfigImage& i) {
                                     // One digit for each of 256 entries, stored as it stands: 255
                                     // nines, then a 1 at index 255.
                                     return i.edge_colour[0] == 9 && i.edge_colour[255] == 1;
                                 }},
                      DecodeCase{"CFSB", decode_font_size_bottom, "CFSBS",
                                 [](const ConfigImage& i) { return i.font_size_bottom == 0; }},
                      DecodeCase{"CFST", decode_font_size_top, "CFSTL",
                                 [](const ConfigImage& i) { return i.font_size_top == 2; }},
                      DecodeCase{"CIR", decode_connector_input, "CIR",
                                 [](const ConfigImage& i) { return i.connector_input == 1; }},
                      DecodeCase{"CWL", decode_char_levels, "CWL" + times("L", 255) + "H",
                                 [](const ConfigImage& i) {
                                     // L is 0 and H is 1 here, although L is 2 in a font size
                                     // reply.
                                     return i.char_level[0] == 0 && i.char_level[255] == 1;
                                 }},
                      DecodeCase{"FB", decode_background_fills, "FB" + times("N", 255) + "F",
                                 [](const ConfigImage& i) {
                                     return i.background_fill[0] == 1 && i.background_fill[255] == 0;
                                 }},
                      DecodeCase{"IDOB", decode_offset_bottom, "IDOB104",
                                 [](const ConfigImage& i) { return i.offset_bottom == 104; }},
                      DecodeCase{"IDOT", decode_offset_top, "IDOT000",
                                 [](const ConfigImage& i) { return i.offset_top == 0; }},
                      DecodeCase{"IDPM2", decode_page_mode, "IDPM2",
                                 [](const ConfigImage& i) { return i.page_mode == 1; }},
                      DecodeCase{"IDPM1", decode_page_mode, "IDPM1",
                                 [](const ConfigImage& i) { return i.page_mode == 0; }},
                      DecodeCase{"IDP", decode_title_positions, "IDPT" + times("B", 255),
                                 [](const ConfigImage& i) {
                                     // The first letter after IDP is already data: T gives 0 for
                                     // entry 0, and the B after it gives 1 for entry 1.
                                     return i.title_position[0] == 0 && i.title_position[1] == 1;
                                 }},
                      DecodeCase{"PAST", decode_auto_switch_times, "PAST99" + times("05", 255),
                                 [](const ConfigImage& i) {
                                     // Two digits per entry, so 512 digits follow PAST; 05 is
                                     // stored as the number 5.
                                     return i.auto_switch_time[0] == 99 && i.auto_switch_time[255] == 5;
                                 }},
                      DecodeCase{"POSP001", decode_power_on_page, "POSP001",
                                 [](const ConfigImage& i) { return i.power_on_page == 0; }},
                      DecodeCase{"POSPAS", decode_power_on_page, "POSPAS",
                                 [](const ConfigImage& i) { return i.power_on_page == 256; }},
                      DecodeCase{"P256", decode_display_page, "P256",
                                 [](const ConfigImage& i) { return i.display_page == 255; }},
                      DecodeCase{"PAS", decode_display_page, "PAS",
                                 [](const ConfigImage& i) { return i.display_page == 256; }},
                      DecodeCase{"RMBIN", decode_remote_mode, "RMBIN",
                                 [](const ConfigImage& i) { return i.remote_mode == 0; }},
                      DecodeCase{"RMBIT", decode_remote_mode, "RMBIT",
                                 [](const ConfigImage& i) { return i.remote_mode == 1; }},
                      DecodeCase{"RMOPE", decode_remote_mode, "RMOPE",
                                 [](const ConfigImage& i) { return i.remote_mode == 2; }},
                      DecodeCase{
                          "SD", decode_schedule_day,
                          "SD31"
                          "0730012"
                          "2359PAS"
                          "0000000" +
                              times("1200256", 21),
                          [](const ConfigImage& i) {
                              // Day 31 is index 30, and 24 entries of hour, minute and page
                              // follow: 2 + 2 + 3 characters. 0730012 gives 7, 30 and page index
                              // 11; PAS gives 256; page 000 gives kScheduleOff; the 21 repeated
                              // entries end with index 255. Hour 5 of day index 0 was there before
                              // and shows that the other day kept its value.
                              return i.schedule_hour[30][0] == 7 && i.schedule_minute[30][0] == 30 &&
                                     i.schedule_page[30][0] == 11 && i.schedule_page[30][1] == 256 &&
                                     i.schedule_page[30][2] == kScheduleOff &&
                                     i.schedule_page[30][23] == 255 && i.schedule_hour[0][5] == 5;
                          }},
                      DecodeCase{"TSDON", decode_date_display, "TSDON",
                                 [](const ConfigImage& i) { return i.date_display == 1; }},
                      DecodeCase{"TSDR8", decode_date_range, "TSDR8",
                                 [](const ConfigImage& i) { return i.date_range == 7; }},
                      DecodeCase{"TSDSN", decode_date_size, "TSDSN",
                                 [](const ConfigImage& i) { return i.date_size == 1; }},
                      DecodeCase{"VLBCB", decode_video_loss_background, "VLBCB",
                                 [](const ConfigImage& i) { return i.video_loss_background == 1; }},
                      DecodeCase{"VN", decode_firmware_version, "VN1.32",
                                 [](const ConfigImage& i) { return i.firmware_version == "1.32"; }},
                      DecodeCase{"EAA", decode_eth_active_address, "EAA010.000.001.255",
                                 [](const ConfigImage& i) {
                                     // Each octet is padded to three digits and read as decimal,
                                     // so 010 is 10 and not an octal 8.
                                     return i.eth_active_address == Ipv4{10, 0, 1, 255};
                                 }},
                      DecodeCase{"EGA", decode_eth_gateway, "EGA192.168.001.001",
                                 [](const ConfigImage& i) { return i.eth_gateway == Ipv4{192, 168, 1, 1}; }},
                      DecodeCase{"EIA", decode_eth_ip_address, "EIA192.168.001.003",
                                 [](const ConfigImage& i) {
                                     return i.eth_ip_address == Ipv4{192, 168, 1, 3};
                                 }},
                      DecodeCase{"EMA", decode_eth_mac_address, "EMA00-1A-2B-3C-4D-5E",
                                 [](const ConfigImage& i) {
                                     return i.eth_mac_address == "00-1A-2B-3C-4D-5E";
                                 }},
                      DecodeCase{"ESM", decode_eth_subnet_class, "ESMA",
                                 [](const ConfigImage& i) { return i.eth_subnet_class == 0; }},
                      DecodeCase{"EPN", decode_port_number, "EPN10001",
                                 [](const ConfigImage& i) { return i.port_number == "10001"; }},
                      DecodeCase{"ECTON", decode_eth_connection_try, "ECTON",
                                 [](const ConfigImage& i) { return i.eth_connection_try == 1; }},
                      DecodeCase{"EKAOF", decode_eth_keep_alive, "EKAOF",
                                 [](const ConfigImage& i) { return i.eth_keep_alive == 0; }},
                      DecodeCase{"ETR6", decode_eth_time_register, "ETR6",
                                 [](const ConfigImage& i) { return i.eth_time_register == 5; }}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The device's answers to REMA and RVN, as the simulator builds them, decode to what it holds.
TEST(Decoders, MacAddressAndFirmwareRepliesRoundTrip)
{
    // One image plays the device and builds the replies, the other plays the program and decodes
    // them, so builder and decoder have to agree on prefix and line end.
    ConfigImage device;
    device.eth_mac_address = "02-00-00-00-12-AB";
    device.firmware_version = "2.07";
    ConfigImage program;
    // The literal pins the format itself; the round trip alone would also pass if both sides
    // changed together.
    EXPECT_EQ(mac_address_reply(device), "EMA02-00-00-00-12-AB\r\n");
    EXPECT_TRUE(decode_eth_mac_address(program, mac_address_reply(device)));
    EXPECT_TRUE(decode_firmware_version(program, firmware_version_reply(device)));
    EXPECT_EQ(program.eth_mac_address, device.eth_mac_address);
    EXPECT_EQ(program.firmware_version, "2.07");
}

TEST(DecodersPageCount, PasFollowsThePageModeInForce)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    image.page_mode = 1;
    ASSERT_TRUE(decode_power_on_page(image, "POSPAS\r\n"));
    // The same POSPAS gives 256 in 1-line mode.
    EXPECT_EQ(image.power_on_page, 128);
    // This line has no CR LF, and the decoder takes it all the same.
    ASSERT_TRUE(decode_schedule_day(image, "SD01" + times("0000PAS", 24)));
    EXPECT_EQ(image.schedule_page[0][0], 128);
}

TEST(DecodersPageMode, SchedulePasEntriesFollowAPageModeReadLater)
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    // A device in 2-line mode read into an image in 1-line mode: schedules come first.
    ASSERT_TRUE(decode_schedule_day(image, "SD02"
                                           "0100PAS"
                                           "0200256"
                                           "0300128" +
                                               times("0000000", 21)));
    // Read while the image is in 1-line mode, so PAS is 256 for now.
    EXPECT_EQ(image.schedule_page[1][0], 256);
    // Besides setting page_mode, this renumbers the schedule entries that were read as PAS.
    // Without it entry 0 would keep 256, which is not the PAS value of 2-line mode.
    ASSERT_TRUE(decode_page_mode(image, "IDPM2\r\n"));
    EXPECT_EQ(image.schedule_page[1][0], 128);  // PAS in the new mode
    EXPECT_EQ(image.schedule_page[1][1], 255);  // page 256 stays page 256
    EXPECT_EQ(image.schedule_page[1][2], 127);  // page 128 is no PAS
    EXPECT_EQ(image.schedule_page[1][3], kScheduleOff);
    // Back to 1-line mode: the PAS entry follows again; an entry edited since stays.
    image.schedule_page[1][0] = 5;
    // Day 3 is read in 2-line mode, so its PAS entries start as 128 and have to become 256 with
    // the next line.
    ASSERT_TRUE(decode_schedule_day(image, "SD03" + times("0000PAS", 24)));
    ASSERT_TRUE(decode_page_mode(image, "IDPM1\r\n"));
    // The edited entry was PAS once, but the mode change must not overwrite the new value.
    EXPECT_EQ(image.schedule_page[1][0], 5);
    EXPECT_EQ(image.schedule_page[2][23], 256);
}

struct BadLine {
    ReplyDecoder decoder;
    std::string line;
};

TEST(DecodersBadInput, ShortOrNonDigitRepliesChangeNothing)
{
    // Each decoder has to check the whole line before it stores a value. Some lines are short by
    // one character: PAST has 511 digits instead of 512, and CBC 255 instead of 256. Others have
    // the right length but a bad character or a value out of range: page 257, day 00 or 32, octet
    // 256. A few fail late, such as SD01 with 23 good entries and then page 257, where storing
    // entry by entry would leave the day half changed.
    const std::vector<BadLine> cases = {
        {decode_alarm_connectors, "ACA00100200300400500600700"},
        {decode_alarm_connectors, "ACA00100200300400500600700x"},
        {decode_alarm_connectors, "ACA000002003004005006007008"},  // page 0 does not exist
        {decode_alarm_display, "ADO"},
        {decode_alarm_hold_time, "ADT01"},
        {decode_alarm_hold_time, "ADT0a1"},
        {decode_alarm_mode, "AM"},
        {decode_edge_colours, "CBC" + times("1", 255)},
        {decode_char_colours, "CC" + times("1", 100) + "X" + times("1", 155)},
        {decode_char_levels, "CWL" + times("L", 10)},
        {decode_background_fills, "FB"},
        {decode_font_size_top, "CFST"},
        {decode_offset_top, "IDOT1x0"},
        {decode_page_mode, "IDPM"},
        {decode_title_positions, "IDP" + times("T", 255)},
        {decode_auto_switch_times, "PAST" + times("03", 255) + "0"},
        {decode_power_on_page, "POSP25"},
        {decode_power_on_page, "POSP257"},
        {decode_display_page, "PXY"},
        {decode_display_page, "P000"},
        {decode_remote_mode, "RMBI"},
        {decode_schedule_day, "SD01" + times("0000000", 23)},
        {decode_schedule_day, "SD00" + times("0000000", 24)},
        {decode_schedule_day, "SD32" + times("0000000", 24)},
        {decode_schedule_day, "SD01" + times("0000000", 23) + "00x0000"},
        {decode_schedule_day, "SD01" + times("0000000", 23) + "0000257"},
        {decode_date_range, "TSDR9"},
        {decode_date_range, "TSDR0"},
        {decode_date_size, "TSDS"},
        {decode_firmware_version, "VN1."},
        {decode_firmware_version, "VN1\x01"
                                  "23"},
        {decode_eth_ip_address, "EIA192.168.001.00"},
        {decode_eth_ip_address, "EIA192.168.001.256"},
        {decode_eth_mac_address, "EMA00-00-00"},
        {decode_eth_subnet_class, "ESMD"},
        {decode_port_number, "EPN1234"},
        {decode_port_number, "EPN12a45"},
        {decode_eth_keep_alive, "EKAO"},
        {decode_eth_time_register, "ETR7"},
        {decode_title, "CA001"},
    };
    for (const BadLine& c : cases) {
        // A fresh image for each line, so one case cannot hide or cause a change in the next.
        ConfigImage image;
        LinkState link;
        reset_config_image(image, link);
        const ConfigImage before = image;
        EXPECT_FALSE(c.decoder(image, c.line)) << c.line;
        // These fields are compared for each line whichever decoder ran, so a stray write to
        // another decoder's field among them shows as well.
        EXPECT_EQ(image.connector_page, before.connector_page) << c.line;
        EXPECT_EQ(image.schedule_page, before.schedule_page) << c.line;
        // The refused SD01 lines hold entries of hour 00, so a partial write would turn hour 5 of
        // entry 5 into 0.
        EXPECT_EQ(image.schedule_hour, before.schedule_hour) << c.line;
        EXPECT_EQ(image.char_colour, before.char_colour) << c.line;
        EXPECT_EQ(image.auto_switch_time, before.auto_switch_time) << c.line;
        EXPECT_EQ(image.alarm_hold_time, before.alarm_hold_time) << c.line;
        // VN1 followed by byte 01 and then 23 is as long as the good VN1.32 but holds a control
        // character.
        EXPECT_EQ(image.firmware_version, before.firmware_version) << c.line;
        EXPECT_EQ(image.eth_ip_address, before.eth_ip_address) << c.line;
        // EPN1234 is refused for its length: the port number takes five digits.
        EXPECT_EQ(image.port_number, before.port_number) << c.line;
        EXPECT_EQ(image.display_page, before.display_page) << c.line;
        EXPECT_EQ(image.power_on_page, before.power_on_page) << c.line;
    }
}

}  // namespace
}  // namespace tqz
