// The tool against the simulated device: over loopback TCP in both roles and over a
// pseudo-terminal with RS-485 addressing.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <functional>
#include <memory>
#include <ostream>

#include "cli_harness.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/settings_file.h"
#include "support/dripping_peer.h"
#include "support/line_socket.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

enum class Role { tcp_client, tcp_server, serial };

std::string role_name(Role role)
{
    switch (role) {
    case Role::tcp_client:
        return "tcp_client";
    case Role::tcp_server:
        return "tcp_server";
    case Role::serial:
        break;
    }
    return "serial_rs485";
}

void PrintTo(Role role, std::ostream* os)
{
    *os << role_name(role);
}

QStringList operator+(QStringList list, const fs::path& path)
{
    list << q(path);
    return list;
}

// One simulated device and the way the tool reaches it. The serial device has the RS-485
// address 5. In the server role the simulator connects to the tool (again after each run).
class Device {
public:
    Device(Role role, const TempDir& dir, const QStringList& faults = {})
        : role_(role), log_(dir.file("device.log")), tty_(dir.file("tty"))
    {
        sim_arguments_ = QStringList{"--log", q(log_)} + faults;
        if (role_ == Role::tcp_client) {
            sim_ = SimProcess::listening(sim_arguments_);
            EXPECT_NE(sim_->port(), 0) << sim_->error_output();
        } else if (role_ == Role::serial) {
            sim_ = std::make_unique<SimProcess>(QStringList{"--pty", q(tty_), "--address", "5"} +
                                                sim_arguments_);
            EXPECT_TRUE(sim_->wait_for_line("pty ")) << sim_->error_output();
        }
    }

    // The tool with the link options of this device in front of `arguments`.
    CliResult run(const QStringList& arguments, const QStringList& link_options = {})
    {
        switch (role_) {
        case Role::tcp_client:
            return run_cli(QStringList{"--tcp", "127.0.0.1:" + QString::number(sim_->port())} + link_options +
                           arguments);
        case Role::serial:
            return run_cli(QStringList{"--serial", q(tty_)} +
                           (link_options.isEmpty() ? QStringList{"--rs485", "5"} : link_options) + arguments);
        case Role::tcp_server:
            break;
        }
        CliProcess cli(QStringList{"--listen", "127.0.0.1:" + QString::number(port_)} + link_options +
                       arguments);
        if (port_ == 0) {
            port_ = cli.wait_for_listening_port();
            EXPECT_NE(port_, 0);
            sim_ = std::make_unique<SimProcess>(
                QStringList{"--tcp-connect", "127.0.0.1:" + QString::number(port_), "--reconnect", "20"} +
                sim_arguments_);
        }
        CliResult result = cli.finish();
        // The line with the port is for the caller that started the tool, not a failure.
        constexpr std::string_view kListening = "tqz470nrv-cli: listening on port ";
        if (result.err.starts_with(kListening))
            result.err.erase(0, result.err.find('\n') + 1);
        return result;
    }

    std::vector<std::string> log() const { return log_lines(log_); }
    bool wait_for_log(std::size_t lines) const { return sim_ && sim_->wait_for_log_lines(lines); }
    // What each logged frame starts with: the address on the serial link.
    std::string frame_prefix() const { return role_ == Role::serial ? "05" : ""; }

private:
    Role role_;
    fs::path log_;
    fs::path tty_;
    QStringList sim_arguments_;
    std::unique_ptr<SimProcess> sim_;
    quint16 port_ = 0;
};

class RoundTrip : public ::testing::TestWithParam<Role> {};

TEST_P(RoundTrip, SendAllThenReadAllGivesTheSameFile)
{
    TempDir dir;
    Device device(GetParam(), dir);
    const fs::path sent = dir.file("rich.dat");
    const fs::path read = dir.file("read.dat");
    save_settings(rich_settings(), sent);

    const CliResult send_all = device.run(QStringList{"--period", "0", "send-all"} + sent);
    ASSERT_EQ(send_all.exit_code, 0) << send_all.err;
    EXPECT_EQ(send_all.err, "");
    const CliResult read_all = device.run(QStringList{"--period", "0", "read-all"} + read);
    ASSERT_EQ(read_all.exit_code, 0) << read_all.err;
    EXPECT_EQ(read_all.err, "");

    EXPECT_TRUE(same_file(read, sent));
    const std::vector<std::string> log = device.log();
    ASSERT_EQ(log.size(), 306u + 306u);
    EXPECT_TRUE(log[305].starts_with(device.frame_prefix() + "IDPTBBTBB")) << log[305];
    EXPECT_EQ(log[306], device.frame_prefix() + "RCA001\\r\\n");
    EXPECT_EQ(log.back(), device.frame_prefix() + "RTSDS\\r\\n");
}

