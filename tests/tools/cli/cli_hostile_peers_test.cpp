// The tool against what it should not trust: a trace file that is no file, devices that
// connect and leave or never answer, peers outside the allow-list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTcpSocket>
#include <filesystem>

#include "cli_harness.h"
#include "support/line_socket.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace tqz::test
