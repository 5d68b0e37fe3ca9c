/*
 * Checks that a ConfigImage survives being written as 4053 CR LF lines and read back, and what is
 * left of it after cut, damaged or unreadable files and failed writes. Many tests load a file made
 * from one image into an image filled differently, so that a value taken or left by mistake shows.
 * Images are mostly compared by writing both out again, which covers what the file holds;
 * data_present and fields outside the file need checks of their own. Line numbers count from 1,
 * array indexes from 0.
 */
#include "core/model/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

constexpr int kFirstTitleLine = 257;

// Splits a file written by the program into its lines; fails the test when a line does not
// end CR LF or a CR or LF stands anywhere else.
std::vector<std::string> crlf_lines(const std::string& bytes)
{
    // Empty input gives no lines and no failure, so callers that need a full file check the count
    // themselves.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        // The failure is recorded without ending the test. The unfinished tail is left out of the
        // result, so a later count comes out one short as well.
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line has no CR LF";
            break;
        }
        std::string line = bytes.substr(start, end - start);
        // The search stops at the first CR LF pair, so what can still be inside the line is a lone
        // CR or a lone LF.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << lines.size() + 1;
        lines.push_back(std::move(line));
        // Steps over both bytes of the line end; a file that ends in CR LF then leaves start at
        // its size and the loop stops without an extra empty line.
        start = end + 2;
    }
    return lines;
}

// Puts the line end after the last line too, so joining the result of crlf_lines with CR LF gives
// back the same bytes. Callers that want an unfinished last line cut it off afterwards.
std::string join_lines(const std::vector<std::string>& lines, const std::string& end)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + end;
    return bytes;
}

// The state a reader starts from in most tests. The reset also needs a LinkState, which is of no
// use here and is dropped on return.
ConfigImage default_image()
{
    ConfigImage image;
    LinkState link;
    reset_config_image(image, link);
    return image;
}

// Every field the file holds differs from its default, blocks get values of their own so that
// a shifted block shows, and the titles cover full-width, half-width, empty and "s".
ConfigImage rich_image()
{
    // Starts from the defaults so that fields the file does not hold are set as well.
    ConfigImage image = default_image();
    for (int i = 0; i < kTitleLines; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The blocks lie 10000 apart and i stays below 256, so a value names both its block and
        // its index: 20255 can only be auto_switch_time[255]. A block written one line too early
        // or too late therefore fails at its ends.
        image.title_position[at] = 10000 + i;
        image.auto_switch_time[at] = 20000 + i;
        image.char_colour[at] = 30000 + i;
        image.edge_colour[at] = 40000 + i;
        image.background_fill[at] = 50000 + i;
        image.char_level[at] = 60000 + i;
        // Half-width katakana "ﾍﾟｰｼﾞ" and the line number.
        image.page_title[at] = "\xCD\xDF\xB0\xBC\xDE" + std::to_string(i);
    }
    image.edge_colour[5] = std::numeric_limits<std::int32_t>::min();
    image.char_level[7] = std::numeric_limits<std::int32_t>::max();
    image.page_title[0] = "\x82\x60\x82\x61\x82\x62";  // ＡＢＣ
    // The empty title and the title "s" next to it are both written as the line "s", so the second
    // one comes back empty. Tests that compare with this image set page_title[2] to "" for that
    // reason.
    image.page_title[1] = "";
    image.page_title[2] = "s";
    image.page_title[3] = "Title 3";
    image.page_title[4].clear();
    // 28 characters of two bytes make 56 bytes, which fits the 59 bytes a title read from the file
    // may have.
    for (int i = 0; i < 28; ++i)
        image.page_title[4] += "\x82\xA0";             // あ x 28, the longest title the device takes
    image.page_title[5] = "\x81\x40\x95\x5C\x81\x40";  // full-width space, 表 (trail byte '\')
    image.page_title[6] = "\x10\x20\x13\x05";          // two user-defined characters
    image.page_title[255] = "\x96\x96";                // 末

    // A negative offset shows that the sign is written and read; the file itself sets no lower
    // limit when values are taken as read.
    image.offset_top = -7;
    image.offset_bottom = 104;
    image.date_display = 1;
    image.date_range = 7;
    image.date_size = 1;
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int entry = 0; entry < kScheduleEntries; ++entry) {
            const auto d = static_cast<std::size_t>(day);
            const auto e = static_cast<std::size_t>(entry);
            // An entry is at most 23, so a step of 100 for each day keeps the values distinct: day
            // index 30, entry 23 gives 70000 + 3000 + 23 = 73023, the last line of the hours. A
            // swap of the day and entry loops would show as well.
            image.schedule_hour[d][e] = 70000 + 100 * day + entry;
            image.schedule_minute[d][e] = 80000 + 100 * day + entry;
            // 0..257 in turn: pages, PAS of 2-line (128) and 1-line (256) mode, OFF (257).
            image.schedule_page[d][e] = (day * kScheduleEntries + entry) % 258;
        }
    }
    image.alarm_mode = 1;
    image.alarm_polarity = 1;
    image.alarm_return = 0;
    image.alarm_display = 0;
    // Text, not a number: the three characters are stored as they stand.
    image.alarm_hold_time = "123";
    for (int input = 0; input < kConnectorInputs; ++input)
        image.connector_page[static_cast<std::size_t>(input)] = 200 + input;
    image.remote_mode = 2;
    image.connector_input = 1;
    // With page_mode 1 below, 128 is PAS and not a page. The file keeps the stored number, so a
    // round trip must not convert it for the mode.
    image.power_on_page = 128;
    image.page_mode = 1;
    image.font_size_top = 2;
    image.font_size_bottom = 0;
    image.video_loss_background = 1;
    image.eth_subnet_class = 0;
    image.eth_connection_try = 1;
    image.eth_keep_alive = 1;
    image.eth_time_register = 0;
    return image;
}