INSTANTIATE_TEST_SUITE_P(Links, RoundTrip,
                         ::testing::Values(Role::tcp_client, Role::tcp_server, Role::serial),
                         [](const auto& info) { return role_name(info.param); });

TEST(Broadcast, SendAllWaitsForNoReplyAndReachesTheDevice)
{
    TempDir dir;
    Device device(Role::serial, dir);
    const fs::path sent = dir.file("rich.dat");
    const fs::path read = dir.file("read.dat");
    save_settings(rich_settings(), sent);

    const CliResult send_all = device.run(QStringList{"--period", "0", "send-all"} + sent,
                                          {"--rs485", "broadcast"});
    ASSERT_EQ(send_all.exit_code, 0) << send_all.err;
    ASSERT_TRUE(device.wait_for_log(306));
    for (const std::string& frame : device.log())
        ASSERT_TRUE(frame.starts_with("FF")) << frame;

    const CliResult read_all = device.run(QStringList{"--period", "0", "read-all"} + read);
    ASSERT_EQ(read_all.exit_code, 0) << read_all.err;
    EXPECT_TRUE(same_file(read, sent));
}

struct GlyphCase {
    Role role;
    GlyphSize size;
    const char* size_name;
};
void PrintTo(const GlyphCase& c, std::ostream* os)
{
    *os << role_name(c.role) << " " << c.size_name;
}

class GlyphRoundTrip : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphRoundTrip, RegisterThenReadGivesTheSameListFile)
{
    const GlyphCase& c = GetParam();
    TempDir dir;
    Device device(c.role, dir);
    const fs::path list = dir.file("glyphs.list");
    const fs::path read = dir.file("read.list");
    save_glyph_pattern(c.size, list);

    const CliResult registered = device.run(QStringList{"--period", "0", "glyphs", "register", c.size_name} +
                                            list);
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    const CliResult read_back = device.run(QStringList{"--period", "0", "glyphs", "read", c.size_name} +
                                           read);
    ASSERT_EQ(read_back.exit_code, 0) << read_back.err;

    EXPECT_TRUE(same_file(read, list));
    const auto registrations = static_cast<std::size_t>(glyph_geometry(c.size).registrations);
    const std::vector<std::string> log = device.log();
    ASSERT_EQ(log.size(), 2 * registrations);
    const std::string letter(1, glyph_geometry(c.size).letter);
    EXPECT_TRUE(log.front().starts_with(device.frame_prefix() + "GR" + letter + "001"));
    EXPECT_TRUE(log[registrations].starts_with(device.frame_prefix() + "RFBM" + letter));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlyphRoundTrip,
                         ::testing::Values(GlyphCase{Role::tcp_client, GlyphSize::large, "large"},
                                           GlyphCase{Role::tcp_client, GlyphSize::medium, "medium"},
                                           GlyphCase{Role::tcp_client, GlyphSize::small, "small"},
                                           GlyphCase{Role::serial, GlyphSize::large, "large"}),
                         [](const auto& info) {
                             return role_name(info.param.role) + "_" + info.param.size_name;
                         });

// An error reply stops the run at the next step: nothing after it is sent, the failure names
// the step and its command, and the old output file stays.
struct ErrorCase {
    Role role;
    const char* word;
    std::string message;
};

class ErrorReply : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReply, StopsTheReadAllRunAndKeepsTheOldFile)
{
    const ErrorCase& c = GetParam();
    TempDir dir;
    Device device(c.role, dir, {"--fail-at", "17", "--fail-with", c.word});
    const fs::path out = dir.file("out.dat");
    write_bytes(out, "old\r\n");

