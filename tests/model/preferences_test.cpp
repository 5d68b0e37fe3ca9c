/*
 * Checks how link settings are kept in an INI-style text file: reading fills a LinkState and the
 * port number of a ConfigImage, and writing replaces or adds one value at a time. The fixture
 * tests share a temporary folder, one file path and two objects that start with values unlike the
 * defaults. The reading tests write raw bytes, read them back through the fixture and look at the
 * fields. The writing tests compare the bytes of the whole file, because an edit must leave
 * everything around the value as it was. Two tests join the halves and read what a series of
 * single writes has produced.
 */
#include "core/model/preferences.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using namespace std::string_literals;

class PreferencesTest : public ::testing::Test {
protected:
    // Start from values that differ from every default, so a default that is not applied shows.
    PreferencesTest() { set_non_defaults(); }

    // Also called between cases, because a read that applies the defaults leaves them in link and
    // image, and the next case could then pass without doing anything.
    void set_non_defaults()
    {
        link.com_port = 4;
        link.rs_control = 1;
        link.interface_kind = 1;
        link.client_server = 1;
        link.select_number = 7;
        link.list_count = 9;
        // The whole table is filled, so the checks of entries 0 and 255 in expect_defaults fail if
        // a read leaves old hosts in it.
        for (auto& host : link.host_list)
            host = {9, 9, 9, 9};
        image.port_number = "11111";
    }

    // Both objects are passed because the port number goes to the image and the other settings go
    // to the link state.
    void read(const std::filesystem::path& file) { read_preferences(link, image, file); }

    // Uses EXPECT rather than ASSERT, so one run reports every field that differs, and the trace
    // adds the name of the case to each failure.
    void expect_defaults(const std::string& what) const
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(link.interface_kind, 0);
        EXPECT_EQ(link.com_port, 0);
        EXPECT_EQ(link.rs_control, 0);
        EXPECT_EQ(link.client_server, 0);
        EXPECT_EQ(image.port_number, "09004");
        EXPECT_EQ(link.select_number, 0);
        EXPECT_EQ(link.list_count, 0);
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // separators of macro arguments. The first and last entries stand for the whole table.
        EXPECT_EQ(link.host_list[0], (Ipv4{0, 0, 0, 0}));
        EXPECT_EQ(link.host_list[255], (Ipv4{0, 0, 0, 0}));
    }

    // Must be declared before path: members are initialized in the order of declaration, and the
    // initializer of path calls dir.file.
    TempDir dir;
    std::filesystem::path path = dir.file(std::string(kPreferencesFileName));
    LinkState link;
    ConfigImage image;
};

// ---------------------------------------------------------------------------------------------
// Keys and conversion

TEST(HostKey, ReplacesIndexAndByteCharactersOfTheTemplate)
{
    struct Case {
        int entry;
        int byte;
        const char* key;
    };
    // The entry takes two characters: '0' plus entry / 10, then the last digit. From entry 100 on
    // the first one leaves the digits: 100 gives '0' + 10, which is ':', and 255 gives '0' + 25,
    // which is 'I', followed by 5.
    for (const Case& c : {Case{0, 0, "ip00_0"}, Case{1, 3, "ip01_3"}, Case{42, 1, "ip42_1"},
                          Case{99, 2, "ip99_2"}, Case{100, 3, "ip:0_3"}, Case{255, 0, "ipI5_0"}})
        EXPECT_EQ(host_key(c.entry, c.byte), c.key) << c.entry << "/" << c.byte;
}

// Keys are matched without regard to case, so two keys that differ only in case would share one
// line of the file. The first entry character runs from '0' to 'I' and so meets capital letters
// but no small ones, which keeps all 256 * 4 = 1024 keys apart after folding.
TEST(HostKey, AllKeysOfAFullListDifferWithoutRegardToCase)
{
    std::set<std::string> seen;
    for (int entry = 0; entry < kMaxHosts; ++entry) {
        for (int byte = 0; byte < 4; ++byte) {
            std::string key = host_key(entry, byte);
            // The cast to unsigned char matters because tolower is undefined for negative values
            // other than EOF, and plain char may be signed.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The second member of the result is false when the folded key is already in the set.
            // The message shows the key before folding.
            EXPECT_TRUE(seen.insert(key).second) << host_key(entry, byte);
        }
    }
}

