// The tool without a device: what a dry run writes, and what is refused before anything is
// sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>

#include "cli_harness.h"
#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_transfer.h"
#include "core/link/bulk_run.h"
#include "core/link/bulk_steps.h"
#include "core/link/commands.h"
#include "core/model/settings_file.h"
#include "support/fake_link_io.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

// The frames of the core's own send-all run over the settings of `file`.
std::string core_send_all_frames(const fs::path& file, std::optional<int> address)
{
    // The session starts from the settings in `file`, so the expected frames come from the same
    // bytes that the tool is given. A file the core cannot read fails the test through the EXPECT,
    // but the run still goes on.
    const auto fixture = std::make_unique<SessionFixture>();
    EXPECT_TRUE(read_settings_file(fixture->image, file).ok);
    // An address switches `rs_control` to 1. Without one both fields are 0, so callers must pass
    // nullopt for a plain link and not an address of 0.
    fixture->link.rs_control = address ? 1 : 0;
    fixture->link.target_address = address.value_or(0);
    EXPECT_EQ(start_bulk_run(fixture->session, false, true), BulkStart::started);
    const BulkRunPlan plan = send_all_plan();
    // A tick does a bounded piece of the run, so it is called until the status is no longer
    // `running`. The fake link has to be reset after every tick that leaves the run going, or the
    // next one would find a reply outstanding.
    while (bulk_run_tick(fixture->session, plan).status == BulkTickStatus::running) {
        fixture->link.owed.clear();  // nobody answers: no reply is waited for
        fixture->link.expect_reply = 0;
    }
    // The frames are joined without separators because the tool's standard output is one stream of
    // bytes. The two strings can then be compared directly.
    std::string frames;
    for (const std::string& frame : fixture->io.serial_frames)
        frames += frame;
    return frames;
}

// Appends a path as the last argument. The list is taken by value, so the left operand, often a
// field of a const test case, stays as it was. In a chain such as options + command + path, the
// earlier pluses are Qt's own joining of lists.
QStringList operator+(QStringList list, const fs::path& path)
{
    list << q(path);
    return list;
}

// One way of addressing the link. `options` go to the tool, `address` goes to the core for the
// expected frames, and `prefix` is what the frames must begin with, so the three have to describe
// the same link.
struct FramingCase {
    const char* name;
    QStringList options;
    // nullopt means a link without addressing. Broadcast is a real value here and not the absence
    // of one.
    std::optional<int> address;
    std::string prefix;
};
// Failing cases are printed by their name.
void PrintTo(const FramingCase& c, std::ostream* os)
{
    *os << c.name;
}

class DryRunFraming : public ::testing::TestWithParam<FramingCase> {};

