// The simulated device without a process: what it stores and what it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_model.h"
#include "core/link/commands.h"
#include "core/model/settings_file.h"
#include "support/temp_dir.h"

namespace tqz::sim {
namespace {

// handle_frame() takes the line with its terminator and checks that too, so tests add it here and
// compare replies with it included.
std::string crlf(std::string_view command)
{
    return std::string(command) + "\r\n";
}

// Zero or fewer repetitions give an empty string.
std::string repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The 24 default entries hh 00 000 of a schedule day, from entry `first` on.
std::string default_entries(int first)
{
    std::string out;
    // Each entry takes seven characters, two for the hour, two for the minute and three for the
    // page: entry 7 gives "0700000". A test that writes the first three entries itself continues
    // with default_entries(3).
    for (int entry = first; entry < 24; ++entry)
        out += (entry < 10 ? "0" : "") + std::to_string(entry) + "00000";
    return out;
}

// Everything the device holds, as one text: a rejected command must not change a byte of it.
std::string fingerprint(const DeviceModel& device)
{
    const ConfigImage& image = device.image();
    // The settings file's bytes are the base and the other fields are appended. A new device field
    // that the file does not carry has to be added here too, or a rejected command could change it
    // without any test noticing.
    std::string text = settings_file_bytes(image);
    text += dotted_address_3digits(image.eth_ip_address) + dotted_address_3digits(image.eth_gateway) +
            dotted_address_3digits(image.eth_active_address);
    text += std::to_string(image.eth_subnet_class) + image.port_number +
            std::to_string(image.eth_connection_try) + std::to_string(image.eth_keep_alive) +
            std::to_string(image.eth_time_register) + image.eth_mac_address + image.firmware_version;
    text += std::to_string(image.display_page);
    // Appending by pointer and size keeps zero bytes, which a glyph is full of; appending as a C
    // string would stop at the first.
    for (const auto& slot : image.glyphs_large)
        text.append(slot.data(), slot.size());
    for (const auto& slot : image.glyphs_medium)
        text.append(slot.data(), slot.size());
    for (const auto& slot : image.glyphs_small)
        text.append(slot.data(), slot.size());
    const DeviceState& state = device.state();
    const DeviceClock& c = state.clock;
    // The commas keep neighbouring fields apart: without them month 1, day 11 and month 11, day 1
    // would read the same.
    for (const int field : {c.year, c.month, c.day, c.hour, c.minute, c.second})
        text += std::to_string(field) + ",";
    text += state.display_on ? "on" : "off";
    return text;
}

// GoogleTest builds a new fixture for each test, so every test starts with a device at its
// defaults. Commands go straight into the model with no socket or process between, and the reply
// is the return value.
class Device : public ::testing::Test {
protected:
    // For commands with a proper ending; tests of framing or addressing call handle_frame() with
    // the raw line.
    std::string send(std::string_view command) { return device.handle_frame(crlf(command)); }
    DeviceModel device;
};

// ---- set commands and the reads that return them ------------------------------------------

struct SetAndRead {
    // The reply is kept apart from the set command because the two differ where a command changes
    // one element of an array, or where the device writes a value in its own form.
    std::string set;
    std::string read;
    std::string reply;  // without CR LF
};

// Two hexadecimal digits make a byte: 144 digits or 72 bytes for the small glyph, 256 digits or
// 128 bytes for the medium one and 576 digits or 288 bytes for the large one. The frames with
// wrong lengths further down are built around the same numbers.
const std::string kGlyphSmall = repeat("0F", 72);
const std::string kGlyphMedium = repeat("8421", 64);
const std::string kGlyphLarge = repeat("C3", 288);

const std::vector<SetAndRead> kSetAndRead{
    // Date and time display.
    {"TSDON", "RTSD", "TSDON"},
    {"TSDR8", "RTSDR", "TSDR8"},
    {"TSDSN", "RTSDS", "TSDSN"},
    // Alarm.
    {"AME", "RAM", "AME"},
    {"ADT045", "RADT", "ADT045"},
    {"APB", "RAP", "APB"},
    {"ADOF", "RAD", "ADOF"},
    {"AROF", "RAR", "AROF"},
    {"ACA256128001002003004005006", "RACA", "ACA256128001002003004005006"},
    // Remote: the connector command shares the alarm's array.
    {"RMBIT", "RRM", "RMBIT"},
    {"RMOPE", "RRM", "RMOPE"},
    {"RCA009010011012013014015016", "RACA", "ACA009010011012013014015016"},
    // Ethernet.
    {"EIA192.168.001.003", "REIA", "EIA192.168.001.003"},
    {"EGA010.000.000.254", "REGA", "EGA010.000.000.254"},
    {"EAA255.255.255.000", "REAA", "EAA255.255.255.000"},
    {"ESMA", "RESM", "ESMA"},
    {"EPN10001", "REPN", "EPN10001"},
    {"ECTON", "RECT", "ECTON"},
    {"EKAON", "REKA", "EKAON"},
    {"ETR1", "RETR", "ETR1"},
    // Titles, positions, switching times.
    {"CA002"
     "2341"
     "2342" +
         repeat("2121", 26),
     "RCA002",
     "CA002"
     "2341"
     "2342" +
         repeat("2121", 26)},
    {"IDP002T", "RIDP", "IDPBT" + repeat("B", 254)},
    {"IDP" + repeat("T", 128) + repeat("B", 128), "RIDP", "IDP" + repeat("T", 128) + repeat("B", 128)},
    {"PAST00205", "RPAST", "PAST0305" + repeat("03", 254)},
    {"PAST" + repeat("10", 256), "RPAST", "PAST" + repeat("10", 256)},
    {"PAST" + repeat("07", 128), "RPAST", "PAST" + repeat("07", 128) + repeat("03", 128)},
    // Schedule: a page, PAS and off.
    {"SD05"
     "0730012"
     "0815PAS"
     "2359000" +
         default_entries(3),
     "RSD05",
     "SD05"
     "0730012"
     "0815PAS"
     "2359000" +
         default_entries(3)},
    // Other display settings.
    {"CIR", "RCI", "CIR"},
    {"POSP007", "RPOSP", "POSP007"},
    {"POSPAS", "RPOSP", "POSPAS"},
    {"IDPM2", "RIDPM", "IDPM2"},
    {"CFSTL", "RCFST", "CFSTL"},
    {"CFSBS", "RCFSB", "CFSBS"},
    {"IDOT010", "RIDOT", "IDOT010"},
    {"IDOB104", "RIDOB", "IDOB104"},
    {"VLBCB", "RVLBC", "VLBCB"},
    // Display page and display switch.
    {"P005", "RP", "P005"},
    {"PAS", "RP", "PAS"},
    {"IDOF", "RIDO", "IDOF"},
    // Glyphs of the three sizes, read back by their device codes.
    {"GRS003" + kGlyphSmall, "RFBMSA367", "FBMSA367" + kGlyphSmall},
    {"GRM160" + kGlyphMedium, "RFBMMA548", "FBMMA548" + kGlyphMedium},
    {"GRL070" + kGlyphLarge, "RFBMLA44C", "FBMLA44C" + kGlyphLarge},
    {"GRS001" + repeat("ab", 72), "RFBMSA365", "FBMSA365" + repeat("AB", 72)},
};

TEST_F(Device, EverySetCommandIsAcknowledgedAndReadBack)
{
    for (const SetAndRead& c : kSetAndRead) {
        SCOPED_TRACE(c.set);
        // A new device for each row keeps a value left by an earlier row from making a later one
        // pass.
        DeviceModel fresh;
        EXPECT_EQ(fresh.handle_frame(crlf(c.set)), "GO\r\n");
        EXPECT_EQ(fresh.handle_frame(crlf(c.read)), crlf(c.reply));
    }
}

TEST_F(Device, ReadsOfANewDeviceGiveTheDefaults)
{
    // These replies also fix the width of each field, such as the five digits of the port and the
    // three of each address part. A title is always returned as 28 codes, 2121 being the
    // full-width space. The last row shows that a glyph code may be sent in lower case and is
    // answered in upper case.
    const std::vector<std::pair<std::string, std::string>> reads{
        {"RCA256", "CA256" + repeat("2121", 28)},
        {"RSD31", "SD31" + default_entries(0)},
        {"RACA", "ACA001002003004005006007008"},
        {"RAD", "ADON"},
        {"RADT", "ADT010"},
        {"RAM", "AMI"},
        {"RAP", "APM"},
        {"RAR", "ARON"},
        {"RCFST", "CFSTM"},
        {"RCFSB", "CFSBM"},
        {"RCI", "CIA"},
        {"RIDOB", "IDOB100"},
        {"RIDOT", "IDOT004"},
        {"RIDP", "IDP" + repeat("B", 256)},
        {"RIDPM", "IDPM1"},
        {"RPAST", "PAST" + repeat("03", 256)},
        {"RPOSP", "POSP001"},
        {"RRM", "RMBIN"},
        {"RTSD", "TSDOF"},
        {"RTSDR", "TSDR1"},
        {"RTSDS", "TSDSS"},
        {"REAA", "EAA000.000.000.000"},
        {"REGA", "EGA000.000.000.000"},
        {"REIA", "EIA000.000.000.000"},
        {"RECT", "ECTOF"},
        {"REKA", "EKAOF"},
        {"REPN", "EPN09004"},
        {"RESM", "ESMC"},
        {"RETR", "ETR6"},
        {"REMA", "EMA02-00-00-00-00-01"},
        {"RVN", "VN1.00"},
        {"RP", "P001"},
        {"RIDO", "IDON"},
        // A code of no registration: the simulator has no font, the glyph is empty.
        {"RFBML2121", "FBML2121" + std::string(576, '0')},
        {"RFBMLA44D", "FBMLA44D" + std::string(576, '0')},
        {"RFBMSa365", "FBMSA365" + std::string(144, '0')},
    };
    for (const auto& [read, reply] : reads) {
        SCOPED_TRACE(read);
        EXPECT_EQ(send(read), crlf(reply));
    }
}

// ---- malformed and unknown commands -------------------------------------------------------

TEST_F(Device, MalformedOrUnknownCommandsAreAnsweredE3AndChangeNothing)
{
    const std::string title_codes = repeat("2121", 28);
    // Title codes and entries are valid as they stand, so a frame built from them fails only by
    // the part that was spoilt. substr(7) cuts off exactly one schedule entry: alone it makes the
    // day one entry short, and behind a replacement entry the length is right again, leaving just
    // the bad hour, minute or page.
    const std::string entries = default_entries(0);
    // Many frames lie one step outside a range whose edge is accepted elsewhere: IDOT105, page
    // 257, position 29, registration 071 of the large glyphs. Length and digits are tried
    // separately: GRS001 with 143 digits is one short, while a G in front of the same 143 restores
    // the length and leaves only the bad digit. The frames carry their own line ends because the
    // first ones test exactly those.
    const std::vector<std::string> frames{
        // Framing: nothing, no CR, no CR LF at all, CR inside.
        "\r\n",
        "ADON\n",
        "ADON",
        "AD\rON\r\n",
        "\n",
        // Unknown words, and replies that are not commands.
        "XYZ\r\n",
        "GO\r\n",
        "E3\r\n",
        "MENU\r\n",
        "VN1.00\r\n",
        "EMA02-00-00-00-00-09\r\n",
        "CC" + repeat("7", 256) + "\r\n",
        // Short, long, or a letter outside the setting's choice.
        crlf("ADO"),
        crlf("ADONN"),
        crlf("ADOX"),
        crlf("AMX"),
        crlf("APX"),
        crlf("TSDOX"),
        crlf("TSDR0"),
        crlf("TSDR9"),
        crlf("TSDSX"),
        crlf("CIX"),
        crlf("CFSTX"),
        crlf("VLBCX"),
        crlf("IDPM3"),
        crlf("IDOX"),
        crlf("RMBIX"),
        crlf("RMXXX"),
        crlf("ESMD"),
        crlf("ETR0"),
        crlf("ETR7"),
        crlf("ECTOX"),
        crlf("EKAOX"),
        // Numbers out of range or not digits.
        crlf("ADT002"),
        crlf("ADT0A5"),
        crlf("IDOT105"),
        crlf("IDOB1x0"),
        crlf("EPN00000"),
        crlf("EPN65536"),
        crlf("EPN0900"),
        crlf("EIA192.168.001.256"),
        crlf("EIA192,168,001,003"),
        crlf("EGA192.168.1.3"),
        crlf("ACA000002003004005006007008"),
        crlf("ACA257002003004005006007008"),
        crlf("ACA00100200300400500600700"),
        crlf("RCA00100200300400500600700A"),
        // Titles: page 000 and 257, a code short, a digit that is not hexadecimal.
        crlf("CA000" + title_codes),
        crlf("CA257" + title_codes),
        crlf("CA001" + title_codes.substr(1)),
        crlf("CA001G" + title_codes.substr(1)),
        // Titles with a code the device cannot show (no JIS character, no user-defined one),
        // and lower-case digits.
        crlf("CA002"
             "2341"
             "0000"
             "2342" +
             repeat("2121", 25)),
        crlf("CA002"
             "FFFF" +
             repeat("2121", 27)),
        crlf("CA002"
             "7F7F" +
             repeat("2121", 27)),
        crlf("CA002"
             "8000" +
             repeat("2121", 27)),
        crlf("CA002"
             "234a" +
             repeat("2121", 27)),
        crlf("RCA000"),
        crlf("RCA257"),
        crlf("RCA00A"),
        crlf("RCA01"),
        // Positions and switching times.
        crlf("IDP000T"),
        crlf("IDP257T"),
        crlf("IDP001X"),
        crlf("IDP" + repeat("T", 255) + "X"),
        crlf("IDP" + repeat("T", 255)),
        crlf("PAST00005"),
        crlf("PAST25705"),
        crlf("PAST001A5"),
        crlf("PAST" + repeat("03", 255) + "0X"),
        crlf("PAST" + repeat("03", 200)),
        // Schedule: day 00 and 32, hour 24, minute 60, page 257, a page that is no "PAS".
        crlf("SD00" + entries),
        crlf("SD32" + entries),
        crlf("SD01" + entries.substr(7)),
        crlf("SD01"
             "2400000" +
             entries.substr(7)),
        crlf("SD01"
             "0060000" +
             entries.substr(7)),
        crlf("SD01"
             "0000257" +
             entries.substr(7)),
        crlf("SD01"
             "0000PAX" +
             entries.substr(7)),
        crlf("RSD00"),
        crlf("RSD32"),
        crlf("RSD1"),
        crlf("RSD1A"),
        // Pages of the power-on and display page.
        crlf("POSP000"),
        crlf("POSP257"),
        crlf("POSPAX"),
        crlf("P000"),
        crlf("P257"),
        crlf("PAX"),
        crlf("PAST"),
        crlf("P12"),
        // Clock.
        crlf("DSY1"),
        crlf("DSYAB"),
        crlf("DSM00"),
        crlf("DSM13"),
        crlf("DSD00"),
        crlf("DSD32"),
        crlf("TSH24"),
        crlf("TSM60"),
        crlf("TSS60"),
        crlf("TSA0"),
        // Glyphs: registrations beyond the size, short or bad digits, bad codes.
        crlf("GRL071" + std::string(576, '0')),
        crlf("GRM000" + std::string(256, '0')),
        crlf("GRS257" + std::string(144, '0')),
        crlf("GRS001" + std::string(143, '0')),
        crlf("GRS001G" + std::string(143, '0')),
        crlf("GRS001 " + std::string(143, '0')),
        crlf("GRX001" + std::string(144, '0')),
        crlf("RFBMLZZZZ"),
        crlf("RFBMX2121"),
        crlf("RFBML212"),
        // Glyph insertion: registration, line and position out of range, wrong separators.
        crlf("G000P001I01"),
        crlf("G257P001I01"),
        crlf("G001P000I01"),
        crlf("G001P257I01"),
        crlf("G001P001I00"),
        crlf("G001P001I29"),
        crlf("G001X001I01"),
        crlf("G001P001X01"),
        crlf("G001P001I1"),
        crlf("G0A1P001I01"),
        // Reads with something appended.
        crlf("RAD1"),
        crlf("RVNX"),
        crlf("REMA0"),
    };
    // Taken once, before the loop: all frames go to the same device, so the state after each must
    // still equal the very first one.
    const std::string before = fingerprint(device);
    for (const std::string& frame : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(device.handle_frame(frame), "E3\r\n");
        EXPECT_EQ(fingerprint(device), before);
    }
}

// A send-all run sends the schedules and the power-on page before the page mode: pages of a
// 1-line configuration reach a device that is still in 2-line mode.
TEST_F(Device, PagesOfEveryLineAreTakenInEitherMode)
{
    // From here the device is in 2-line mode, which has pages 1 to 128 only; the numbers above 128
    // sent next must still be acknowledged and stored.
    ASSERT_EQ(send("IDPM2"), "GO\r\n");
    EXPECT_EQ(send("POSP200"), "GO\r\n");
    EXPECT_EQ(send("P129"), "GO\r\n");
    EXPECT_EQ(send("SD01"
                   "0000200" +
                   default_entries(1)),
              "GO\r\n");
    EXPECT_EQ(send("IDP256T"), "GO\r\n");
    EXPECT_EQ(send("PAST25699"), "GO\r\n");
    EXPECT_EQ(send("ACA256256256256256256256256"), "GO\r\n");
    // Back in 1-line mode the pages read as they were sent, which proves that they were kept and
    // not merely acknowledged.
    ASSERT_EQ(send("IDPM1"), "GO\r\n");
    EXPECT_EQ(send("RPOSP"), "POSP200\r\n");
    EXPECT_EQ(send("RP"), "P129\r\n");
    EXPECT_EQ(send("RSD01"), crlf("SD01"
                                  "0000200" +
                                  default_entries(1)));
    EXPECT_EQ(send("RCA256"), "CA256" + repeat("2121", 28) + "\r\n");
}

TEST_F(Device, APageModeChangeKeepsPasAndDropsPagesTheNewModeLacks)
{
    // One entry of each kind: PAS, a page that only 1-line mode has, and a page that both modes
    // have.
    ASSERT_EQ(send("SD01"
                   "0000PAS"
                   "0100200"
                   "0200005" +
                   default_entries(3)),
              "GO\r\n");
    ASSERT_EQ(send("POSPAS"), "GO\r\n");
    ASSERT_EQ(send("PAS"), "GO\r\n");

    ASSERT_EQ(send("IDPM2"), "GO\r\n");
    // Page 200 is beyond the 128 pages of 2-line mode, so its entry turns to 000, which is off;
    // page 5 and PAS stay.
    EXPECT_EQ(send("RSD01"), crlf("SD01"
                                  "0000PAS"
                                  "0100000"
                                  "0200005" +
                                  default_entries(3)));
    EXPECT_EQ(send("RPOSP"), "POSPAS\r\n");
    EXPECT_EQ(send("RP"), "PAS\r\n");

    ASSERT_EQ(send("IDPM1"), "GO\r\n");
    // The dropped page does not come back with the old mode: the change overwrote the entry and
    // did not just hide it.
    EXPECT_EQ(send("RSD01"), crlf("SD01"
                                  "0000PAS"
                                  "0100000"
                                  "0200005" +
                                  default_entries(3)));
    EXPECT_EQ(send("RPOSP"), "POSPAS\r\n");
    EXPECT_EQ(send("RP"), "PAS\r\n");
    // Pages are stored from 0, and PAS is the number just past the last page: 128 in 2-line mode,
    // 256 in 1-line mode. A mode change therefore has to rewrite it; an untouched 128 would now
    // mean page 129.
    EXPECT_EQ(device.image().power_on_page, 256);

    // A power-on or display page above 128 becomes page 1 in 2-line mode.
    ASSERT_EQ(send("POSP200"), "GO\r\n");
    ASSERT_EQ(send("P150"), "GO\r\n");
    ASSERT_EQ(send("IDPM2"), "GO\r\n");
    EXPECT_EQ(send("RPOSP"), "POSP001\r\n");
    EXPECT_EQ(send("RP"), "P001\r\n");
}

// ---- clock ------------------------------------------------------------------------------------

TEST_F(Device, ClockFieldsAndTheThirtySecondCorrection)
{
    struct Case {
        // Sent in this order, with TSA last because it corrects the time that the others have set.
        std::vector<std::string> commands;
        DeviceClock expected;
    };
    // TSA goes to the nearest full minute: 29 seconds drop to 08:30:00, while 30 or more carry
    // into the next minute. The carry is followed through each field: 23:59:30 on 29 February of
    // year 24 becomes 1 March, year 23 gets there from the 28th, the last minute of year 99 wraps
    // to year 00, and 10:59:30 moves only the hour.
    const std::vector<Case> cases{
        {{"DSY24", "DSM03", "DSD15", "TSH08", "TSM30", "TSS29", "TSA"}, {24, 3, 15, 8, 30, 0}},
        {{"DSY24", "DSM02", "DSD29", "TSH23", "TSM59", "TSS30", "TSA"}, {24, 3, 1, 0, 0, 0}},
        {{"DSY23", "DSM02", "DSD28", "TSH23", "TSM59", "TSS59", "TSA"}, {23, 3, 1, 0, 0, 0}},
        {{"DSY99", "DSM12", "DSD31", "TSH23", "TSM59", "TSS45", "TSA"}, {0, 1, 1, 0, 0, 0}},
        {{"DSY00", "DSM04", "DSD30", "TSH10", "TSM59", "TSS30", "TSA"}, {0, 4, 30, 11, 0, 0}},
    };
    for (const Case& c : cases) {
        DeviceModel fresh;
        for (const std::string& command : c.commands)
            ASSERT_EQ(fresh.handle_frame(crlf(command)), "GO\r\n") << command;
        // Month and day are enough to tell the cases apart in a failure message.
        EXPECT_EQ(fresh.state().clock, c.expected) << c.commands[1] << " " << c.commands[2];
    }
}

// ---- glyph insertion -------------------------------------------------------------------------

TEST_F(Device, GlyphInsertionPutsTheRegistrationsCodeIntoTheTitle)
{
    ASSERT_EQ(send("G005P001I03"), "GO\r\n");
    EXPECT_EQ(send("RCA001"), crlf("CA001" + repeat("2121", 2) + "A369" + repeat("2121", 25)));

    // Into a title with text: only the character at the position is replaced.
    ASSERT_EQ(send("CA010"
                   "2341"
                   "2342"
                   "2343" +
                   repeat("2121", 25)),
              "GO\r\n");
    // A row of codes ends at 7E, so A365 to A37E hold only 26 registrations and number 27 starts
    // the next row at A421. Plain addition would give A37F, which is no character.
    ASSERT_EQ(send("G027P010I02"), "GO\r\n");
    EXPECT_EQ(send("RCA010"), crlf("CA010"
                                   "2341"
                                   "A421"
                                   "2343" +
                                   repeat("2121", 25)));

    // The last position of the last line, with the last registration of the small size.
    ASSERT_EQ(send("G256P256I28"), "GO\r\n");
    // 26 registrations in row A3 and 94 each in A4 and A5 make 214; the remaining 42 end at A64A.
    EXPECT_EQ(send("RCA256"), crlf("CA256" + repeat("2121", 27) + "A64A"));
}

TEST_F(Device, GlyphInsertionIntoATitleTheDeviceCannotHoldIsRefused)
{
    // Written straight into the image, past the checks that a CA command would go through.
    // Characters take two bytes each, so a title of one byte has no position to replace.
    device.image().page_title[0] = "A";  // odd length: only possible from a loaded file
    EXPECT_EQ(send("G001P001I01"), "E3\r\n");
    // The read is refused as well, since half a character has no code to send; the stored title
    // stays as it was.
    EXPECT_EQ(send("RCA001"), "E3\r\n");
    EXPECT_EQ(device.image().page_title[0], "A");
}

// ---- RS-485 addressing ------------------------------------------------------------------------

class AddressedDevice : public Device {
protected:
    // Runs before each test of this fixture, so every line in them needs the prefix 05 to be
    // answered.
    void SetUp() override { device.set_address(5); }
};

TEST_F(AddressedDevice, AnswersItsAddressOnlyAndPutsItInFront)
{
    // On a shared bus two units answering together would garble each other, so silence is the rule
    // for every line not clearly meant for this unit: another address, the broadcast FF, a missing
    // or one-digit address. A bad or empty command behind the right address is still answered with
    // E3.
    const std::vector<std::pair<std::string, std::string>> frames{
        {"05RAD\r\n", "05ADON\r\n"},
        {"05XYZ\r\n", "05E3\r\n"},
        {"05\r\n", "05E3\r\n"},
        {"06RAD\r\n", ""},
        {"31RAD\r\n", ""},
        {"FFRAD\r\n", ""},
        {"RAD\r\n", ""},
        {"5RAD\r\n", ""},
        {"\r\n", ""},
        {"0", ""},
    };
    for (const auto& [frame, reply] : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(device.handle_frame(frame), reply);
    }
    // A line too long to be a command is judged by its first two characters alone: E3 for the own
    // address, nothing for another unit or a broadcast.
    EXPECT_EQ(device.handle_overlong("05" + std::string(1022, 'A')), "05E3\r\n");
    EXPECT_EQ(device.handle_overlong("06" + std::string(1022, 'A')), "");
    EXPECT_EQ(device.handle_overlong("FF" + std::string(1022, 'A')), "");
}

TEST_F(AddressedDevice, BroadcastsAreAppliedOtherAddressesAreNot)
{
    // A broadcast gets no reply, so only the addressed read that follows can show that it took
    // effect.
    EXPECT_EQ(device.handle_frame("FFADOF\r\n"), "");
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05ADOF\r\n");
    // ADON is the opposite of the present state; a second ADOF would leave no trace if it were
    // wrongly applied.
    EXPECT_EQ(device.handle_frame("06ADON\r\n"), "");
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05ADOF\r\n");
}

TEST(DeviceAddress, AddressZeroIsTwoDigitsAndWithoutAddressAPrefixIsNoCommand)
{
    DeviceModel device;
    // Zero is a real address, distinct from having none, and is written as 00 in the reply.
    device.set_address(0);
    EXPECT_EQ(device.handle_frame("00RVN\r\n"), "00VN1.00\r\n");
    // Without an address nothing is stripped from the line, so the leading 00 becomes part of an
    // unknown command.
    device.set_address(std::nullopt);
    EXPECT_EQ(device.handle_frame("00RVN\r\n"), "E3\r\n");
    EXPECT_EQ(device.handle_frame("RVN\r\n"), "VN1.00\r\n");
}

// ---- faults -----------------------------------------------------------------------------------

TEST_F(Device, TheFailingCommandIsAnsweredWithTheCodeAndNotApplied)
{
    for (const std::string word : {"E0", "E1", "E2", "E3", "GN", "MENU"}) {
        SCOPED_TRACE(word);
        DeviceModel fresh;
        // Not silent, and the second command fails with this word. Commands are counted from 1.
        fresh.set_faults({false, 2, word});
        EXPECT_EQ(fresh.handle_frame("ADOF\r\n"), "GO\r\n");
        EXPECT_EQ(fresh.handle_frame("ADON\r\n"), crlf(word));
        // Shows two things: the failed ADON left the display off, and the fault strikes once, so
        // the third command is answered normally.
        EXPECT_EQ(fresh.handle_frame("RAD\r\n"), "ADOF\r\n");
        // The failed command is counted like the others.
        EXPECT_EQ(fresh.commands_received(), 3);
    }
}

TEST_F(AddressedDevice, FailAtCountsBroadcastsButNotOtherUnitsLines)
{
    device.set_faults({false, 3, "MENU"});
    // If this line for unit 06 were counted, MENU would come one command earlier, in place of the
    // first 05ADOF.
    EXPECT_EQ(device.handle_frame("06RAD\r\n"), "");
    EXPECT_EQ(device.handle_frame("FFADOF\r\n"), "");           // 1
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05ADOF\r\n");  // 2
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05MENU\r\n");  // 3
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05ADOF\r\n");
}

TEST_F(AddressedDevice, IgnoredSetCommandsAreAcknowledgedAndNotApplied)
{
    AnswerFaults faults;
    // Matches ADOF but not AROF, so one command is swallowed and the other works; the device
    // acknowledges both alike, and only a read tells them apart.
    faults.ignore_set = "ADO";
    device.set_faults(faults);
    EXPECT_EQ(device.handle_frame("05ADOF\r\n"), "05GO\r\n");
    EXPECT_EQ(device.handle_frame("05AROF\r\n"), "05GO\r\n");
    EXPECT_EQ(device.handle_frame("05RAD\r\n"), "05ADON\r\n");  // kept
    EXPECT_EQ(device.handle_frame("05RAR\r\n"), "05AROF\r\n");  // applied
    // The address is checked before the fault: a line for another unit gets no false GO.
    EXPECT_EQ(device.handle_frame("06ADOF\r\n"), "");
}

TEST_F(Device, ASilentDeviceAppliesCommandsAndAnswersNothing)
{
    // Silent, with 0 as the number of the failing command, so that none is singled out.
    device.set_faults({true, 0, "E3"});
    EXPECT_EQ(send("ADOF"), "");
    EXPECT_EQ(send("RAD"), "");
    EXPECT_EQ(send("XYZ"), "");
    EXPECT_EQ(device.handle_overlong(std::string(1024, 'A')), "");
    // With no replies to read, the image is the only evidence that ADOF was carried out.
    EXPECT_EQ(device.image().alarm_display, 0);
}

// ---- settings file --------------------------------------------------------------------------

TEST_F(Device, LoadsASettingsFileAndTakesItsPasPagesAsPas)
{
    // A second model serves only as a source of a well-formed image; the device under test sees
    // nothing but the file made from it.
    DeviceModel source;
    ConfigImage& image = source.image();
    // Page mode 1 is the 2-line mode, which the device reports as IDPM2.
    image.page_mode = 1;
    image.schedule_page[0][0] = 128;  // PAS in 2-line mode
    // Stored from 0, so it is read back as page 006.
    image.schedule_page[0][1] = 5;
    image.power_on_page = 128;
    image.alarm_hold_time = "045";
    // Two characters of two bytes each; the device returns them as the JIS codes 2341 and 2342 and
    // fills the title up to 28 with blanks.
    image.page_title[2] = "\x82\x60\x82\x61";  // ＡＢ
    test::TempDir dir;
    test::write_bytes(dir.file("start.dat"), settings_file_bytes(image));

    ASSERT_TRUE(device.load_settings_file(dir.file("start.dat")).ok);
    EXPECT_EQ(send("RIDPM"), "IDPM2\r\n");
    EXPECT_EQ(send("RSD01"), crlf("SD01"
                                  "0000PAS"
                                  "0100006" +
                                  default_entries(2)));
    EXPECT_EQ(send("RPOSP"), "POSPAS\r\n");
    EXPECT_EQ(send("RADT"), "ADT045\r\n");
    EXPECT_EQ(send("RCA003"), crlf("CA003"
                                   "2341"
                                   "2342" +
                                   repeat("2121", 26)));
    // What the file does not hold stays the device's own.
    EXPECT_EQ(send("RVN"), "VN1.00\r\n");

    // The PAS from the file must behave like one set by command: on the change to 1-line mode it
    // stays PAS and does not turn into page 129.
    ASSERT_EQ(send("IDPM1"), "GO\r\n");
    EXPECT_EQ(send("RSD01"), crlf("SD01"
                                  "0000PAS"
                                  "0100006" +
                                  default_entries(2)));
    EXPECT_EQ(send("RPOSP"), "POSPAS\r\n");
}

TEST_F(Device, ARejectedSettingsFileChangesNothing)
{
    test::TempDir dir;
    test::write_bytes(dir.file("bad.dat"), "not a number\r\n");
    // Moves the device away from its defaults, so a failed load that reset it would be noticed.
    ASSERT_EQ(send("ADOF"), "GO\r\n");
    const std::string before = fingerprint(device);
    EXPECT_FALSE(device.load_settings_file(dir.file("bad.dat")).ok);
    // A file that cannot be opened is reported in the result like one that cannot be parsed.
    EXPECT_FALSE(device.load_settings_file(dir.file("missing.dat")).ok);
    EXPECT_EQ(fingerprint(device), before);
}

// A file that a device would not take whole (only a hand-edited one can be like this) is
// refused with the setting named, and the device keeps what it had.
TEST_F(Device, AFileWithSettingsTheDeviceRefusesIsNotLoaded)
{
    struct Case {
        const char* name;
        // Makes one change to a copy of a good image, so the refusal can have no other cause.
        void (*spoil)(ConfigImage&);
        // A part of the error text that must name the offending setting.
        const char* says;
    };
    const Case cases[] = {
        {"hold time", [](ConfigImage& i) { i.alarm_hold_time = "02"; }, "alarm hold time \"02\""},
        {"power-on page", [](ConfigImage& i) { i.power_on_page = 299; }, "POSP300"},
        {"schedule hour", [](ConfigImage& i) { i.schedule_hour[3][7] = 25; }, "SD04"},
        {"half-width title", [](ConfigImage& i) { i.page_title[9] = "\xB1"; }, "title line 010"},
    };
    ASSERT_EQ(send("ADOF"), "GO\r\n");
    const std::string before = fingerprint(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image = device.image();
        c.spoil(image);
        test::TempDir dir;
        // Written by the same function as a good file, so the layout is right and the refusal must
        // come from checking the values.
        test::write_bytes(dir.file("spoilt.dat"), settings_file_bytes(image));
        const SettingsReadResult loaded = device.load_settings_file(dir.file("spoilt.dat"));
        EXPECT_FALSE(loaded.ok);
        EXPECT_NE(loaded.error.find(c.says), std::string::npos) << loaded.error;
        // The bad value comes with many good ones; none of those may have been taken over either.
        EXPECT_EQ(fingerprint(device), before);
    }
}

}  // namespace
}  // namespace tqz::sim