// A well-formed file with the given line replaced (line numbers from 1).
std::string file_with_line(const ConfigImage& image, int line, const std::string& text)
{
    // The image goes through the real writer first, so the replaced line is the one difference
    // from a well-formed file. The new text is not checked, which lets callers put in stray CR
    // bytes, zero bytes or 10000 characters; a line outside the file makes at() throw.
    std::vector<std::string> lines = crlf_lines(settings_file_bytes(image));
    lines.at(static_cast<std::size_t>(line - 1)) = text;
    return join_lines(lines, "\r\n");
}

// One expected line: its number, counted from 1, and its text without the line end.
struct LineProbe {
    int line;
    std::string text;
};

void expect_lines(const std::vector<std::string>& lines, const std::vector<LineProbe>& probes)
{
    for (const LineProbe& probe : probes) {
        // A fatal failure leaves this helper but not the test that called it. It comes first
        // because the index below would otherwise reach past the end of the vector.
        ASSERT_LE(probe.line, static_cast<int>(lines.size()));
        EXPECT_EQ(lines[static_cast<std::size_t>(probe.line - 1)], probe.text) << "line " << probe.line;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(SettingsFileLayout, DefaultFileHasEveryLineInPlace)
{
    // Pins the file format for the defaults. The total size is checked besides single lines,
    // because the probes below look mostly at block edges and a wrong value inside a block would
    // slip past them if it had the same place but another length.
    const std::string bytes = settings_file_bytes(default_image());
    const std::vector<std::string> lines = crlf_lines(bytes);
    ASSERT_EQ(lines.size(), 4053u);
    // Value characters: 7 x 256 one-digit per-page values and titles "s", offsets "4" "100",
    // three date digits, hours 0..23 (38 characters a day) x 31, 744 minutes "0", 744 pages
    // "257", four alarm digits, "010", connector pages 0..7, eleven one-digit options.
    const std::size_t characters = 7 * 256 + 4 + 3 + 38 * 31 + 744 + 744 * 3 + 4 + 3 + 8 + 11;
    // The 38 hour characters of a day are ten one-digit hours and fourteen two-digit ones: 10 +
    // 28. In all 5979 value characters and 4053 line ends of two bytes make 14085 bytes.
    EXPECT_EQ(bytes.size(), characters + 2 * 4053);

    expect_lines(lines, {{1, "1"},     {256, "1"},  {257, "s"},    {512, "s"},    {513, "4"},    {514, "100"},
                         {515, "3"},   {770, "3"},  {771, "7"},    {1026, "7"},   {1027, "0"},   {1539, "1"},
                         {1794, "1"},  {1795, "0"}, {1798, "0"},   {1799, "1"},   {1821, "23"},  {1822, "0"},
                         {2541, "23"}, {2542, "0"}, {3285, "0"},   {3286, "257"}, {4029, "257"}, {4030, "0"},
                         {4032, "1"},  {4033, "1"}, {4034, "010"}, {4035, "0"},   {4042, "7"},   {4046, "0"},
                         {4047, "1"},  {4050, "2"}, {4053, "5"}});
}

// The default file has long runs of equal values, in which a block shifted by a line can hide. The
// rich image has a different value on neighbouring lines of each large block.
TEST(SettingsFileLayout, EveryBlockStartsAndEndsOnItsLine)
{
    const std::vector<std::string> lines = crlf_lines(settings_file_bytes(rich_image()));
    ASSERT_EQ(lines.size(), 4053u);
    expect_lines(lines, {
                            {1, "10000"},        {256, "10255"},       {257, "\x82\x60\x82\x61\x82\x62"},
                            {258, "s"},  // empty title
                            {259, "s"},  // the title "s"
                            {512, "\x96\x96"},   {513, "-7"},          {514, "104"},
                            {515, "20000"},      {770, "20255"},       {771, "30000"},
                            {1026, "30255"},     {1027, "40000"},      {1032, "-2147483648"},
                            {1282, "40255"},     {1283, "50000"},      {1538, "50255"},
                            {1539, "60000"},     {1546, "2147483647"}, {1794, "60255"},
                            {1795, "1"},         {1796, "7"},          {1797, "1"},
                            {1798, "70000"},  // day 1, entry 0
                            {1821, "70023"},  // day 1, entry 23
                            {1822, "70100"},  // day 2, entry 0
                            {2541, "73023"},  // day 31, entry 23
                            {2542, "80000"},     {3285, "83023"},      {3286, "0"},
                            {3286 + 128, "128"}, {3286 + 256, "256"},  {3286 + 257, "257"},
                            {4029, "227"},       {4030, "1"},          {4032, "0"},
                            {4034, "123"},       {4035, "200"},        {4042, "207"},
                            {4043, "2"},         {4044, "1"},          {4045, "128"},
                            {4046, "1"},         {4047, "2"},          {4048, "0"},
                            {4049, "1"},         {4050, "0"},          {4051, "1"},
                            {4052, "1"},         {4053, "0"},
                        });
}

// ---------------------------------------------------------------------------------------------
// Round trip and reading

class SettingsFileTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initialiser calls dir.file(): members are built in the
    // order of their declaration.
    TempDir dir;
    std::filesystem::path path = dir.file("conf.dat");
};

// The broadest check of the pair: write, read into an image with other contents, compare, and
// write again. The marks set on both images tell a field that was left alone from one that was
// reset.
TEST_F(SettingsFileTest, RichImageRoundTripsExactly)
{
    ConfigImage saved = rich_image();
    // Set so that the successful write can be seen to clear it; a failed write must leave it at 1.
    saved.data_present = 1;
    const SettingsWriteResult written = write_settings_file(saved, path);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.replaced.characters, 0);
    EXPECT_EQ(saved.data_present, 0);
    const std::string first = read_bytes(path);
    EXPECT_EQ(first, settings_file_bytes(saved));

    // Fields outside the file and run-time marks must not come from the file.
    ConfigImage loaded = default_image();
    // The load has to clear this mark too, though the other fields set here must keep their
    // values.
    loaded.data_present = 1;
    loaded.display_page = 77;
    loaded.port_number = "12345";
    loaded.eth_ip_address = {192, 168, 1, 2};
    loaded.glyphs_small[3][4] = 'F';
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.line_count, 4053);
    EXPECT_FALSE(read.short_file());

    ConfigImage expected = saved;
    expected.page_title[2] = "";  // "s" cannot be told from the empty title
    // The titles are compared directly because the written form cannot tell "" from "s". The
    // comparison of the bytes below covers the other lines of the file at once.
    EXPECT_EQ(loaded.page_title, expected.page_title);
    EXPECT_EQ(loaded.schedule_page, expected.schedule_page);
    EXPECT_EQ(loaded.alarm_hold_time, "123");
    EXPECT_EQ(settings_file_bytes(loaded), settings_file_bytes(expected));
    EXPECT_EQ(loaded.data_present, 0);
    EXPECT_EQ(loaded.display_page, 77);
    EXPECT_EQ(loaded.port_number, "12345");
    EXPECT_EQ(loaded.eth_ip_address, (Ipv4{192, 168, 1, 2}));
    EXPECT_EQ(loaded.glyphs_small[3][4], 'F');

    // Saving what was loaded gives the same file again.
    const std::filesystem::path again = dir.file("again.dat");
    // The title "s" was loaded as empty and is written as "s" again, so the loss of that one title
    // does not change the file.
    ASSERT_TRUE(write_settings_file(loaded, again).ok);
    EXPECT_EQ(read_bytes(again), first);
}

