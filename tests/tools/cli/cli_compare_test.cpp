// Comparing a device with a settings file, verifying a send-all run, the communication trace
// and pushing to several devices, against the simulator.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>
#include <functional>
#include <memory>
#include <regex>

#include "cli_harness.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

QStringList tcp_link(const SimProcess& sim)
{
    // Link options only: the caller appends its command and file names, which must come after
    // them.
    return {"--tcp", "127.0.0.1:" + QString::number(sim.port()), "--period", "0"};
}

// stdout split into lines without their LF.
std::vector<std::string> out_lines(const CliResult& result)
{
    // Borrows the line splitting of err_lines() by putting stdout where that method looks for
    // stderr.
    CliResult as_err;
    as_err.err = result.out;
    // One final LF is dropped first, so the end of the last line does not count as the start of
    // another.
    if (!as_err.err.empty() && as_err.err.back() == '\n')
        as_err.err.pop_back();
    // Empty output gives no lines at all, so it compares equal to the empty list of a case without
    // differences.
    return as_err.err.empty() ? std::vector<std::string>{} : as_err.err_lines();
}

// One change to the rich settings and the lines it must produce. Empty lines mean the two sides
// agree, which also makes the expected exit code 0.
struct DiffCase {
    const char* name;
    std::function<void(ConfigImage&)> change;  // to the file compared with the device
    std::vector<std::string> lines;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping the bytes of the struct.
void PrintTo(const DiffCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiffWithDevice : public ::testing::TestWithParam<DiffCase> {};

// A device loaded with one file, compared with another: exactly the settings that differ.
TEST_P(DiffWithDevice, ListsExactlyTheSettingsThatDiffer)
{
    const DiffCase& c = GetParam();
    TempDir dir;
    const fs::path loaded = dir.file("device.dat");
    const fs::path other = dir.file("other.dat");
    // The unchanged settings go into the simulator and the changed ones into the file given to
    // diff. In the expected lines the file's value is left of the arrow and the device's right of
    // it.
    save_settings(rich_settings(), loaded);
    ConfigImage changed = rich_settings();
    c.change(changed);
    save_settings(changed, other);
    auto sim = SimProcess::listening({"--load", q(loaded)});
    ASSERT_NE(sim->port(), 0) << sim->error_output();

    const CliResult result = run_cli(tcp_link(*sim) << "diff" << q(other));
    // A difference is exit code 1 and not a failure, so stderr must stay empty in both cases.
    EXPECT_EQ(result.exit_code, c.lines.empty() ? 0 : 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(out_lines(result), c.lines);
}

// Indexes count from 0 while the output counts from 1. Title 5 is the sixth line, shown as 003B: 5
// / 2 = 2 gives the third page, and the remainder 1 its bottom line. Likewise schedule_page[4][2]
// = 7 is day 05, pattern 03, page 008.
INSTANTIATE_TEST_SUITE_P(
    Settings, DiffWithDevice,
    ::testing::Values(DiffCase{"same", [](ConfigImage&) {}, {}},
                      DiffCase{"title",
                               [](ConfigImage& i) { i.page_title[5] = "\x92\xA9"; },  // 朝
                               {"タイトルの設定 003B: \"朝\" -> \"\""}},
                      DiffCase{"schedule_entry",
                               [](ConfigImage& i) { i.schedule_page[4][2] = 7; },
                               {"スケジュール 日 05 パターン番号 03: 06:26 008 -> 06:26 128"}},
                      DiffCase{"font_size",
                               [](ConfigImage& i) { i.font_size_bottom = 1; },
                               {"その他 フォント サイズ下: 中 -> 大"}},
                      DiffCase{"page_mode",
                               [](ConfigImage& i) {
                                   i.page_mode = 0;  // PAS is then 256: move what means PAS along
                                   // Without this step the entries holding 128 would change their
                                   // meaning with the mode, and the case would no longer come down
                                   // to the single page mode line.
                                   for (auto& day : i.schedule_page)
                                       for (auto& page : day)
                                           page = page == 128 ? 256 : page;
                                   i.power_on_page = 256;
                               },
                               {"その他 ページ モード: Line 1 -> Line 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffFiles, EverySettingOfTheFileCountsAndErrorsExitTwo)
{
    TempDir dir;
    const fs::path a = dir.file("a.dat");
    const fs::path b = dir.file("b.dat");
    save_settings(rich_settings(), a);
    ConfigImage changed = rich_settings();
    // Two settings are changed, one of which a comparison with a device would not show. Both must
    // be listed when two files are compared.
    changed.edge_colour[0] = 3;  // not read from a device, but kept by the file
    changed.alarm_polarity = 0;
    save_settings(changed, b);

    CliResult result = run_cli({"diff", q(a), q(b)});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    // The first file is left of the arrow and the second right of it. The alarm line comes first
    // although the edge colour was changed first, so the order is that of the listing, not of the
    // changes.
    EXPECT_EQ(out_lines(result),
              (std::vector<std::string>{"アラームの設定 入力極性: Break -> Make", "縁取り色 001T: 0 -> 3"}));
    result = run_cli({"diff", q(a), q(a)});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // A missing file gives 2, so a caller can tell an error from a found difference, which gives
    // 1.
    result = run_cli({"diff", q(a), q(dir.file("missing.dat"))});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    // No device answers a broadcast: a read-back is refused before anything is sent.
    result = run_cli({"--serial", "/dev/null", "--rs485", "broadcast", "diff", q(a)});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(
        result.err_lines().front(),
        "tqz470nrv-cli: diff reads the device back, and no device answers a broadcast: give a slave address");
    // A device that cannot be reached is an error, not a difference.
    result = run_cli({"--tcp", "127.0.0.1:1", "diff", q(a)});
    EXPECT_EQ(result.exit_code, 2);
}

// An hour of 150 goes out as 99: two files that send the same agree, and the file's line
// outside the range is named once.
TEST(DiffFiles, ValuesOutOfRangeCompareAsSentWithAWarning)
{
    TempDir dir;
    const fs::path a = dir.file("a.dat");
    const fs::path b = dir.file("b.dat");
    ConfigImage image = rich_settings();
    // The same image is reused for both files, so b must be saved before the hours become 150. It
    // holds 99 for pattern 01 and keeps the original hour 1 for pattern 02.
    image.schedule_hour[0][0] = 99;
    save_settings(image, b);
    image.schedule_hour[0][0] = 150;
    // Both hours of 150 count as 99. Pattern 01 then equals the 99 in b and is not listed, while
    // pattern 02 compares 99 with 1 and is the one difference.
    image.schedule_hour[0][1] = 150;
    save_settings(image, a);

    const CliResult result = run_cli({"diff", q(a), q(b)});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(out_lines(result),
              std::vector<std::string>{"スケジュール 日 01 パターン番号 02: 99:07 --- -> 01:07 ---"});
    // The warning counts both changed values, although just one of them shows up as a difference,
    // and names their lines in a. File b has no value out of range and gets no warning.
    EXPECT_EQ(
        result.err_lines(),
        std::vector<std::string>{"tqz470nrv-cli: " + a.string() +
                                 ": 2 values are outside the range of the setting and were changed to the "
                                 "value a send gives the device (lines 1798, 1799)"});
}

TEST(Verify, FindsASettingTheDeviceAcknowledgedButDidNotTake)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    save_settings(rich_settings(), sent);
    // The simulator acknowledges AP but keeps its old value, so the send itself sees no error and
    // only the read-back can show the difference.
    auto sim = SimProcess::listening({"--ignore-set", "AP", "--log", q(dir.file("device.log"))});
    ASSERT_NE(sim->port(), 0) << sim->error_output();

    const CliResult result = run_cli(tcp_link(*sim) << "--verify"
                                                    << "send-all" << q(sent));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(out_lines(result), std::vector<std::string>{"アラームの設定 入力極性: Break -> Make"});
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{
                  "tqz470nrv-cli: verify: 1 setting(s) differ on the device from what was sent"});
    // One frame for each of the 306 settings commands sent, then one for each of the 306 reads
    // that verify them.
    EXPECT_EQ(sim->log_lines().size(), 306u + 306u);

    // Once the device takes it, the same run verifies clean.
    auto good = SimProcess::listening();
    const CliResult clean = run_cli(tcp_link(*good) << "--verify"
                                                    << "send-all" << q(sent));
    EXPECT_EQ(clean.exit_code, 0) << clean.err;
    EXPECT_EQ(clean.out, "");
}

// The trace's sent frames are the frames the simulator logged, in order, each answered.
TEST(Trace, OfARunEqualsTheFramesTheDeviceLogged)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    const fs::path trace = dir.file("trace.txt");
    save_settings(rich_settings(), sent);
    // The tool's options come from a function because they depend on the running simulator: the
    // TCP port is not known, and the pseudo-terminal not ready, until it has started.
    struct Link {
        const char* name;
        QStringList sim;
        std::function<QStringList(SimProcess&)> cli;
        std::string where;
    };
    const fs::path tty = dir.file("tty");
    const std::vector<Link> links{
        {"tcp",
         {"--tcp-listen", "0"},
         [](SimProcess& s) {
             return QStringList{"--tcp", "127.0.0.1:" + QString::number(s.wait_for_port())};
         },
         "tcp 127.0.0.1:"},
        {"serial",
         {"--pty", q(tty), "--address", "5"},
         [&](SimProcess& s) {
             // The tool must not open the path before the simulator has announced the
             // pseudo-terminal.
             s.wait_for_line("pty ");
             return QStringList{"--serial", q(tty), "--rs485", "5"};
         },
         "serial " + tty.string() + " RS-485 05"},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        // Each link has its own device log, but both runs trace to the same path. The count of 306
        // replies holds for the second link because its trace replaces the first one.
        const fs::path log = dir.file(std::string(link.name) + ".log");
        SimProcess sim(link.sim + QStringList{"--log", q(log)});
        const CliResult result = run_cli(
            link.cli(sim) + QStringList{"--period", "0", "--trace", q(trace), "send-all", q(sent)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        std::vector<std::string> frames;
        std::size_t replies = 0;
        bool title_as_text = false;
        for (const std::string& line : log_lines(trace)) {
            // TIME \t DIR \t LINK \t BYTES [\t TITLE]
            const std::regex form(
                R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t([<>])\t([^\t]+)\t([^\t]+)(\t「.*」)?)");
            // Group 1 is the direction, 2 the link, 3 the bytes and 4 the optional title with its
            // leading tab. The matches point into line, so they are valid only within this pass.
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, form)) << line;
            // Only the start of the link is compared, since the TCP port differs from run to run.
            EXPECT_TRUE(m[2].str().starts_with(link.where)) << line;
            if (m[1] == ">")
                frames.push_back(m[3]);
            else
                ++replies;
            // Most records carry no such title, so one match anywhere in the trace is enough.
            title_as_text = title_as_text || m[4] == "\t「第一会議室」";
        }
        // The tool may end before the simulator has logged the last frame, so the log is complete
        // only after this wait.
        ASSERT_TRUE(sim.wait_for_log_lines(306));
        EXPECT_EQ(frames, log_lines(log));
        EXPECT_EQ(replies, 306u);
        EXPECT_TRUE(title_as_text);
    }
}

// A device whose title holds code 9D4F (the pair 0A 0A): diff and the trace show it escaped,
// one line per difference and per record, so the device can neither add nor forge lines.
TEST(Diff, ControlBytesFromTheDeviceStayOnTheirLine)
{
    TempDir dir;
    const fs::path file = dir.file("rich.dat");
    const fs::path trace = dir.file("trace.txt");
    save_settings(rich_settings(), file);
    auto sim = SimProcess::listening({"--load", q(file)});
    ASSERT_NE(sim->port(), 0) << sim->error_output();
    std::string title = "CA006"
                        "9D4F";
    // Pads the command to its full length: 5 characters of "CA006" plus 28 codes of 4 give 117, so
    // after 9D4F another 27 codes are added.
    while (title.size() < 117)
        title += "2121";
    // Changes the sixth title on the device alone. The file still has it empty, which makes it the
    // one difference.
    ASSERT_EQ(run_cli(tcp_link(*sim) << "send" << QString::fromStdString(title)).exit_code, 0);

    const CliResult result = run_cli(tcp_link(*sim) << "--trace" << q(trace) << "diff" << q(file));
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(out_lines(result), std::vector<std::string>{"タイトルの設定 003B: \"\" -> \"\\n\\n\""});
    const std::vector<std::string> lines = log_lines(trace);
    // 306 reads and 306 replies. A raw line feed from the title would split a record and raise
    // this count.
    EXPECT_EQ(lines.size(), 2u * 306u);
    // Stricter than the form in the trace test above: the bytes field may hold printable ASCII
    // only, so an unescaped control byte fails the match.
    const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t[<>]\t[^\t]+\t[ -~]+(\t「.*」)?)");
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, form)) << line;
    // The title appears in escaped form on exactly one record, the device's reply for that line.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.ends_with("\t「\\n\\n」"); }),
              1);
}

