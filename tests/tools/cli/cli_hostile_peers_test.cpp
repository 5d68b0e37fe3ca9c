// The tool against what it should not trust: a trace file that is no file, devices that
// connect and leave or never answer, peers outside the allow-list.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <filesystem>
#include <regex>

#include "cli_harness.h"
#include "support/line_socket.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> out_lines(const CliResult& result)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.out.substr(start, end - start));
    return lines;
}

// --trace on a named pipe nobody reads, a folder or a device: refused by name before the
// device is sent anything; a regular file (also through a link not made yet) is written.
TEST(TraceFile, OnlyARegularFileIsOpenedAndBeforeAnythingIsSent)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("trace.fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    const fs::path log = dir.file("device.log");
    auto sim = SimProcess::listening({"--log", q(log)});
    ASSERT_NE(sim->port(), 0) << sim->error_output();
    const QStringList link{"--tcp", "127.0.0.1:" + QString::number(sim->port()), "--period", "0"};
    const struct {
        fs::path file;
        const char* reason;
    } refused[] = {
        {dir.file("trace.fifo"), "is a named pipe"},
        {dir.file("folder"), "is a folder"},
        {"/dev/null", "is a device"},
    };
    for (const auto& c : refused) {
        const CliResult result = run_cli(link + QStringList{"--trace", q(c.file), "send", "RAD"}, 20000);
        EXPECT_EQ(result.exit_code, 2) << c.file;
        EXPECT_EQ(result.err_lines(), std::vector<std::string>{"tqz470nrv-cli: cannot write the trace " +
                                                               c.file.string() + ": " + c.reason});
    }
    EXPECT_EQ(log_lines(log), std::vector<std::string>{});  // nothing was sent

    fs::create_symlink("made/trace.txt", dir.file("link.txt"));
    fs::create_directory(dir.file("made"));
    const CliResult result = run_cli(link + QStringList{"--trace", q(dir.file("link.txt")), "send", "RAD"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(log_lines(dir.file("made/trace.txt")).size(), 2u);
}

// A port scan's connect-and-reset, a connection that closes at once and one that never
// answers take no device's place: the two devices that follow are devices 1 and 2, served
// one after the other (--jobs 1) or side by side.
TEST(Push, CountsOnlyLiveDevices)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    save_settings(rich_settings(), sent);
    for (const char* jobs : {"8", "1"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "2", "--jobs", jobs, "--period", "0",
                        "--timeout", "500", "send-all", q(sent)});
        const quint16 port = cli.wait_for_listening_port();
        ASSERT_NE(port, 0);
        ensure_qt_application();
        QTcpSocket reset;
        reset.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(reset.waitForConnected(10000));
        reset.setSocketOption(QAbstractSocket::KeepAliveOption, 0);
        reset.abort();
        QTcpSocket closing;
        closing.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(closing.waitForConnected(10000));
        closing.disconnectFromHost();
        LineSocket silent;  // connected, never answers
        ASSERT_TRUE(silent.connect_to(port));
        ASSERT_TRUE(silent.read_line().has_value());  // it is sent the first command ...
        ASSERT_TRUE(cli.wait_for_error_line("tqz470nrv-cli: passed over 127.0.0.1:"));  // ... and given up

        // The devices may come while the silent one still holds its place.
        const QString target = "127.0.0.1:" + QString::number(port);
        SimProcess two({"--tcp-connect", target, "--count", "2"});
        const CliResult result = cli.finish();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::vector<std::string> lines = out_lines(result);
        ASSERT_EQ(lines.size(), 2u) << result.out;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(device 1 127\.0\.0\.1:\d+: done)"))) << lines[0];
        EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(device 2 127\.0\.0\.1:\d+: done)"))) << lines[1];
    }
}

// Devices that connected together while no place was free wait in the system's queue, where
// the tool sees them: when a place comes free and nothing else is going on, the next one is
// served at once. The tool is stopped while the two connect, so that both wait together.
TEST(Push, DevicesThatCameTogetherAreServedWhenAPlaceComesFree)
{
    TempDir dir;
    const fs::path sent = dir.file("rich.dat");
    save_settings(rich_settings(), sent);
    CliProcess cli({"--listen", "127.0.0.1:0", "--devices", "2", "--jobs", "2", "--period", "0", "--timeout",
                    "30000", "send-all", q(sent)});
    const quint16 port = cli.wait_for_listening_port();
    ASSERT_NE(port, 0);
    ensure_qt_application();
    LineSocket silent;  // holds the first place: it is sent its first command, never answers
    ASSERT_TRUE(silent.connect_to(port));
    ASSERT_TRUE(silent.read_line().has_value());

    const QString target = "127.0.0.1:" + QString::number(port);
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.pid()), SIGSTOP), 0);
    SimProcess first({"--tcp-connect", target});
    const bool first_connected = first.wait_for_line("device 1 connected").has_value();
    SimProcess second({"--tcp-connect", target});  // queued behind the first
    const bool both_connected = first_connected && second.wait_for_line("device 1 connected").has_value();
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.pid()), SIGCONT), 0);
    ASSERT_TRUE(both_connected);
    // The first takes the free place and is served to its end while the second waits; then
    // the silent one leaves, and only the waiting device is left to wake the tool.
    EXPECT_EQ(first.wait_for_exit(), 0) << first.error_output();
    silent.socket().abort();
    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(second.wait_for_exit(), 0) << second.error_output();
    const std::vector<std::string> lines = out_lines(result);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(device 1 127\.0\.0\.1:\d+: done)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(device 2 127\.0\.0\.1:\d+: done)"))) << lines[1];
    EXPECT_NE(result.err.find(": no reply before it closed"), std::string::npos) << result.err;
}

// --allow: a peer outside the list is closed before it is sent anything and named; one in
// it is served.
TEST(Listen, AllowTakesOnlyTheListedDevices)
{
    CliProcess cli({"--listen", "127.0.0.1:0", "--allow", "10.0.0.0/8,127.0.0.2", "send", "RAD"});
    const quint16 port = cli.wait_for_listening_port();
    ASSERT_NE(port, 0);
    ensure_qt_application();
    LineSocket outsider;
    ASSERT_TRUE(outsider.connect_to(port));
    EXPECT_EQ(outsider.read_line(), std::nullopt);  // closed, nothing sent
    const auto refused = cli.wait_for_error_line("tqz470nrv-cli: refused 127.0.0.1:");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->ends_with(": not in --allow 10.0.0.0/8, 127.0.0.2")) << *refused;
    cli.finish(1000);

    CliProcess allowed({"--listen", "127.0.0.1:0", "--allow", "127.0.0.0/8", "send", "RAD"});
    const quint16 open = allowed.wait_for_listening_port();
    ASSERT_NE(open, 0);
    SimProcess device({"--tcp-connect", "127.0.0.1:" + QString::number(open)});
    const CliResult result = allowed.finish();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "ADON\n");

    for (const char* wrong : {"10.0.0.0/33", "", "a.b.c.d"}) {
        const CliResult bad = run_cli({"--listen", "0", "--allow", wrong, "send", "RAD"});
        EXPECT_EQ(bad.exit_code, 2) << wrong;
        EXPECT_NE(bad.err.find("--allow"), std::string::npos) << bad.err;
    }
    EXPECT_NE(run_cli({"--tcp", "127.0.0.1:1", "--allow", "10.0.0.1", "send", "RAD"})
                  .err.find("--allow goes with --listen"),
              std::string::npos);
}

}  // namespace
}  // namespace tqz::test