TEST(PreferenceToInt, ConvertsLikeAtoiAndSaturates)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading white space and one sign are taken, then digits up to the first other character:
    // "12abc" gives 12, while "- 3" and "+-3" give 0 because no digit follows the sign directly.
    // Where atoi has no defined result the value stops at the limit of int, so 2147483648, one
    // above the largest int, gives 2147483647.
    for (const Case& c : {Case{"", 0}, Case{"x", 0}, Case{"0", 0}, Case{"12", 12}, Case{" \t\n12", 12},
                          Case{"+7", 7}, Case{"-3", -3}, Case{"12abc", 12}, Case{"- 3", 0}, Case{"+-3", 0},
                          Case{"007", 7}, Case{"2147483647", std::numeric_limits<int>::max()},
                          Case{"-2147483648", std::numeric_limits<int>::min()},
                          Case{"2147483648", std::numeric_limits<int>::max()},
                          Case{"99999999999999999999", std::numeric_limits<int>::max()},
                          Case{"-99999999999999999999", std::numeric_limits<int>::min()}})
        EXPECT_EQ(preference_to_int(c.text), c.value) << "\"" << c.text << "\"";
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(PreferencesTest, MissingOrUnusableFileGivesTheDefaults)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nullopt: no file
    };
    // The bytes are the same on every run. Since 37 is odd, i * 37 modulo 256 passes through all
    // 256 byte values, zero and line ends included, before it repeats. Neighbouring bytes differ
    // by 37, so the section name cannot turn up by chance.
    std::string junk;
    for (int i = 0; i < 5000; ++i)
        junk += static_cast<char>((i * 37) % 256);
    // In the case with keys before any section the right section does exist but is empty, so the
    // keys above it must not count.
    const std::vector<Case> cases = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"other section", "[Other]\r\ncom_port=3\r\nInterface=1\r\nlist_count=2\r\n"},
        {"keys before any section", "com_port=3\r\nInterface=1\r\n[TQZ-470NRV_Section]\r\n"},
        {"section header not closed", "[TQZ-470NRV_Section\r\ncom_port=3\r\n"},
        {"binary junk", junk},
    };
    for (const Case& c : cases) {
        // Needed for the case without a file, which must not find the file of a case before it.
        std::filesystem::remove(path);
        if (c.content)
            write_bytes(path, *c.content);
        set_non_defaults();
        read(path);
        expect_defaults(c.name);
    }

    // A folder where the file should be.
    std::filesystem::remove(path);
    // The remove above has to come first, since a folder cannot be created where a file of that
    // name exists.
    std::filesystem::create_directory(path);
    read(path);
    expect_defaults("folder");
}

TEST_F(PreferencesTest, ReadsEveryKeyOfAFileWrittenOnWindows)
{
    write_bytes(path, "[TQZ-470NRV_Section]\r\n"
                      "com_port=3\r\n"
                      "rs_control=1\r\n"
                      "Interface=1\r\n"
                      "p_port_number=123456\r\n"
                      "ClientServer=1\r\n"
                      "select_number=5\r\n"
                      "list_count=2\r\n"
                      "ip00_0=192\r\nip00_1=168\r\nip00_2=0\r\nip00_3=10\r\n"
                      "ip01_0=10\r\nip01_1=-1\r\nip01_2=300\r\nip01_3=4\r\n"
                      "ip02_0=7\r\nip02_1=7\r\nip02_2=7\r\nip02_3=7\r\n");
    read(path);
    EXPECT_EQ(link.com_port, 3);
    EXPECT_EQ(link.rs_control, 1);
    EXPECT_EQ(link.interface_kind, 1);
    EXPECT_EQ(image.port_number, "12345");  // five characters kept
    EXPECT_EQ(link.client_server, 1);
    EXPECT_EQ(link.select_number, 5);  // as stored, although not below list_count
    EXPECT_EQ(link.list_count, 2);
    EXPECT_EQ(link.host_list[0], (Ipv4{192, 168, 0, 10}));
    EXPECT_EQ(link.host_list[1], (Ipv4{10, 255, 44, 4}));  // low 8 bits
    EXPECT_EQ(link.host_list[2], (Ipv4{0, 0, 0, 0}));      // stale entry not read
}