// Three devices, one of which refuses its third command: that device alone is reported
// stopped, with its step and reply; the others are done.
TEST(Push, ReportsEachDeviceAndExactlyTheOneThatStopped)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    save_settings(rich_settings(), sent);
    // Started without waiting for its end, since the devices must connect while it runs. Port 0
    // lets the system choose a free port, which is then read from the tool's output.
    CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "3", "--period", "0", "send-all", q(sent)});
    const quint16 port = cli.wait_for_listening_port();
    ASSERT_NE(port, 0);
    const QString target = "127.0.0.1:" + QString::number(port);
    SimProcess two({"--tcp-connect", target, "--count", "2"});
    // The refusing device starts after the first two are connected, so it is certain to be number
    // 3 in the report.
    ASSERT_TRUE(two.wait_for_line("device 2 connected"));
    SimProcess refusing({"--tcp-connect", target, "--fail-at", "3", "--fail-with", "E3"});

    const CliResult result = cli.finish();
    // One stopped device makes the whole run exit with 1, even though the other two are done.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const std::vector<std::string> lines = out_lines(result);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    // The devices connect from ports chosen by the system, so the port is matched as digits.
    const std::string peer = R"(127\.0\.0\.1:\d+)";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("device 1 " + peer + ": done"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("device 2 " + peer + ": done"))) << lines[1];
    // The third command sets the third title, hence step 3 and CA003. The report shortens the
    // command to its start and gives E3 as Socket Command.
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("device 3 " + peer + R"(: stopped at step 3 \(CA003\.\.\.\): Socket Command)")))
        << lines[2];
}

}  // namespace
}  // namespace tqz::test
