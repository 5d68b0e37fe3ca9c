// A push that works on several devices at once (--jobs): every device gets the whole file,
// the results come in device order, a device that fails or closes fails alone, and
// --jobs 1 works on one device after the other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "cli_harness.h"
#include "core/model/escaped_text.h"
#include "support/line_socket.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(prefix))
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string mac_of(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "02-00-00-00-0B-%02X", n);
    return text;
}

class PushJobs : public ::testing::Test {
protected:
    void SetUp() override { save_settings(rich_settings(), sent_); }

    // The frames send-all sends, as a dry run writes them.
    std::vector<std::string> send_all_frames()
    {
        const CliResult dry = run_cli({"--dry-run", "send-all", q(sent_)});
        EXPECT_EQ(dry.exit_code, 0) << dry.err;
        std::vector<std::string> frames;
        for (const std::string& frame : split_frames(dry.out))
            frames.push_back(escape_bytes(frame));  // as the simulator's log writes a line
        return frames;
    }

    TempDir dir_;
    fs::path sent_ = dir_.file("rich.dat");
};

// Ten devices, four at a time: the fourth refuses a title, the seventh keeps its alarm
// polarity (verify finds it); all the others hold every frame of the file, and the results
// are in the order the devices came.
TEST_F(PushJobs, FourAtATimeEachDeviceGetsTheWholeFileAndResultsAreInDeviceOrder)
{
    const std::vector<std::string> frames = send_all_frames();
    ASSERT_EQ(frames.size(), 306u);
    CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "10", "--jobs", "4", "--period", "0", "--json",
                    "--verify", "send-all", q(sent_)});
    const quint16 port = cli.wait_for_listening_port();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int n = 1; n <= 10; ++n) {
        QStringList arguments{"--tcp-connect", "127.0.0.1:" + QString::number(port),
                              "--mac",         QString::fromStdString(mac_of(n)),
                              "--log",         q(dir_.file("device" + std::to_string(n) + ".log"))};
        if (n == 4)
            arguments << "--fail-at"
                      << "20"
                      << "--fail-with"
                      << "E3";  // MAC, version, then step 18
        if (n == 7)
            arguments << "--ignore-set"
                      << "AP";
        sims.push_back(std::make_unique<SimProcess>(arguments));
        ASSERT_TRUE(sims.back()->wait_for_line("device 1 connected")) << sims.back()->error_output();
    }
    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1) << result.err;

    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_EQ(document.size(), 10u) << result.out;
    const std::vector<std::string> lines = lines_starting(result.err, "device ");
    std::vector<std::string> results;  // the result lines, without the verify's differences
    for (const std::string& line : lines) {
        if (!std::regex_search(line, std::regex(" -> ")))
            results.push_back(line);
    }
    ASSERT_EQ(results.size(), 10u) << result.err;
    for (int n = 1; n <= 10; ++n) {
        const nlohmann::json& device = document[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(device["mac"], mac_of(n)) << device;
        const std::string start = "device " + std::to_string(n) +
                                  " 127.0.0.1:" + std::to_string(device["port"].get<int>()) + ": ";
        EXPECT_TRUE(results[static_cast<std::size_t>(n - 1)].starts_with(start)) << results[n - 1];
        const std::vector<std::string> log = log_lines(dir_.file("device" + std::to_string(n) + ".log"));
        if (n == 4) {
            EXPECT_EQ(device["result"], "stopped");
            EXPECT_EQ(device["step"], 18);
            EXPECT_EQ(results[3], start + "stopped at step 18 (CA018...): Socket Command");
            EXPECT_EQ(log.size(), 20u);  // nothing after the refused title
            continue;
        }
        // The MAC address and the version, the 306 frames of the file, the 306 reads back.
        ASSERT_EQ(log.size(), 2u + 306u + 306u) << n;
        EXPECT_TRUE(std::equal(frames.begin(), frames.end(), log.begin() + 2)) << n;
        if (n == 7) {
            EXPECT_EQ(results[6], start + "verified: 1 setting(s) differ");
            EXPECT_EQ(device["differences"].size(), 1u) << device;
        } else {
            EXPECT_EQ(results[static_cast<std::size_t>(n - 1)], start + "done");
            EXPECT_EQ(device["result"], "done");
        }
    }
    // The difference of device 7 comes right before its result line.
    const auto seventh = std::find(lines.begin(), lines.end(), results[6]);
    ASSERT_NE(seventh, lines.begin());
    EXPECT_TRUE(std::prev(seventh)->starts_with("device 7 ")) << *std::prev(seventh);
}