    const CliResult result = device.run(QStringList{"--period", "0", "read-all"} + out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(), std::vector<std::string>{"tqz470nrv-cli: step 17 (RCA017): " + c.message});
    const std::vector<std::string> log = device.log();
    ASSERT_EQ(log.size(), 17u);
    EXPECT_EQ(log.back(), device.frame_prefix() + "RCA017\\r\\n");
    EXPECT_EQ(read_bytes(out), "old\r\n");
}

INSTANTIATE_TEST_SUITE_P(Words, ErrorReply,
                         ::testing::Values(ErrorCase{Role::tcp_client, "E3", "Socket Command"},
                                           ErrorCase{Role::tcp_client, "MENU", "Menu Display"},
                                           ErrorCase{Role::tcp_client, "GN",
                                                     "the device refused the read (GN)"},
                                           ErrorCase{Role::tcp_server, "E0", "Socket Framing"},
                                           ErrorCase{Role::serial, "E3", "Command Error"},
                                           ErrorCase{Role::serial, "E1", "Parity Error"}),
                         [](const auto& info) { return role_name(info.param.role) + "_" + info.param.word; });

TEST(RefusedSetting, IsReportedAndTheSendAllRunGoesOn)
{
    TempDir dir;
    Device device(Role::tcp_client, dir, {"--fail-at", "289", "--fail-with", "GN"});
    const fs::path sent = dir.file("rich.dat");
    save_settings(rich_settings(), sent);

    const CliResult result = device.run(QStringList{"--period", "0", "send-all"} + sent);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(
        result.err_lines(),
        std::vector<std::string>{"tqz470nrv-cli: step 289 (ADT045): the device refused the setting (GN)"});
    EXPECT_EQ(device.log().size(), 306u);
}

// A device that never answers: the wait ends after --timeout with one line.
struct SilenceCase {
    const char* name;
    Role role;
    QStringList faults;
    QStringList link_options;  // empty: the device's own
};
// Failing cases are printed by their name.
void PrintTo(const SilenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SilentDevice : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilentDevice, OneCommandTimesOut)
{
    const SilenceCase& c = GetParam();
    TempDir dir;
    Device device(c.role, dir, c.faults);
    const CliResult result = device.run({"--timeout", "300", "send", "RVN"}, c.link_options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err_lines(), std::vector<std::string>{"tqz470nrv-cli: no answer to RVN within 300 ms"});
}