TEST_F(PreferencesTest, ValuesAreConvertedAsTheWindowsVersionReadThem)
{
    struct Case {
        const char* line;
        // A pointer to member lets one table name whichever int field the line is meant to set.
        int LinkState::*field;
        int value;
    };
    // The fields have different limits. Interface and ClientServer accept only 0 and 1, and other
    // numbers become 0 rather than the nearest limit. list_count is clamped to 0..256, so 300
    // gives 256 and -4 gives 0. select_number keeps -1, but its text is cut to nine characters
    // before conversion, so 1234567890 gives 123456789.
    const std::vector<Case> cases = {
        {"Interface=x", &LinkState::interface_kind, 0},
        {"Interface=", &LinkState::interface_kind, 0},
        {"Interface=1", &LinkState::interface_kind, 1},
        {"Interface=2", &LinkState::interface_kind, 0},  // no menu reaches another interface
        {"Interface=-1", &LinkState::interface_kind, 0},
        {"ClientServer=1", &LinkState::client_server, 1},
        {"ClientServer=7", &LinkState::client_server, 0},
        {"ClientServer= 01", &LinkState::client_server, 1},
        {"com_port = 2 ", &LinkState::com_port, 2},
        {"\t com_port\t=\t5\t", &LinkState::com_port, 5},
        {"rs_control=1junk", &LinkState::rs_control, 1},
        {"select_number=-1", &LinkState::select_number, -1},
        {"select_number=1234567890", &LinkState::select_number, 123456789},  // 9 characters
        {"list_count=300", &LinkState::list_count, 256},
        {"list_count=256", &LinkState::list_count, 256},
        {"list_count=-4", &LinkState::list_count, 0},
    };
    for (const Case& c : cases) {
        write_bytes(path, std::string("[TQZ-470NRV_Section]\n") + c.line + "\n");
        LinkState fresh;
        // 77 is not an expected value of any case, so a field that the read leaves untouched fails
        // the check.
        fresh.*c.field = 77;
        link = fresh;
        read(path);
        EXPECT_EQ(link.*c.field, c.value) << c.line;
    }
}

TEST_F(PreferencesTest, ListCountAboveTheTableReadsAllItsEntries)
{
    std::string text = "[TQZ-470NRV_Section]\r\nlist_count=300\r\n";
    // Only the last byte of each address is written. The entry number serves as its value, which
    // fits a byte for all 256 entries that are read, so a host stored in the wrong place shows up.
    for (int entry = 0; entry < 300; ++entry)
        text += host_key(entry, 3) + "=" + std::to_string(entry) + "\r\n";
    write_bytes(path, text);
    read(path);
    ASSERT_EQ(link.list_count, 256);
    for (int entry = 0; entry < 256; ++entry)
        ASSERT_EQ(link.host_list[static_cast<std::size_t>(entry)][3], entry) << entry;
}

// Entries 130..139 have an '=' in their keys ("ip=0_0"); they are written as "ip=0_0=192" like
// any other key and must be found again by their whole key.
TEST_F(PreferencesTest, HostKeysHoldingAnEqualsSignRoundTrip)
{
    // Entry 135 has 13 as its first part, and '0' + 13 is '='.
    ASSERT_EQ(host_key(135, 2), "ip=5_2");
    // The count must be above the highest entry used, 139, because entries at or beyond list_count
    // are not read.
    ASSERT_TRUE(write_preference(path, kKeyListCount, 140).ok);
    // Entry 129 has '<' in its key and serves as the neighbour without an equals sign.
    for (int entry = 129; entry < 140; ++entry) {
        for (int byte = 0; byte < 4; ++byte)
            ASSERT_TRUE(write_preference(path, host_key(entry, byte), entry + byte).ok);
    }
    ASSERT_TRUE(write_preference(path, host_key(135, 2), 7).ok);  // rewritten in place
    const std::string bytes = read_bytes(path);
    // Byte 3 of entry 135 is 135 + 3 = 138. Finding the 7 directly before it shows that the second
    // write replaced the old line and did not append another one.
    EXPECT_NE(bytes.find("\r\nip=5_2=7\r\nip=5_3=138\r\n"), std::string::npos);

    read(path);
    for (int entry = 129; entry < 140; ++entry) {
        // Braces refuse to narrow an int that is not a constant, so the values are cast first.
        const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
        // Byte 2 of entry 135 was rewritten from 137 to 7; the other entries still hold entry + 2.
        const int third = entry == 135 ? 7 : entry + 2;
        EXPECT_EQ(link.host_list[static_cast<std::size_t>(entry)],
                  (Ipv4{byte(entry), byte(entry + 1), byte(third), byte(entry + 3)}))
            << entry;
    }
    EXPECT_EQ(read_preference(path, "ip=5_2"), "7");
    EXPECT_EQ(read_preference(path, "IP=5_2"), "7");
}