// Beside devices that are served: a device that never answers and a connection that closes
// before any reply take no device's place; one that closes in the middle of the run stops
// there alone.
TEST_F(PushJobs, ASilentDeviceOrOneThatClosesFailsAloneWhileTheOthersAreDone)
{
    CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "4", "--jobs", "3", "--period", "0", "--timeout",
                    "500", "send-all", q(sent_)});
    const quint16 port = cli.wait_for_listening_port();
    ASSERT_NE(port, 0);
    const QString target = "127.0.0.1:" + QString::number(port);
    SimProcess first({"--tcp-connect", target});
    ASSERT_TRUE(first.wait_for_line("device 1 connected"));
    SimProcess silent({"--tcp-connect", target, "--silent"});
    ASSERT_TRUE(silent.wait_for_line("device 1 connected"));
    ensure_qt_application();
    LineSocket closing;  // answers five titles, then closes
    ASSERT_TRUE(closing.connect_to(port));
    for (int step = 1; step <= 5; ++step) {
        const std::optional<std::string> line = closing.read_line();
        ASSERT_TRUE(line && line->starts_with("CA")) << step;
        ASSERT_TRUE(closing.send("GO\r\n"));
    }
    ASSERT_TRUE(closing.read_line());
    closing.socket().close();
    SimProcess two({"--tcp-connect", target, "--count", "2"});

    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const std::vector<std::string> lines = lines_starting(result.out, "device ");
    ASSERT_EQ(lines.size(), 4u) << result.out;
    const std::string peer = R"(127\.0\.0\.1:\d+)";
    // The silent device's number goes to a device that came after it.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("device 1 " + peer + ": done"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("device 2 " + peer + ": done"))) << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("device 3 " + peer +
                             R"(: stopped at step 6 \(CA006\.\.\.\): the device closed the connection)")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("device 4 " + peer + ": done"))) << lines[3];
    EXPECT_EQ(lines_starting(result.err, "tqz470nrv-cli: passed over 127.0.0.1:").size(), 1u) << result.err;
}

// Two devices that hold their first reply back: with two jobs the second is sent its first
// command while the first still waits; with --jobs 1 not before the first has ended.
TEST_F(PushJobs, OneJobServesOneDeviceAfterTheOtherAndMoreServeThemTogether)
{
    constexpr int kCommands = 306;  // the 310 steps of send-all less the four that send nothing
    for (const char* jobs : {"2", "1"}) {
        SCOPED_TRACE(jobs);
        CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "2", "--jobs", jobs, "--period", "0",
                        "send-all", q(sent_)});
        const quint16 port = cli.wait_for_listening_port();
        ASSERT_NE(port, 0);
        ensure_qt_application();
        LineSocket a;
        LineSocket b;
        ASSERT_TRUE(a.connect_to(port));
        ASSERT_TRUE(b.connect_to(port));
        ASSERT_TRUE(a.read_line());  // a's first command, unanswered yet
        if (std::string(jobs) == "2") {
            ASSERT_TRUE(b.read_line());  // b is served meanwhile
            for (int step = 1; step <= kCommands; ++step) {
                ASSERT_TRUE(a.send("GO\r\n"));
                ASSERT_TRUE(b.send("GO\r\n"));
                if (step < kCommands) {
                    ASSERT_TRUE(a.read_line()) << step;
                    ASSERT_TRUE(b.read_line()) << step;
                }
            }
        } else {
            // b is sent nothing until a's run has ended.
            for (int step = 1; step <= kCommands; ++step) {
                ASSERT_FALSE(b.has_unread()) << step;
                ASSERT_TRUE(a.send("GO\r\n"));
                if (step < kCommands) {
                    ASSERT_TRUE(a.read_line()) << step;
                }
            }
            for (int step = 1; step <= kCommands; ++step) {
                ASSERT_TRUE(b.read_line()) << step;
                ASSERT_TRUE(b.send("GO\r\n"));
            }
        }
        const CliResult result = cli.finish();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(lines_starting(result.out, "device ").size(), 2u) << result.out;
    }
}

}  // namespace
}  // namespace tqz::test