// Runs the tool and the core over the same settings file and compares their bytes. The count and
// the prefix are checked separately, against values fixed in the test.
TEST_P(DryRunFraming, SendAllWritesTheCoreFramesOfEveryStepInOrder)
{
    const FramingCase& c = GetParam();
    TempDir dir;
    const fs::path settings = dir.file("rich.dat");
    save_settings(rich_settings(), settings);

    const CliResult result = run_cli(QStringList{"--dry-run"} + c.options + QStringList{"send-all"} +
                                     settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> frames = split_frames(result.out);
    // The comparison with the core would still hold if both lost the same frame, so the number is
    // pinned here: 310 - 4 = 306.
    EXPECT_EQ(frames.size(), 306u);  // 310 steps, four of which send nothing
    // ASSERT ends the test at the first wrong frame, which avoids hundreds of repeated failures.
    // An empty prefix matches any frame, so for rs232c only the comparison below can show an
    // unwanted address.
    for (const std::string& frame : frames)
        ASSERT_TRUE(frame.starts_with(c.prefix)) << frame;
    EXPECT_EQ(result.out, core_send_all_frames(settings, c.address));
}

// The address is written as two characters ahead of the command: 7 gives "07" and broadcast gives
// "FF". The lambda supplies the last part of the test name, for which GoogleTest accepts only
// letters, digits and underscores, with no name used twice.
INSTANTIATE_TEST_SUITE_P(
    Links, DryRunFraming,
    ::testing::Values(FramingCase{"rs232c", {}, std::nullopt, ""},
                      FramingCase{"rs485_address", {"--rs485", "7"}, 7, "07"},
                      FramingCase{"rs485_broadcast", {"--rs485", "broadcast"}, kBroadcastAddress, "FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings file cut short is sent as the core reads it, with one warning.
TEST(DryRun, SendAllOfAShortSettingsFileWarnsAndSendsWhatTheCoreRead)
{
    TempDir dir;
    const fs::path settings = dir.file("short.dat");
    const std::string whole = settings_file_bytes(rich_settings());
    std::size_t end = 0;
    // Each pass moves `end` just past the next line feed, so after 600 passes it is the length of
    // the first 600 lines, line endings included. The file must have at least that many lines: a
    // failed find returns npos, and adding 1 would wrap `end` to 0.
    for (int line = 0; line < 600; ++line)  // the titles and the first switching times
        end = whole.find('\n', end) + 1;
    write_bytes(settings, whole.substr(0, end));

    const CliResult result = run_cli(QStringList{"--dry-run", "send-all"} + settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The whole list is compared, so a second warning would fail the test as well.
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{"tqz470nrv-cli: " + settings.string() +
                                       " holds 600 of the 4053 lines; the settings past its end keep their "
                                       "defaults, the titles there are empty"});
    // The helper reads the same short file and expects the read to succeed, so a file cut at a
    // line end counts as readable and both sides fill the rest in the same way.
    EXPECT_EQ(result.out, core_send_all_frames(settings, std::nullopt));
}

// A run that only asks for data. It is pinned by the number of requests and by its first and last
// one; the requests between them are counted but not compared.
struct ReadRunCase {
    const char* name;
    QStringList command;  // the output file is appended
    std::size_t frames;
    std::string first;
    std::string last;
};
// Failing cases are printed by their name.
void PrintTo(const ReadRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class DryRunReads : public ::testing::TestWithParam<ReadRunCase> {};

// Without a device there are no answers to store, so the requests appear on standard output and
// the named output file must not come into being.
TEST_P(DryRunReads, ListEveryRequestAndWriteNoFile)
{
    const ReadRunCase& c = GetParam();
    TempDir dir;
    const fs::path out = dir.file("out");
    const CliResult result = run_cli(QStringList{"--dry-run"} + c.command + out);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> frames = split_frames(result.out);
    // This has to be an ASSERT: front() and back() are undefined on an empty vector, and the
    // expected counts are all above zero.
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames.front(), c.first);
    EXPECT_EQ(frames.back(), c.last);
    // The directory is new for this test, so a file found under this name could only come from the
    // run.
    EXPECT_FALSE(fs::exists(out));
}

// Glyph indices start at 0, so 70 large glyphs end at index 69. The first and last large requests
// are built with the core's own functions, while the last small one is spelled out, which also
// checks the device code that the core derives for it.
INSTANTIATE_TEST_SUITE_P(
    Runs, DryRunReads,
    ::testing::Values(
        ReadRunCase{"read_all", {"read-all"}, 306, "RCA001\r\n", "RTSDS\r\n"},
        ReadRunCase{"glyphs_large",
                    {"glyphs", "read", "large"},
                    70,
                    read_glyph_command(GlyphSize::large, *glyph_device_code(GlyphSize::large, 0)),
                    read_glyph_command(GlyphSize::large, *glyph_device_code(GlyphSize::large, 69))},
        ReadRunCase{"glyphs_small",
                    {"glyphs", "read", "small"},
                    256,
                    read_glyph_command(GlyphSize::small, *glyph_device_code(GlyphSize::small, 0)),
                    "RFBMSA64A\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list file is read a second time with the core's reader, and the expected commands are built
// from that image. The tool must send them in index order, with "03" in front for address 3.
TEST(DryRun, GlyphRegisterSendsEveryGlyphOfTheListFile)
{
    TempDir dir;
    const fs::path list = dir.file("glyphs.tlm");
    save_glyph_pattern(GlyphSize::medium, list);
    const auto image = std::make_unique<ConfigImage>(default_image());
    // If the read failed, the image could still hold its default glyphs and the comparison below
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(read_glyph_list_file(*image, GlyphSize::medium, list));

    const CliResult result = run_cli(
        QStringList{"--dry-run", "--rs485", "3", "glyphs", "register", "medium"} + list);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> frames = split_frames(result.out);
    // Guards the indexing below, which reaches frames[159].
    ASSERT_EQ(frames.size(), 160u);
    for (int index = 0; index < 160; ++index) {
        EXPECT_EQ(frames[static_cast<std::size_t>(index)],
                  "03" + register_glyph_command(GlyphSize::medium, index,
                                                glyph_slot(*image, GlyphSize::medium, index)));
    }
}

// The checks of the send-all run: a refused hold time is reported and the run goes on, a
// refused title stops it. Either way the exit status is 1.
struct RefusalCase {
    const char* name;
    // Changes one setting in an otherwise valid image before it is saved.
    std::function<void(ConfigImage&)> spoil;
    // The complete text expected on standard error, compared as a whole and not searched for.
    std::string line;
    // Frames that still go out in spite of the refusal. This number tells a run that went on from
    // one that stopped.
    std::size_t frames;
    std::string last_frame_start;
};
// Failing cases are printed by their name.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class DryRunRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The bad value travels through the saved file, so the refusal comes from the tool's own run over
// what it read back and not from the test's image.
TEST_P(DryRunRefusals, AreOneLineNamingTheStep)
{
    const RefusalCase& c = GetParam();
    TempDir dir;
    ConfigImage image = rich_settings();
    c.spoil(image);
    const fs::path settings = dir.file("spoilt.dat");
    save_settings(image, settings);

    const CliResult result = run_cli(QStringList{"--dry-run", "send-all"} + settings);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(), std::vector<std::string>{c.line});
    const std::vector<std::string> frames = split_frames(result.out);
    // Stops before back() is called if the run sent too few frames or none.
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_TRUE(frames.back().starts_with(c.last_frame_start)) << frames.back();
}

// A refused hold time costs one frame, 306 - 1 = 305, and a count far above the 288 steps before
// it shows that the run went on. A refused title at step 5 leaves the frames of steps 1 to 4, the
// last being CA004.
INSTANTIATE_TEST_SUITE_P(
    SendAll, DryRunRefusals,
    ::testing::Values(RefusalCase{"hold_time_below_3",
                                  [](ConfigImage& image) { image.alarm_hold_time = "02"; },
                                  "tqz470nrv-cli: step 289 (ADT): " + std::string(kHoldTimeError), 305,
                                  "IDP"},
                      RefusalCase{"title_of_29_characters",
                                  [](ConfigImage& image) {
                                      // Index 4 is the fifth title, hence step 5 and CA005. It is
                                      // cleared first so that its length does not depend on what
                                      // the rich settings put there.
                                      image.page_title[4].clear();
                                      // Appends a two-byte character 29 times, which makes 58
                                      // bytes. The length in the case name counts characters, not
                                      // bytes.
                                      for (int i = 0; i < 29; ++i)
                                          image.page_title[4] += "\x8A\xBF";
                                  },
                                  "tqz470nrv-cli: step 5 (CA005): " + std::string(kJisWarning), 4, "CA004"}),
    [](const auto& info) { return std::string(info.param.name); });

// `arguments` is the entire command line, without an added --dry-run, because the choice of link
// is itself among the things tested. `says` is a fragment looked for in the first line of the
// error output.
struct UsageCase {
    const char* name;
    QStringList arguments;
    std::string says;
};
// Failing cases are printed by their name.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// A usage error gives two lines, the message and then the hint about --help. Bad input files share
// exit status 2 but give no hint.
TEST_P(UsageErrors, ExitTwoWithOneLineAndSendNothing)
{
    const UsageCase& c = GetParam();
    const CliResult result = run_cli(c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.err_lines();
    // Both lines are indexed below, so a different count must end the test here.
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_TRUE(lines[0].starts_with("tqz470nrv-cli: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Try 'tqz470nrv-cli --help'.");
}

// Several cases sit just past a limit or on a parsing edge. 65536 is one above the highest TCP
// port. In negative_period the expected message shows that -5 is taken as the value and not as
// another option. period_twice mixes the two spellings, `--period=1` and `--period 2`, which must
// count as the same option. option_without_value puts the option after the command, so options are
// recognised there too. The files named here are not created by the test, and the usage message
// must come out regardless.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(
        UsageCase{"nothing", {}, "exactly one link"},
        UsageCase{"no_link", {"send-all", "a.dat"}, "exactly one link"},
        UsageCase{"two_links", {"--dry-run", "--tcp", "127.0.0.1:1", "send", "RVN"}, "exactly one link"},
        UsageCase{"tcp_without_port", {"--tcp", "127.0.0.1", "send", "RVN"}, "--tcp wants HOST:PORT"},
        UsageCase{"listen_port_too_big", {"--listen", "65536", "send", "RVN"}, "--listen wants"},
        UsageCase{"rs485_on_tcp", {"--tcp", "127.0.0.1:1", "--rs485", "3", "send", "RVN"}, "--rs485"},
        UsageCase{"rs485_address_32", {"--dry-run", "--rs485", "32", "send", "RVN"}, "--rs485 wants"},
        UsageCase{"negative_period", {"--dry-run", "--period", "-5", "read-all", "o.dat"}, "--period wants"},
        UsageCase{"period_twice", {"--dry-run", "--period=1", "--period", "2", "send", "RVN"}, "twice"},
        UsageCase{"zero_timeout", {"--dry-run", "--timeout", "0", "send", "RVN"}, "--timeout wants"},
        UsageCase{"option_without_value", {"--dry-run", "send", "RVN", "--timeout"}, "needs a value"},
        UsageCase{"unknown_option", {"--dry-run", "--bogus", "send", "RVN"}, "unknown option --bogus"},
        UsageCase{"unknown_command", {"--dry-run", "frobnicate"}, "unknown command"},
        UsageCase{"no_command", {"--dry-run"}, "no command"},
        UsageCase{"send_without_line", {"--dry-run", "send"}, "usage: send LINE"},
        UsageCase{"two_files", {"--dry-run", "send-all", "a.dat", "b.dat"}, "usage: send-all"},
        UsageCase{"glyph_size", {"--dry-run", "glyphs", "read", "huge", "o.tll"}, "large, medium or small"},
        UsageCase{"glyph_verb", {"--dry-run", "glyphs", "erase", "large", "o.tll"}, "usage: glyphs"},
        UsageCase{"line_with_cr", {"--dry-run", "send", "RVN\rRAM"}, "must not hold CR"},
        UsageCase{"empty_line", {"--dry-run", "send", ""}, "send: LINE must not be empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// Input files are checked before the link is opened: nothing leaves, exit status 2.
struct FileCase {
    const char* name;
    // A function and not a fixed list, because the temporary directory exists only once the test
    // runs. It creates the input where one is needed and returns the arguments that follow
    // --dry-run.
    std::function<QStringList(const TempDir&)> prepare;  // the command and its file
    std::string says;
};
// Failing cases are printed by their name.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileErrors : public ::testing::TestWithParam<FileCase> {};

// The input is prepared while the argument list is being built, so it is in place before the tool
// starts. Even a dry run must print no frame, which shows that the file is judged before the first
// step.
TEST_P(FileErrors, ExitTwoBeforeAnythingIsSent)
{
    const FileCase& c = GetParam();
    TempDir dir;
    const CliResult result = run_cli(QStringList{"--dry-run"} + c.prepare(dir));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.err_lines();
    // Exactly one line: the command line was correct, so the --help hint of the usage errors must
    // be absent.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FileErrors,
    ::testing::Values(
        FileCase{"missing_settings",
                 [](const TempDir& dir) { return QStringList{"send-all"} + dir.file("none.dat"); },
                 "cannot open"},
        FileCase{"malformed_settings",
                 [](const TempDir& dir) {
                     std::string bytes = settings_file_bytes(rich_settings());
                     bytes.replace(0, bytes.find('\r'), "x");  // line 1 holds a number
                     write_bytes(dir.file("bad.dat"), bytes);
                     return QStringList{"send-all"} + dir.file("bad.dat");
                 },
                 "bad.dat: line 1 "},
        FileCase{"settings_named_pipe",
                 [](const TempDir& dir) {
                     // Opening a pipe for reading normally waits for a writer, and there is none
                     // here. A tool that opened the path before checking its type would hang
                     // instead of reporting. Mode 0600 lets the owner read it, so permissions are
                     // not what refuses it.
                     EXPECT_EQ(::mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
                     return QStringList{"send-all"} + dir.file("pipe.dat");
                 },
                 "not a regular file"},
        FileCase{"glyph_list_named_pipe",
                 [](const TempDir& dir) {
                     // The same trap for the glyph list, which is a different input format and
                     // command from the settings file.
                     EXPECT_EQ(::mkfifo(dir.file("pipe.tll").c_str(), 0600), 0);
                     return QStringList{"glyphs", "register", "large"} + dir.file("pipe.tll");
                 },
                 "not a regular file"},
        FileCase{"missing_glyph_list",
                 [](const TempDir& dir) {
                     return QStringList{"glyphs", "register", "large"} + dir.file("none.tll");
                 },
                 "cannot open"},
        FileCase{"short_glyph_list",
                 [](const TempDir& dir) {
                     std::string bytes;
                     // One digit to a line gives 100 digits. The large size needs 40320, which is
                     // 576 for each of its 70 glyphs.
                     for (int i = 0; i < 100; ++i)
                         bytes += "F\r\n";
                     write_bytes(dir.file("short.tll"), bytes);
                     return QStringList{"glyphs", "register", "large"} + dir.file("short.tll");
                 },
                 "holds 100 of the 40320 glyph digits"},
        FileCase{"glyph_list_with_a_stray_letter",
                 [](const TempDir& dir) {
                     save_glyph_pattern(GlyphSize::small, dir.file("bad.tls"));
                     std::string bytes = read_bytes(dir.file("bad.tls"));
                     // A digit takes three bytes with its CR and LF, so this is the digit at index
                     // 145. A small glyph has 144 digits: index 144 is the first digit of
                     // registration 2 and index 145 its second. The replacement keeps the length,
                     // so only the letter is wrong.
                     bytes[3 * 145] = 'G';  // registration 2, digit 2
                     write_bytes(dir.file("bad.tls"), bytes);
                     return QStringList{"glyphs", "register", "small"} + dir.file("bad.tls");
                 },
                 "registration 2, digit 2: \"G\" is not a hexadecimal digit"},
        FileCase{"medium_list_for_the_large_size",
                 [](const TempDir& dir) {
                     // The content is a valid medium list under its proper extension, so the
                     // refusal rests on the file name and names the extension wanted.
                     save_glyph_pattern(GlyphSize::medium, dir.file("medium.tlm"));
                     return QStringList{"glyphs", "register", "large"} + dir.file("medium.tlm");
                 },
                 "medium.tlm is a medium list file, not a large one (.tll)"},
        FileCase{"medium_digits_in_a_large_name",
                 [](const TempDir& dir) {
                     // The same medium digits under a .tll name get past the check of the
                     // extension, and their number gives them away: 160 medium glyphs hold more
                     // digits than 70 large ones.
                     save_glyph_pattern(GlyphSize::medium, dir.file("renamed.tll"));
                     return QStringList{"glyphs", "register", "large"} + dir.file("renamed.tll");
                 },
                 "holds more than the 40320 glyph digits of the large size"},
        FileCase{"settings_file_as_a_glyph_list",
                 [](const TempDir& dir) {
                     // The .tls name fits the small size, so this file is refused for its
                     // characters.
                     write_bytes(dir.file("conf.tls"), settings_file_bytes(rich_settings()));
                     return QStringList{"glyphs", "register", "small"} + dir.file("conf.tls");
                 },
                 "is not a hexadecimal digit"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help is accepted without a link or a command, although an empty command line is a usage error.
// The text goes to standard output with status 0, and nothing goes to standard error.
TEST(Help, ExplainsThatQuestionsAreAnsweredYes)
{
    const CliResult result = run_cli({"--help"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: tqz470nrv-cli LINK [OPTIONS] COMMAND [ARGS]"));
    EXPECT_NE(result.out.find("with Yes"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tqz::test