// com_port stays 4 although a later line says 2. ClientServer stands only under the second
// section, so it takes its default 0, which differs from the 1 set by the fixture.
TEST_F(PreferencesTest, NamesMatchWithoutRegardToCaseAndTheFirstDuplicateCounts)
{
    write_bytes(path,
                "[tqz-470nrv_section]\r\n"
                "COM_PORT=4\r\n"
                "interface=1\r\n"
                "com_port=2\r\n"
                "P_PORT_NUMBER = 10001\r\n"
                "[TQZ-470NRV_SECTION]\r\n"  // a second section of the name is not looked at
                "ClientServer=1\r\n");
    read(path);
    EXPECT_EQ(link.com_port, 4);
    EXPECT_EQ(link.interface_kind, 1);
    EXPECT_EQ(image.port_number, "10001");
    EXPECT_EQ(link.client_server, 0);
}

// No conversion to a number takes place, so the leading zeros of 00080 survive. Blanks around the
// value are dropped. A key that is present with nothing after it gives an empty port, not the
// default 09004.
TEST_F(PreferencesTest, PortNumberIsTakenAsText)
{
    for (const auto& [line, port] :
         std::vector<std::pair<std::string, std::string>>{{"p_port_number=00080", "00080"},
                                                          {"p_port_number=12", "12"},
                                                          {"p_port_number=", ""},
                                                          {"p_port_number=  65535  ", "65535"}}) {
        write_bytes(path, "[TQZ-470NRV_Section]\r\n" + line + "\r\n");
        read(path);
        EXPECT_EQ(image.port_number, port) << line;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

struct WriteCase {
    // Becomes part of the test name, so it must be unique in the suite and made of letters and
    // digits only.
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string key;
    std::string value;
    // The complete file after the write, line ends included.
    std::string after;
};

// Takes the temporary folder and path from the fixture and the case from the parameter.
class PreferenceWrite : public PreferencesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PreferenceWrite, ChangesOnlyThatValue)
{
    const WriteCase& c = GetParam();
    if (c.before)
        write_bytes(path, *c.before);
    const PreferenceWriteResult result = write_preference(path, c.key, c.value);
    ASSERT_TRUE(result.ok) << result.error;
    // A comparison of all bytes also catches changed line ends, blanks, comments and other
    // sections. The next check confirms that a read picks the same line the write has changed,
    // which matters where a key or section occurs twice.
    EXPECT_EQ(read_bytes(path), c.after);
    EXPECT_EQ(read_preference(path, c.key), c.value);
}

// Mixes what an edit must preserve: a com_port in another section that must not be taken for ours,
// blanks around '=', lines ending in LF only, a comment, and a last line without a line end.
const std::string kMixedFile = "; link settings\r\n"
                               "[Other]\r\n"
                               "com_port=9\r\n"
                               "\r\n"
                               "[TQZ-470NRV_Section]\r\n"
                               "com_port = 1 \r\n"
                               "Interface=0\n"
                               "; hosts\n"
                               "list_count=2\r\n"
                               "\r\n"
                               "[Later]\r\n"
                               "x=1";

// An existing value is replaced within its line. A new key goes below the last entry of the first
// matching section, before any blank line that follows, and gets a CRLF; a last line without an
// end receives one first. With duplicate sections, b exists only in the second, so a new b is
// added to the first, where reading looks. The junk case needs the s suffix, since its text holds
// zero bytes that would otherwise end the string early.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceWrite,
    ::testing::Values(
        WriteCase{"ExistingKeyKeepsItsSpacing", kMixedFile, "com_port", "3",
                  "; link settings\r\n[Other]\r\ncom_port=9\r\n\r\n[TQZ-470NRV_Section]\r\n"
                  "com_port = 3 \r\nInterface=0\n; hosts\nlist_count=2\r\n\r\n[Later]\r\nx=1"},
        WriteCase{"ExistingKeyWithLfEnd", kMixedFile, "Interface", "1",
                  "; link settings\r\n[Other]\r\ncom_port=9\r\n\r\n[TQZ-470NRV_Section]\r\n"
                  "com_port = 1 \r\nInterface=1\n; hosts\nlist_count=2\r\n\r\n[Later]\r\nx=1"},
        WriteCase{"KeyOfAnotherCaseKeepsItsSpelling", kMixedFile, "LIST_COUNT", "10",
                  "; link settings\r\n[Other]\r\ncom_port=9\r\n\r\n[TQZ-470NRV_Section]\r\n"
                  "com_port = 1 \r\nInterface=0\n; hosts\nlist_count=10\r\n\r\n[Later]\r\nx=1"},
        WriteCase{"NewKeyAfterTheLastEntryOfTheSection", kMixedFile, "x", "5",
                  "; link settings\r\n[Other]\r\ncom_port=9\r\n\r\n[TQZ-470NRV_Section]\r\n"
                  "com_port = 1 \r\nInterface=0\n; hosts\nlist_count=2\r\nx=5\r\n\r\n"
                  "[Later]\r\nx=1"},
        WriteCase{"SectionInAnotherCase", "[tqz-470NRV_section]\r\n", "com_port", "2",
                  "[tqz-470NRV_section]\r\ncom_port=2\r\n"},
        WriteCase{"EmptyValue", "[TQZ-470NRV_Section]\r\nInterface=\r\nrs_control=0\r\n", "Interface", "1",
                  "[TQZ-470NRV_Section]\r\nInterface=1\r\nrs_control=0\r\n"},
        WriteCase{"FirstOfDuplicateKeys", "[TQZ-470NRV_Section]\r\ncom_port=1\r\ncom_port=2\r\n", "com_port",
                  "5", "[TQZ-470NRV_Section]\r\ncom_port=5\r\ncom_port=2\r\n"},
        WriteCase{"FirstOfDuplicateSections",
                  "[TQZ-470NRV_Section]\r\na=1\r\n[TQZ-470NRV_Section]\r\nb=2\r\n", "b", "3",
                  "[TQZ-470NRV_Section]\r\na=1\r\nb=3\r\n[TQZ-470NRV_Section]\r\nb=2\r\n"},
        WriteCase{"LastEntryWithoutLineEnd", "[TQZ-470NRV_Section]\r\na=1", "b", "2",
                  "[TQZ-470NRV_Section]\r\na=1\r\nb=2\r\n"},
        WriteCase{"HeaderWithoutLineEnd", "[TQZ-470NRV_Section]", "b", "2",
                  "[TQZ-470NRV_Section]\r\nb=2\r\n"},
        WriteCase{"MissingSectionIsAppended", "[Other]\r\na=1", "com_port", "2",
                  "[Other]\r\na=1\r\n[TQZ-470NRV_Section]\r\ncom_port=2\r\n"},
        WriteCase{"MissingFileIsCreated", std::nullopt, "p_port_number", "09004",
                  "[TQZ-470NRV_Section]\r\np_port_number=09004\r\n"},
        WriteCase{"EmptyFile", "", "list_count", "0", "[TQZ-470NRV_Section]\r\nlist_count=0\r\n"},
        WriteCase{"Utf8BomKept", "\xEF\xBB\xBF[TQZ-470NRV_Section]\r\na=1\r\n", "a", "2",
                  "\xEF\xBB\xBF[TQZ-470NRV_Section]\r\na=2\r\n"},
        WriteCase{"BinaryJunkAroundTheSection",
                  "\x00\xFF\r\x01[\r\n=\r\n[TQZ-470NRV_Section]\r\n\x80\x81\r\na=1\r\n\x00junk"s, "a", "22",
                  "\x00\xFF\r\x01[\r\n=\r\n[TQZ-470NRV_Section]\r\n\x80\x81\r\na=22\r\n\x00junk"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, HugeLinesAndManyKeysAreKeptByteForByte)
{
    // 100 KiB in one line, used once as a line without '=' and once as a value, so a fixed line
    // buffer would cut or split it.
    const std::string huge_line(100 * 1024, 'z');
    const std::string before = "[TQZ-470NRV_Section]\r\n" + huge_line + "\r\ncom_port=1\r\n" +
                               "note=" + huge_line + "\r\nlist_count=0";
    write_bytes(path, before);

    ASSERT_TRUE(write_preference(path, "list_count", 2).ok);
    // The file started without a final line end, so adding this key also needs a CRLF after
    // list_count=2; otherwise both entries would run together on one line.
    ASSERT_TRUE(write_preference(path, host_key(1, 2), 168).ok);
    // The new value is longer than the old one and stands before the second huge line, so
    // everything behind it has to move by one byte.
    ASSERT_TRUE(write_preference(path, "com_port", -1).ok);
    EXPECT_EQ(read_bytes(path), "[TQZ-470NRV_Section]\r\n" + huge_line + "\r\ncom_port=-1\r\n" +
                                    "note=" + huge_line + "\r\nlist_count=2\r\nip01_2=168\r\n");
}

TEST_F(PreferencesTest, WhatTheDialogsWriteIsReadAtStartUp)
{
    // The first write creates the file and the later ones append, so the order of the calls fixes
    // the order of the lines that head expects below.
    ASSERT_TRUE(write_preference(path, kKeyComPort, 5).ok);
    ASSERT_TRUE(write_preference(path, kKeyRsControl, 1).ok);
    ASSERT_TRUE(write_preference(path, kKeyInterface, 1).ok);
    ASSERT_TRUE(write_preference(path, kKeyPortNumber, "10001").ok);
    ASSERT_TRUE(write_preference(path, kKeyClientServer, 1).ok);
    ASSERT_TRUE(write_preference(path, kKeySelectNumber, 1).ok);
    ASSERT_TRUE(write_preference(path, kKeyListCount, 2).ok);
    const Ipv4 hosts[2] = {{192, 168, 0, 1}, {10, 0, 0, 254}};
    for (int entry = 0; entry < 2; ++entry) {
        for (int byte = 0; byte < 4; ++byte)
            ASSERT_TRUE(
                write_preference(path, host_key(entry, byte), hosts[entry][static_cast<std::size_t>(byte)])
                    .ok);
    }
    // Over 3000 characters long, with a run of blanks in the middle. Blanks inside a value have to
    // stay, unlike those at its ends, and the limits on the length of the port and the numbers
    // must not apply here.
    const std::string allow = "192.168.1.0/24, 10.0.0.5, " + std::string(3000, ' ') + "10.9.9.9";
    ASSERT_TRUE(write_preference(path, kKeyListenAddress, "192.168.1.2").ok);
    ASSERT_TRUE(write_preference(path, kKeyAllowDevices, allow).ok);
    // Re-writing an existing key changes it in place.
    ASSERT_TRUE(write_preference(path, kKeyComPort, 2).ok);

    const std::string head = "[TQZ-470NRV_Section]\r\ncom_port=2\r\nrs_control=1\r\n";
    // com_port still stands on the first line with its second value, 2, so the last write did not
    // append a duplicate, which reading would ignore in favour of the old 5.
    EXPECT_EQ(read_bytes(path).substr(0, head.size()), head);
    read(path);
    EXPECT_EQ(link.com_port, 2);
    EXPECT_EQ(link.rs_control, 1);
    EXPECT_EQ(link.interface_kind, 1);
    EXPECT_EQ(image.port_number, "10001");
    EXPECT_EQ(link.client_server, 1);
    EXPECT_EQ(link.select_number, 1);
    EXPECT_EQ(link.list_count, 2);
    EXPECT_EQ(link.host_list[0], hosts[0]);
    EXPECT_EQ(link.host_list[1], hosts[1]);
    EXPECT_EQ(link.listen_address, "192.168.1.2");
    EXPECT_EQ(link.allow_devices, allow);  // whole, however long: a cut list would name other peers
}

// Writing must refuse text that would not come back as the same single entry. A line break in the
// value would put Interface=1 on a line of its own, and a blank at the start would be dropped on
// reading.
TEST_F(PreferencesTest, FailedOrRefusedWritesAreReportedAndChangeNothing)
{
    const std::string before = "[TQZ-470NRV_Section]\r\ncom_port=1\r\n";
    write_bytes(path, before);
    struct Case {
        const char* name;
        std::string key;
        std::string value;
    };
    for (const Case& c :
         {Case{"line break in value", "com_port", "1\r\nInterface=1"},
          Case{"zero byte in value", "com_port", "1\0"s}, Case{"blank around value", "com_port", " 1"},
          Case{"key starting with '='", "=port", "1"}, Case{"empty key", "", "1"},
          Case{"key like a section", "[x]", "1"}, Case{"key like a comment", ";x", "1"}}) {
        const PreferenceWriteResult result = write_preference(path, c.key, c.value);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
        // Checked after every refusal, so a write that reports an error but has already touched
        // the file is caught.
        EXPECT_EQ(read_bytes(path), before) << c.name;
    }

    const std::filesystem::path folder = dir.file("folder.ini");
    std::filesystem::create_directory(folder);
    // Two targets that cannot be written: one whose parent folder does not exist, and one that is
    // itself a folder.
    for (const std::filesystem::path& target : {dir.path() / "missing" / "tqz470nrv.ini", folder}) {
        const PreferenceWriteResult result = write_preference(target, "com_port", 1);
        EXPECT_FALSE(result.ok) << target;
        EXPECT_FALSE(result.error.empty()) << target;
    }
    // A failed write must neither replace the folder with a file nor create the missing parent.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace tqz