TEST_P(SilentDevice, ARunStopsAtItsFirstStep)
{
    const SilenceCase& c = GetParam();
    TempDir dir;
    Device device(c.role, dir, c.faults);
    const fs::path out = dir.file("out.dat");
    const CliResult result = device.run(QStringList{"--timeout", "300", "--period", "0", "read-all"} + out,
                                        c.link_options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{"tqz470nrv-cli: step 1 (RCA001): no answer within 300 ms"});
    EXPECT_TRUE(device.wait_for_log(1));
    EXPECT_EQ(device.log().size(), 1u);
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Devices, SilentDevice,
                         ::testing::Values(SilenceCase{"tcp", Role::tcp_client, {"--silent"}, {}},
                                           SilenceCase{"serial", Role::serial, {"--silent"}, {}},
                                           SilenceCase{
                                               "serial_other_address", Role::serial, {}, {"--rs485", "6"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SilentDevice, SerialTimeOutCountsFromTheFirstUnansweredCommand)
{
    // Paced commands go on while the first one waits; the time-out still names the first.
    TempDir dir;
    Device device(Role::serial, dir, {"--silent"});
    const CliResult result = device.run(QStringList{"--timeout", "400", "--period", "50", "read-all"} +
                                        dir.file("out.dat"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{"tqz470nrv-cli: step 1 (RCA001): no answer within 400 ms"});
    EXPECT_GT(device.log().size(), 1u);
}

// A device that trickles its reply a byte at a time without ever ending the line: the wait
// for that reply ends --timeout (3 s by default) after the command was sent, while the device
// is still trickling, however many pieces came meanwhile.
TEST(DrippingDevice, TheReplyWaitEndsAtTheDeadlineOfItsSend)
{
    struct Case {
        QStringList arguments;
        std::string says;
    };
    const TempDir dir;
    const std::vector<Case> cases{
        {{"send", "RCA001"}, "tqz470nrv-cli: RCA001: the reply did not end within 3000 ms"},
        {{"--timeout", "1500", "--period", "0", "read-all", q(dir.file("out.dat"))},
         "tqz470nrv-cli: step 1 (RCA001): the reply did not end within 1500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::string reply = "CA001" + std::string(112, '2');  // 117 bytes in 29 s
        DrippingPeer peer(reply, std::chrono::milliseconds(250));
        ASSERT_NE(peer.port(), 0);
        const CliResult result = run_cli(QStringList{"--tcp", "127.0.0.1:" + QString::number(peer.port())} +
                                         c.arguments);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err_lines(), std::vector<std::string>{c.says});
        EXPECT_FALSE(peer.finished()) << peer.sent() << " bytes came before the tool ended";
        EXPECT_GT(peer.sent(), 1u);
    }
    EXPECT_FALSE(fs::exists(dir.file("out.dat")));
}

// A reply that comes a byte at a time is taken in whole; a device that closes the connection
// in the middle of a reply, or before it, ends the wait at once with that reason.
TEST(DrippingDevice, AWholeReplyIsTakenAndAClosedConnectionIsNamed)
{
    struct Case {
        const char* name;
        std::string drips;
        bool close_after;
        int exit_code;
        std::string out;
        std::vector<std::string> says;
    };
    const std::string reply = *encode_title_command(default_image(), 0);  // CA001..., CR LF
    const std::vector<Case> cases{
        {"whole", reply, false, 0, reply.substr(0, reply.size() - 2) + "\n", {}},
        {"closed mid-reply",
         reply.substr(0, 20),
         true,
         1,
         "",
         {"tqz470nrv-cli: RCA001: the device closed the connection"}},
        {"closed before it", "", true, 1, "", {"tqz470nrv-cli: RCA001: the device closed the connection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrippingPeer peer(c.drips, std::chrono::milliseconds(1), c.close_after);
        ASSERT_NE(peer.port(), 0);
        const CliResult result = run_cli(
            {"--tcp", "127.0.0.1:" + QString::number(peer.port()), "send", "RCA001"});
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err_lines(), c.says);
        if (c.close_after) {
            EXPECT_EQ(peer.sent(), c.drips.size());  // all of it went before the close
        }
    }
}

TEST(SplitReply, TheRestIsTakenInBeforeTheToolEnds)
{
    TempDir dir;
    Device device(Role::tcp_client, dir, {"--split"});
    const CliResult result = device.run({"send", "RCA003"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const ConfigImage image = default_image();
    std::string expected = *encode_title_command(image, 2);  // the reply has the command's layout
    expected.replace(expected.size() - 2, 2, "\n");
    EXPECT_EQ(result.out, expected);
}

// A reply is taken in until its line end, within the wait of its own command: an error reply
// split in two stops the run at the command it answers, as a whole one does.
struct SplitCase {
    const char* name;
    QStringList faults;
    std::size_t frames_sent;
};
// Failing cases are printed by their name.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitErrorReply : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitErrorReply, IsSeenAtItsOwnCommand)
{
    const SplitCase& c = GetParam();
    TempDir dir;
    Device device(Role::tcp_client, dir, QStringList{"--fail-at", "3", "--delay", "40"} + c.faults);
    const CliResult result = device.run(QStringList{"--period", "150", "read-all"} + dir.file("out.dat"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(), std::vector<std::string>{"tqz470nrv-cli: step 3 (RCA003): Socket Command"});
    // The tool may end before the simulator has logged the last frame it took.
    device.wait_for_log(c.frames_sent);
    EXPECT_EQ(device.log().size(), c.frames_sent);
}

INSTANTIATE_TEST_SUITE_P(Replies, SplitErrorReply,
                         ::testing::Values(SplitCase{"whole", {}, 3},
                                           SplitCase{"split", {"--split", "--split-pause", "40"}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitReply, GlyphsRoundTripWhenEveryReplyComesInTwoParts)
{
    TempDir dir;
    Device device(Role::tcp_client, dir, {"--split", "--split-pause", "5", "--delay", "10"});
    const fs::path list = dir.file("glyphs.tll");
    const fs::path read = dir.file("read.tll");
    save_glyph_pattern(GlyphSize::large, list);

    const CliResult registered = device.run(QStringList{"--period", "40", "glyphs", "register", "large"} +
                                            list);
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    // The read waits for each glyph, so no next command fetches the rest of a reply.
    const CliResult read_back = device.run(QStringList{"--period", "0", "glyphs", "read", "large"} + read);
    ASSERT_EQ(read_back.exit_code, 0) << read_back.err;
    EXPECT_TRUE(same_file(read, list));
}

// With --period 0 the rest of a reply that comes in two writes is taken in before the next
// step goes: the replies never run together, and the whole run comes back unchanged.
struct SplitRunCase {
    const char* name;
    QStringList send;  // the file is appended
    QStringList read;  // the output file is appended
    std::function<void(const fs::path&)> save;
    const char* file_name;
};
// Failing cases are printed by their name.
void PrintTo(const SplitRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitReplyAtPeriodZero : public ::testing::TestWithParam<SplitRunCase> {};

TEST_P(SplitReplyAtPeriodZero, EachReplyIsWholeBeforeTheNextStepSoTheRunRoundTrips)
{
    const SplitRunCase& c = GetParam();
    TempDir dir;
    Device device(Role::tcp_client, dir, {"--split", "--split-pause", "5"});
    const fs::path sent = dir.file(std::string("sent.") + c.file_name);
    const fs::path read = dir.file(std::string("read.") + c.file_name);
    c.save(sent);

    const CliResult sending = device.run(QStringList{"--period", "0"} + c.send + sent);
    ASSERT_EQ(sending.exit_code, 0) << sending.err;
    EXPECT_EQ(sending.err, "");
    const CliResult reading = device.run(QStringList{"--period", "0"} + c.read + read);
    ASSERT_EQ(reading.exit_code, 0) << reading.err;
    EXPECT_EQ(reading.err, "");
    EXPECT_TRUE(same_file(read, sent));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SplitReplyAtPeriodZero,
    ::testing::Values(SplitRunCase{"settings",
                                   {"send-all"},
                                   {"read-all"},
                                   [](const fs::path& file) { save_settings(rich_settings(), file); },
                                   "dat"},
                      SplitRunCase{"glyphs_medium",
                                   {"glyphs", "register", "medium"},
                                   {"glyphs", "read", "medium"},
                                   [](const fs::path& file) { save_glyph_pattern(GlyphSize::medium, file); },
                                   "tlm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply over the assembly limit, in pieces, is dropped as the reply of its command; the run
// stops there. The device here is the test itself, since the simulator never sends such a reply.
TEST(OverlongReply, StopsTheRunAtTheCommandItAnswers)
{
    TempDir dir;
    ensure_qt_application();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CliProcess cli(QStringList{"--tcp", "127.0.0.1:" + QString::number(server.serverPort()), "--period", "1",
                               "read-all"} +
                   dir.file("out.dat"));
    std::optional<LineSocket> device = accept_line_socket(server);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->read_line(), "RCA001\r\n");
    ASSERT_TRUE(device->send(std::string(400, 'A')));
    ASSERT_TRUE(device->send(std::string(300, 'A') + "\r\n"));

    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{"tqz470nrv-cli: step 1 (RCA001): Reply Error: reply "
                                       "longer than 599 characters"});
    EXPECT_FALSE(fs::exists(dir.file("out.dat")));
}

// A peer that sends one line more after every reply, in a segment of its own: the extra line
// answers no command. It is refused and the run stops; the values never come one command
// late, and the tool never ends with 0.
TEST(ExtraLine, AfterEveryReplyNeverGivesExitZero)
{
    TempDir dir;
    ensure_qt_application();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CliProcess cli(QStringList{"--tcp", "127.0.0.1:" + QString::number(server.serverPort()), "--period", "20",
                               "read-all"} +
                   dir.file("out.dat"));
    std::optional<LineSocket> device = accept_line_socket(server);
    ASSERT_TRUE(device);
    for (int answered = 0; answered < 310; ++answered) {
        const std::optional<std::string> command = device->read_line(2000);
        if (!command)
            break;  // the tool stopped sending
        ASSERT_TRUE(command->starts_with("RCA")) << *command;
        std::string reply = "CA" + command->substr(3, 3);
        for (int i = 0; i < 28; ++i)
            reply += "2121";
        if (!device->send(reply + "\r\n"))
            break;  // the tool has gone
        device->socket().waitForBytesWritten(1000);
        QThread::msleep(5);  // the extra line in a segment of its own
        if (!device->send(reply + "\r\n"))
            break;
    }
    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Reply Error"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.file("out.dat")));
}

struct SendCase {
    const char* name;
    QString line;
    int exit_code;
    std::string out;
    std::vector<std::string> err;
};
// Failing cases are printed by their name.
void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendLine : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendLine, PrintsTheReplyLine)
{
    const SendCase& c = GetParam();
    TempDir dir;
    Device device(Role::tcp_client, dir);
    const CliResult result = device.run({"send", c.line});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err_lines(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SendLine,
    ::testing::Values(SendCase{"version", "RVN", 0, "VN1.00\n", {}}, SendCase{"set", "AME", 0, "GO\n", {}},
                      SendCase{"unknown", "XYZ", 1, "E3\n", {"tqz470nrv-cli: XYZ: Socket Command"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply too long to take in is no reply line: standard output stays empty. The device here
// is the test itself, since the simulator never sends such a reply.
TEST(SendLine, PrintsNothingForAReplyOverTheLimit)
{
    ensure_qt_application();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CliProcess cli({"--tcp", "127.0.0.1:" + QString::number(server.serverPort()), "send", "RVN"});
    std::optional<LineSocket> device = accept_line_socket(server);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->read_line(), "RVN\r\n");
    ASSERT_TRUE(device->send(std::string(700, 'A') + "\r\n"));

    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err_lines(),
              std::vector<std::string>{"tqz470nrv-cli: RVN: Reply Error: reply longer than 599 characters"});
}

// Every serial error names the device file that was tried, also when the name was given
// without its folder.
TEST(SerialLine, ErrorsNameTheDeviceFileTried)
{
    TempDir dir;
    write_bytes(dir.file("plain"), "");
    struct Case {
        QString device;
        std::string says;
    };
    const std::vector<Case> cases{
        {"tqz470nrv-no-such-port", "cannot open /dev/tqz470nrv-no-such-port: "},
        {q(dir.file("plain")), "cannot open " + dir.file("plain").string() + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        const CliResult result = run_cli({"--serial", c.device, "send", "RVN"});
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = result.err_lines();
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_TRUE(lines[0].starts_with("tqz470nrv-cli: " + c.says)) << lines[0];
    }
}

TEST(SerialLine, ALineThatFailsDuringTheWaitIsNamed)
{
    TempDir dir;
    const fs::path tty = dir.file("tty");
    SimProcess sim(QStringList{"--pty", q(tty), "--silent", "--log", q(dir.file("device.log"))});
    ASSERT_TRUE(sim.wait_for_line("pty ")) << sim.error_output();
    CliProcess cli({"--serial", q(tty), "--timeout", "30000", "send", "RVN"});
    ASSERT_TRUE(sim.wait_for_log_lines(1));
    EXPECT_EQ(sim.terminate(), 0);  // the pseudo-terminal goes with it

    const CliResult result = cli.finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.err_lines();
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with("tqz470nrv-cli: RVN: the serial line " + tty.string() + " failed: "))
        << lines[0];
}

// An output file that cannot be written is found before the run: nothing is sent.
TEST(OutputFile, ThatCannotBeWrittenStopsTheToolBeforeTheRun)
{
    TempDir dir;
    Device device(Role::tcp_client, dir);
    fs::create_directory(dir.file("folder.dat"));
    for (const fs::path& out : {dir.file("missing") / "out.dat", dir.file("folder.dat")}) {
        const CliResult result = device.run(QStringList{"--period", "0", "read-all"} + out);
        EXPECT_EQ(result.exit_code, 2) << out;
        EXPECT_EQ(result.err_lines().size(), 1u) << result.err;
    }
    EXPECT_TRUE(device.log().empty());
}

}  // namespace
}  // namespace tqz::test