// A way of ending the lines. The maker is a plain function pointer, so the lambdas given for it
// must not capture anything.
struct LineEndCase {
    const char* name;
    std::string (*make)(const std::vector<std::string>& lines);
};

// Runs one test for each way the line ends may differ from the CR LF the writer uses.
class SettingsLineEnds : public SettingsFileTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(SettingsLineEnds, ReadTheSameAsCrLf)
{
    const ConfigImage saved = rich_image();
    // The same 4053 texts are put together again with other line ends, so a difference in the
    // loaded image can come from the line ends alone.
    write_bytes(path, GetParam().make(crlf_lines(settings_file_bytes(saved))));
    ConfigImage loaded = default_image();
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.short_file());
    ConfigImage expected = saved;
    expected.page_title[2] = "";
    EXPECT_EQ(loaded.page_title, expected.page_title);
    EXPECT_EQ(settings_file_bytes(loaded), settings_file_bytes(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SettingsLineEnds,
    ::testing::Values(LineEndCase{"LfOnly",
                                  [](const std::vector<std::string>& l) { return join_lines(l, "\n"); }},
                      LineEndCase{"Mixed",
                                  [](const std::vector<std::string>& l) {
                                      std::string bytes;
                                      for (std::size_t i = 0; i < l.size(); ++i)
                                          bytes += l[i] + (i % 2 == 0 ? "\n" : "\r\n");
                                      return bytes;
                                  }},
                      LineEndCase{"NoFinalLineEnd",
                                  [](const std::vector<std::string>& l) {
                                      std::string bytes = join_lines(l, "\r\n");
                                      // Takes off the final CR LF. The last line's "0" must still
                                      // be read; the loaded image starts with 5 there, so a
                                      // skipped line shows.
                                      bytes.resize(bytes.size() - 2);
                                      return bytes;
                                  }},
                      LineEndCase{"LastLineEndCutAfterCr",
                                  [](const std::vector<std::string>& l) {
                                      std::string bytes = join_lines(l, "\r\n");
                                      // Leaves "0" and a lone CR at the end of the file. The CR
                                      // must be taken for a cut line end and not for part of the
                                      // number, which would reject the file.
                                      bytes.pop_back();
                                      return bytes;
                                  }},
                      LineEndCase{"ExtraLinesIgnored",
                                  [](const std::vector<std::string>& l) {
                                      return join_lines(l, "\r\n") + "junk\r\n\r\nmore junk";
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut after `kept` lines: those lines are read; past them integers and the hold time
// keep their values and titles become empty.
class SettingsShortFile : public SettingsFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsShortFile, KeepsIntegersAndEmptiesTitlesPastTheEnd)
{
    const int kept = GetParam();
    const std::vector<std::string> source = crlf_lines(settings_file_bytes(default_image()));
    write_bytes(path, join_lines(std::vector<std::string>(source.begin(), source.begin() + kept), "\r\n"));

    ConfigImage loaded = rich_image();
    loaded.data_present = 1;
    const std::vector<std::string> before = crlf_lines(settings_file_bytes(loaded));
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);
    // A short file is accepted and marked as short, even one of no lines at all; the caller learns
    // of it through short_file() and line_count.
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.short_file());
    EXPECT_EQ(read.line_count, kept);
    EXPECT_EQ(loaded.data_present, 0);

    const std::vector<std::string> after = crlf_lines(settings_file_bytes(loaded));
    ASSERT_EQ(after.size(), 4053u);
    for (int line = 1; line <= 4053; ++line) {
        const auto at = static_cast<std::size_t>(line - 1);
        const bool title = line >= kFirstTitleLine && line < kFirstTitleLine + kTitleLines;
        // An emptied title is written as "s", hence the expected text past the end of the file.
        // Kept lines are tested first, so a title line that the file still has is compared with
        // the file.
        const std::string& expected = line <= kept ? source[at] : title ? "s" : before[at];
        ASSERT_EQ(after[at], expected) << "line " << line << " of a file of " << kept;
    }
}

// Empty file, inside the first block, inside the titles, just before and after the hold time,
// one line short.
INSTANTIATE_TEST_SUITE_P(Lengths, SettingsShortFile, ::testing::Values(0, 100, 300, 4033, 4034, 4052));

// The bytes of a title line without its line end, and the title they must give.
struct TitleLineCase {
    const char* name;
    std::string line;
    std::string title;
};

// Puts one line at a time in place of a title in the middle of the titles, with full lines before
// and after it.
class SettingsTitleLine : public SettingsFileTest, public ::testing::WithParamInterface<TitleLineCase> {};

TEST_P(SettingsTitleLine, IsTheLinesBytesCutToTheSlot)
{
    const ConfigImage saved = rich_image();
    // An index from 0, so the line replaced is 257 + 10 = 267.
    constexpr int kTitle = 10;
    write_bytes(path, file_with_line(saved, kFirstTitleLine + kTitle, GetParam().line));
    ConfigImage loaded = default_image();
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(loaded.page_title[kTitle], GetParam().title);
    // Nothing after the title moved.
    ConfigImage expected = saved;
    expected.page_title[2] = "";
    expected.page_title[kTitle] = GetParam().title;
    // A title with an inner CR is changed by the writer, but both sides go through it and so
    // change alike. The title itself was compared as loaded above.
    EXPECT_EQ(settings_file_bytes(loaded), settings_file_bytes(expected));
}

// A title holds at most 59 bytes, and the cut goes by bytes: 10000 lead bytes leave 59, with no
// regard to pairs. A lone "s" means empty, but "ss" and " s" are ordinary titles. The case with a
// zero byte gives its length, since a plain literal would end there; its CR has no LF after it and
// stays part of the title.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsTitleLine,
    ::testing::Values(TitleLineCase{"LetterS", "s", ""}, TitleLineCase{"EmptyLine", "", ""},
                      TitleLineCase{"TwoLetterS", "ss", "ss"}, TitleLineCase{"SpaceS", " s", " s"},
                      TitleLineCase{"Exactly59", std::string(59, 'x'), std::string(59, 'x')},
                      TitleLineCase{"Sixty", std::string(60, 'y'), std::string(59, 'y')},
                      TitleLineCase{"TenThousand", std::string(10000, '\x82'), std::string(59, '\x82')},
                      TitleLineCase{"InnerCrAndBinary", std::string("a\rb\x00\xFF\t", 6),
                                    std::string("a\rb\x00\xFF\t", 6)}),
    [](const auto& info) { return std::string(info.param.name); });

// One integer line and what must become of it. The lines used lie in different blocks, so the rule
// is tried on more than one kind of field.
struct IntegerLineCase {
    const char* name;
    int line;
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: the file is rejected
};

// Tries both outcomes in one test body: a value that is stored, or a file that is refused whole.
class SettingsIntegerLine : public SettingsFileTest, public ::testing::WithParamInterface<IntegerLineCase> {};

TEST_P(SettingsIntegerLine, IsOneSignedDecimalOrTheFileIsRejected)
{
    const IntegerLineCase& c = GetParam();
    write_bytes(path, file_with_line(default_image(), c.line, c.text));

    ConfigImage loaded = rich_image();
    loaded.data_present = 1;
    const std::string before = settings_file_bytes(loaded);
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);

    if (c.value) {
        ASSERT_TRUE(read.ok) << read.error;
        std::vector<std::string> lines = crlf_lines(settings_file_bytes(loaded));
        // Compares the plain form of the number, not the text of the file: "+42" is written back
        // as "42" and "007" as "7".
        EXPECT_EQ(lines[static_cast<std::size_t>(c.line - 1)], std::to_string(*c.value));
        return;
    }
    // The error carries the line both as a number and inside its text; the two must agree.
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error_line, c.line);
    EXPECT_NE(read.error.find("line " + std::to_string(c.line)), std::string::npos) << read.error;
    // Nothing at all was taken from the file.
    EXPECT_EQ(settings_file_bytes(loaded), before);
    EXPECT_EQ(loaded.data_present, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsIntegerLine,
    ::testing::Values(IntegerLineCase{"Plain", 513, "42", 42},
                      IntegerLineCase{"BlanksAround", 513, " \t 42\t ", 42},
                      IntegerLineCase{"PlusSign", 513, "+42", 42}, IntegerLineCase{"Negative", 514, "-1", -1},
                      IntegerLineCase{"LeadingZeros", 514, "007", 7},
                      IntegerLineCase{"OutOfRangeStoredUnchanged", 4053, "999", 999},
                      IntegerLineCase{"Int32Max", 1, "2147483647", 2147483647},
                      IntegerLineCase{"Int32Min", 4029, "-2147483648",
                                      std::numeric_limits<std::int32_t>::min()},
                      IntegerLineCase{"EmptyLine", 1, "", std::nullopt},
                      IntegerLineCase{"Letters", 513, "abc", std::nullopt},
                      IntegerLineCase{"TrailingLetter", 513, "4x", std::nullopt},
                      IntegerLineCase{"TwoNumbers", 100, "1 2", std::nullopt},
                      IntegerLineCase{"SignOnly", 1798, "-", std::nullopt},
                      IntegerLineCase{"Hexadecimal", 3286, "0x10", std::nullopt},
                      IntegerLineCase{"Fraction", 4053, "1.5", std::nullopt},
                      IntegerLineCase{"AboveInt32", 4030, "2147483648", std::nullopt},
                      IntegerLineCase{"BelowInt32", 4030, "-2147483649", std::nullopt},
                      IntegerLineCase{"TenThousandDigits", 2000, std::string(10000, '9'), std::nullopt},
                      IntegerLineCase{"ZeroByte", 4043, std::string("1\0", 2), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The hold time's text ends at a byte that cannot stand in a line (as the writer ends it), so
// that what was loaded is saved and loaded again unchanged (a case the fuzzer found).
// A value outside its field's range is taken as the send carries it (two digits, three
// digits, the letters of the field), its line named once in the file's warning; a value in
// range, or a page the device is left to refuse, is kept.
TEST_F(SettingsFileTest, OutOfRangeValuesAreTakenAsSentAndTheirLinesNamed)
{
    // Fifteen lines, of which ten are out of range. The other five (514, 1795, 2542, 4035 and
    // 4048) hold values that must be kept and not named, so a reader that reported each changed
    // line would fail.
    const std::vector<std::pair<int, std::string>> changed{
        {1, "3"},    {513, "5000"}, {514, "104"}, {515, "-7"},   {1795, "1"},
        {1796, "9"}, {1798, "150"}, {2542, "60"}, {3286, "999"}, {4035, "700"},
        {4046, "2"}, {4047, "7"},   {4048, "2"},  {4049, "-1"},  {4053, "6"},
    };
    std::vector<std::string> lines = crlf_lines(settings_file_bytes(default_image()));
    for (const auto& [line, text] : changed)
        lines.at(static_cast<std::size_t>(line - 1)) = text;
    write_bytes(path, join_lines(lines, "\r\n"));

    ConfigImage loaded = default_image();
    // Without the third argument the reader adjusts values; the tests that want them untouched
    // pass as_read.
    const SettingsReadResult read = read_settings_file(loaded, path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.out_of_range_lines,
              (std::vector<int>{1, 513, 515, 1796, 1798, 3286, 4046, 4047, 4049, 4053}));
    // There is no single rule for all fields. Numbers stop at the end of what can be sent: 5000
    // becomes 999, -7 becomes 0, the hour 150 becomes 99. Options take one of their own values:
    // page mode 2 and font size 7 become 0, the video loss option -1 becomes 1. The font size's
    // default is 1, so the 0 is no leftover from the reset.
    EXPECT_EQ(loaded.title_position[0], 1);
    EXPECT_EQ(loaded.offset_top, 999);
    EXPECT_EQ(loaded.offset_bottom, 104);
    EXPECT_EQ(loaded.auto_switch_time[0], 0);
    EXPECT_EQ(loaded.date_display, 1);
    EXPECT_EQ(loaded.date_range, 7);
    EXPECT_EQ(loaded.schedule_hour[0][0], 99);
    EXPECT_EQ(loaded.schedule_minute[0][0], 60);  // two digits hold it
    EXPECT_EQ(loaded.schedule_page[0][0], kScheduleOff);
    EXPECT_EQ(loaded.connector_page[0], 700);  // no page: the device refuses it
    EXPECT_EQ(loaded.page_mode, 0);
    EXPECT_EQ(loaded.font_size_top, 0);
    EXPECT_EQ(loaded.font_size_bottom, 2);
    EXPECT_EQ(loaded.video_loss_background, 1);
    EXPECT_EQ(loaded.eth_time_register, 5);
    // The count and the list come from the same read, with the lines in rising order.
    EXPECT_EQ(out_of_range_warning(read, path),
              path.string() +
                  ": 10 values are outside the range of the setting and were changed to the value a send "
                  "gives the device (lines 1, 513, 515, 1796, 1798, 3286, 4046, 4047, 4049, 4053)");

    // Saved and read again, the file holds what was sent: nothing is out of range any more.
    write_bytes(path, settings_file_bytes(loaded));
    // A fresh image, so that what it holds in the end was read from the adjusted file.
    ConfigImage again = default_image();
    const SettingsReadResult clean = read_settings_file(again, path);
    EXPECT_TRUE(clean.out_of_range_lines.empty());
    EXPECT_EQ(out_of_range_warning(clean, path), "");
    EXPECT_EQ(settings_file_bytes(again), settings_file_bytes(loaded));

    // As read, the values stay as they stand, and the lines are named all the same.
    ConfigImage raw = default_image();
    // The adjusted file has replaced the first one at this path, so the out-of-range lines have to
    // be written again.
    write_bytes(path, join_lines(lines, "\r\n"));
    EXPECT_EQ(read_settings_file(raw, path, OutOfRange::as_read).out_of_range_lines.size(), 10u);
    EXPECT_EQ(raw.offset_top, 5000);
}

TEST_F(SettingsFileTest, HoldTimeIsTextOfAtMostThreeCharacters)
{
    // Pairs of line text and stored text. Leading zeros and letters stay, the fourth and later
    // characters are dropped, and a zero byte or CR ends the text: "01\r2" gives "01". The literal
    // with "1" on its own is split because \01 would be read as one octal escape. Writing and
    // reading once more must give the same text.
    for (const auto& [line, stored] :
         std::vector<std::pair<std::string, std::string>>{{"005", "005"},
                                                          {"12345", "123"},
                                                          {"", ""},
                                                          {"ab", "ab"},
                                                          {std::string("\0\0\0", 3), ""},
                                                          {std::string("0\0"
                                                                       "1",
                                                                       3),
                                                           "0"},
                                                          {"01\r2", "01"}}) {
        write_bytes(path, file_with_line(default_image(), 4034, line));
        ConfigImage loaded = default_image();
        ASSERT_TRUE(read_settings_file(loaded, path, OutOfRange::as_read).ok) << line;
        EXPECT_EQ(loaded.alarm_hold_time, stored) << "line \"" << line << "\"";
        write_bytes(path, settings_file_bytes(loaded));
        ConfigImage again = default_image();
        ASSERT_TRUE(read_settings_file(again, path, OutOfRange::as_read).ok) << line;
        EXPECT_EQ(again.alarm_hold_time, stored) << "line \"" << line << "\"";
    }
}

TEST_F(SettingsFileTest, UnreadableFileIsReportedAndChangesNothing)
{
    // A folder exists and yet holds no lines to read, so it is a different failure from the
    // missing file. Neither may pass for an empty file, which would be accepted as a short one.
    std::filesystem::create_directory(dir.file("folder.dat"));
    for (const std::filesystem::path& file : {dir.file("missing.dat"), dir.file("folder.dat")}) {
        ConfigImage loaded = rich_image();
        loaded.data_present = 1;
        const SettingsReadResult read = read_settings_file(loaded, file, OutOfRange::as_read);
        EXPECT_FALSE(read.ok) << file;
        EXPECT_FALSE(read.error.empty()) << file;
        // rich_image() gives the same values on each call, so a new one serves as the state before
        // the read. data_present has no line in the file and is checked apart.
        EXPECT_EQ(settings_file_bytes(loaded), settings_file_bytes(rich_image())) << file;
        EXPECT_EQ(loaded.data_present, 1) << file;
    }
}

// What the operator is told names the file's line and what is wrong with it in plain words,
// never the field behind it; a file that does not open names the system's reason.
TEST_F(SettingsFileTest, RejectedFileNamesTheLineForTheOperator)
{
    // The changed line, its text and the full message the operator must see.
    struct Case {
        int line;
        const char* text;
        const char* shown;
    };
    // One case for each reason: characters that are no number, an empty line, and a number beyond
    // int32. The message names the file without its folder.
    const Case cases[] = {
        {12, "1x", "conf.dat の 12 行目: 数値ではありません"},
        {513, "", "conf.dat の 513 行目: 数値の行が空です"},
        {4053, "99999999999", "conf.dat の 4053 行目: 数値が大きすぎます"},
    };
    for (const Case& c : cases) {
        write_bytes(path, file_with_line(default_image(), c.line, c.text));
        ConfigImage loaded;
        const SettingsReadResult read = read_settings_file(loaded, path);
        EXPECT_FALSE(read.ok) << c.line;
        EXPECT_EQ(read.shown_error, c.shown);
    }
    ConfigImage loaded;
    const SettingsReadResult missing = read_settings_file(loaded, dir.file("missing.dat"));
    // Here the message has the whole path. The reason is built with strerror, as its wording
    // depends on the system.
    EXPECT_EQ(missing.shown_error,
              dir.file("missing.dat").string() + " を開けません: " + std::strerror(ENOENT));
}

// ---------------------------------------------------------------------------------------------
// Title bytes that cannot stand in a line

struct ReplacementCase {
    // A title with bytes that would break its line, the title read back from the file, and the
    // number of characters replaced.
    const char* name;
    std::string title;
    std::string read_back;
    int replaced;
};

// Covers titles that reach the writer with LF, CR or zero bytes in them, which the line format
// cannot carry.
class SettingsTitleReplacement : public SettingsFileTest,
                                 public ::testing::WithParamInterface<ReplacementCase> {};

TEST_P(SettingsTitleReplacement, KeepsTheFileWholeAndIsReported)
{
    const ReplacementCase& c = GetParam();
    constexpr int kTitle = 9;
    ConfigImage saved = rich_image();
    saved.page_title[kTitle] = c.title;
    saved.data_present = 1;
    const SettingsWriteResult written = write_settings_file(saved, path);
    // Replacing characters is no failure: the write succeeds, and the caller learns of the change
    // through replaced.
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(saved.data_present, 0);
    EXPECT_EQ(written.replaced.characters, c.replaced);
    // title_lines holds title indexes from 0, here 9, and not the line numbers of the file. It is
    // empty when nothing was replaced.
    EXPECT_EQ(written.replaced.title_lines, c.replaced > 0 ? std::vector<int>{kTitle} : std::vector<int>{});

    // An LF let through would split the title's line and move each later line down by one, so the
    // count and the next title are both checked.
    EXPECT_EQ(crlf_lines(read_bytes(path)).size(), 4053u);
    ConfigImage loaded = default_image();
    const SettingsReadResult read = read_settings_file(loaded, path, OutOfRange::as_read);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.line_count, 4053);
    EXPECT_EQ(loaded.page_title[kTitle], c.read_back);
    EXPECT_EQ(loaded.page_title[kTitle + 1], saved.page_title[kTitle + 1]);
}

// A two-byte character with such a second byte becomes the full-width space \x81\x40, so the title
// keeps its length: \x10\x0A\x82\x60 turns into \x81\x40\x82\x60. In OddOffset the \x10 at offset
// 1 is not joined with the \x0A after it; it stays, and the one byte after it changes. The title
// with a zero byte needs its length given.
INSTANTIATE_TEST_SUITE_P(
    Titles, SettingsTitleReplacement,
    ::testing::Values(ReplacementCase{"SecondByteLf", "\x10\x0A\x82\x60", "\x81\x40\x82\x60", 1},
                      ReplacementCase{"SecondByteCr", "\x82\x60\x13\x0D", "\x82\x60\x81\x40", 1},
                      ReplacementCase{"SecondByteZero", std::string("\x11\x00\x12\x0A", 4),
                                      "\x81\x40\x81\x40", 2},
                      ReplacementCase{"PairsThatFit", "\x10\x20\x13\x05", "\x10\x20\x13\x05", 0},
                      // A lone line-breaking byte outside such a pair becomes a half-width space.
                      ReplacementCase{"OddOffset", "A\x10\x0A", "A\x10 ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Title 3 loses one character and title 200 two. The count adds up to 3, while each title is
// listed once, in rising order. The bytes come straight from settings_file_bytes, which reports
// the replacements when given a place for them.
TEST_F(SettingsFileTest, ReplacementsListEveryTitleLineConcerned)
{
    ConfigImage saved = rich_image();
    saved.page_title[3] = "\x10\x0A";
    saved.page_title[200] = "\x10\x0D\x10\x0A";
    TitleReplacements replaced;
    const std::string bytes = settings_file_bytes(saved, &replaced);
    EXPECT_EQ(crlf_lines(bytes).size(), 4053u);
    EXPECT_EQ(replaced.characters, 3);
    EXPECT_EQ(replaced.title_lines, (std::vector<int>{3, 200}));
}

// ---------------------------------------------------------------------------------------------
// Failed writes

// Lets no file grow beyond `bytes` while it lives, so that a write fails even for root.
class FileSizeLimit {
public:
    // The limit holds for the whole process, not just the file under test, so an object of this
    // class should live no longer than the one write it is meant to stop.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process when a write goes over the limit. Ignored, it lets
        // the write fail with an error the program can report, so it is set before the limit is
        // lowered.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Lowers the soft limit and leaves the hard one as it was. A process without privileges
        // could not raise a lowered hard limit again, and the destructor would fail to restore it.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the two steps in reverse, so the signal stays ignored for as long as the low limit is
    // in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    // A copy would restore the limit and the signal a second time, at the end of its own life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limits and the signal handler found at construction, kept for the destructor.
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(SettingsFileTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    ConfigImage old_image = default_image();
    // Puts a complete file at the path first, so that there is something the failed write could
    // spoil.
    ASSERT_TRUE(write_settings_file(old_image, path).ok);
    const std::string old_bytes = read_bytes(path);

    ConfigImage image = rich_image();
    image.data_present = 1;
    // Declared outside the block so that the result outlives the limit.
    SettingsWriteResult written;
    {
        // The rich file has at least 8106 bytes in line ends alone, so 1000 bytes cannot hold it.
        // The braces lift the limit again before the checks below.
        const FileSizeLimit limit(1000);
        written = write_settings_file(image, path);
    }
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.empty());
    // The image still has changes that are in no file, so the mark must stay.
    EXPECT_EQ(image.data_present, 1);
    // The old file must be whole, not shortened or partly overwritten: the write may not touch it
    // before the new contents are complete.
    EXPECT_EQ(read_bytes(path), old_bytes);
    // No temporary file is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
}

TEST_F(SettingsFileTest, UnwritableTargetsAreReported)
{
    // A target that exists but is a folder. The file inside it lets the last checks tell a folder
    // left alone from one removed and made anew.
    const std::filesystem::path folder = dir.file("folder.dat");
    std::filesystem::create_directory(folder);
    write_bytes(folder / "inside", "x");
    // The first target lies in a folder that does not exist, which the writer must report and not
    // create on its own; the second has its name taken by a folder.
    for (const std::filesystem::path& target : {dir.path() / "missing" / "conf.dat", folder}) {
        ConfigImage image = rich_image();
        image.data_present = 1;
        const SettingsWriteResult written = write_settings_file(image, target);
        EXPECT_FALSE(written.ok) << target;
        EXPECT_FALSE(written.error.empty()) << target;
        EXPECT_EQ(image.data_present, 1) << target;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(read_bytes(folder / "inside"), "x");
}

}  // namespace
}  // namespace tqz
