// The simulator as a process: over loopback TCP in both roles and over a real
// pseudo-terminal.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "core/model/settings_file.h"
#include "sim_options.h"
#include "support/line_socket.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// EXPECT rather than ASSERT, because ASSERT returns from a void function and this one returns a
// pointer. The failure is recorded with the simulator's error output, and the caller goes on with
// port 0.
std::unique_ptr<SimProcess> listening_sim(const QStringList& extra = {})
{
    auto sim = SimProcess::listening(extra);
    EXPECT_NE(sim->port(), 0) << sim->error_output();
    return sim;
}

// ---- the device listens: the program is the client ----------------------------------------

TEST(SimOverTcp, AnswersCommandsAndLogsWhatItReceived)
{
    TempDir dir;
    auto sim = listening_sim({"--log", q(dir.file("received.log"))});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));

    EXPECT_EQ(link.exchange("ADOF\r\n"), "GO\r\n");
    EXPECT_EQ(link.exchange("RAD\r\n"), "ADOF\r\n");
    // Two commands in one write, and one command in pieces.
    ASSERT_TRUE(link.send("RAM\r\nRVN\r\n"));
    EXPECT_EQ(link.read_line(), "AMI\r\n");
    EXPECT_EQ(link.read_line(), "VN1.00\r\n");
    ASSERT_TRUE(link.send("RE"));
    ASSERT_TRUE(link.send("PN\r"));
    // The lone LF completes REPN, begun in the two writes above. The port is filled with zeros to
    // five digits, so port 8080 is expected as EPN08080. A port has at most five digits, so the
    // subtraction cannot go below zero.
    EXPECT_EQ(link.exchange("\n"), "EPN" + std::string(5 - std::to_string(sim->port()).size(), '0') +
                                       std::to_string(sim->port()) + "\r\n");
    EXPECT_EQ(link.exchange("XYZ\r\n"), "E3\r\n");

    // A second connection talks to the same device.
    LineSocket second;
    ASSERT_TRUE(second.connect_to(sim->port()));
    EXPECT_EQ(second.exchange("RAD\r\n"), "ADOF\r\n");

    // Six commands from the first connection and one from the second share one log. Another
    // process writes that file, so all seven lines are awaited before the comparison.
    ASSERT_TRUE(sim->wait_for_log_lines(7));
    EXPECT_EQ(sim->log_lines(), (std::vector<std::string>{"ADOF\\r\\n", "RAD\\r\\n", "RAM\\r\\n", "RVN\\r\\n",
                                                          "REPN\\r\\n", "XYZ\\r\\n", "RAD\\r\\n"}));
    EXPECT_EQ(sim->terminate(), 0);
}

TEST(SimOverTcp, AnOverlongLineIsAnsweredE3AndTheLinkGoesOn)
{
    TempDir dir;
    auto sim = listening_sim({"--log", q(dir.file("received.log"))});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    // No line end is sent here, so the E3 has to come while the line is still open.
    ASSERT_TRUE(link.send(std::string(100'000, 'A')));
    EXPECT_EQ(link.read_line(), "E3\r\n");
    // BBB and its line end are the tail of the overlong line and get no E3 of their own, so the
    // next reply already belongs to RAD. The log agrees: one entry for the dropped line, then RAD.
    EXPECT_EQ(link.exchange("BBB\r\nRAD\r\n"), "ADON\r\n");
    ASSERT_TRUE(sim->wait_for_log_lines(2));
    EXPECT_EQ(sim->log_lines(), (std::vector<std::string>{"(overlong line dropped)", "RAD\\r\\n"}));
}

TEST(SimOverTcp, ServesAtMostTheStatedNumberOfConnectionsAtATime)
{
    auto sim = listening_sim();
    // The vector keeps every connection open, so all places stay taken until one is given up on
    // purpose.
    std::vector<LineSocket> served(sim::kMaxListenConnections);
    for (LineSocket& link : served) {
        ASSERT_TRUE(link.connect_to(sim->port()));
        // The exchange shows that the simulator itself has taken the connection; a successful
        // connect alone shows only that the system did.
        ASSERT_EQ(link.exchange("RAD\r\n"), "ADON\r\n");
    }
    LineSocket one_too_many;
    ASSERT_TRUE(one_too_many.connect_to(sim->port()));          // the system accepts it ...
    EXPECT_EQ(one_too_many.exchange("RAD\r\n"), std::nullopt);  // ... the simulator closes it

    // A connection that ends frees its place (once the simulator has seen it end).
    served.front().socket().disconnectFromHost();
    // The disconnect reaches the simulator some time later. An attempt that comes too early is
    // closed and yields nullopt, which compares unequal to the expected line, so the loop tries
    // again with a new socket, up to 50 times.
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        LineSocket next;
        ASSERT_TRUE(next.connect_to(sim->port()));
        answered = next.exchange("RAD\r\n") == "ADON\r\n";
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(served.back().exchange("RAD\r\n"), "ADON\r\n");
}

// Silent peers that hold every place are closed once they have sent nothing for the idle
// time; one that keeps talking stays. Then a device that connects is served again.
TEST(SimOverTcp, SilentPeersLoseTheirPlacesAfterTheIdleTime)
{
    auto sim = listening_sim({"--idle-timeout", "2"});
    LineSocket talking;
    ASSERT_TRUE(talking.connect_to(sim->port()));
    ASSERT_EQ(talking.exchange("RAD\r\n"), "ADON\r\n");
    // One place fewer than the limit, since the talking peer holds the remaining one.
    std::vector<LineSocket> silent(sim::kMaxListenConnections - 1);
    for (LineSocket& peer : silent)
        ASSERT_TRUE(peer.connect_to(sim->port()));
    // The talking peer sends a command between every look at the device's output.
    const std::string talking_port = ":" + std::to_string(talking.socket().localPort()) + ":";
    std::size_t closed = 0;
    for (int look = 0; look < 150 && closed < silent.size(); ++look) {
        ASSERT_EQ(talking.exchange("RAD\r\n"), "ADON\r\n") << "after " << closed << " closed";
        // Waiting at most 200 ms per look keeps the talking peer's pauses far below the 2 s limit.
        // wait_for_line moves past each line it returns, so every closing is counted once, and 150
        // looks bound the wait to about 30 s.
        if (const std::optional<std::string> line = sim->wait_for_line("closed 127.0.0.1:", 200)) {
            EXPECT_TRUE(line->ends_with(": nothing received for 2 s")) << *line;
            EXPECT_EQ(line->find(talking_port), std::string::npos) << *line;
            ++closed;
        }
    }
    ASSERT_EQ(closed, silent.size());
    for (LineSocket& peer : silent)
        EXPECT_EQ(peer.read_line(), std::nullopt);  // closed by the device
    LineSocket next;
    ASSERT_TRUE(next.connect_to(sim->port()));
    EXPECT_EQ(next.exchange("RAD\r\n"), "ADON\r\n");
    EXPECT_EQ(talking.exchange("RAD\r\n"), "ADON\r\n");
}

TEST(SimOverTcp, SplitRepliesComeInTwoPiecesInOrder)
{
    // A long pause, so that the first piece is surely read before the second is written.
    auto sim = listening_sim({"--split", "--split-pause", "1000", "--delay", "50"});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    ASSERT_TRUE(link.send("RVN\r\nRAM\r\n"));
    // read_piece hands over what one read brought, where read_line would join the pieces and hide
    // the split. The first piece must hold no LF, and the rest up to the LF must complete VN1.00
    // before anything of the second reply appears.
    const std::string first = link.read_piece();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find('\n'), std::string::npos) << first;
    const std::optional<std::string> rest = link.read_line();
    ASSERT_TRUE(rest);
    EXPECT_EQ(first + *rest, "VN1.00\r\n");
    EXPECT_EQ(link.read_line(), "AMI\r\n");
}

// The wire time of `bytes` characters at `baud`, 11 bits each.
std::chrono::nanoseconds wire_time(std::size_t bytes, int baud)
{
    // Multiplying before dividing keeps the fraction: 18 bytes at 1200 baud give 198 bits and
    // 165,000,000 ns, or 165 ms. The division rounds down, so the bound is never stricter than the
    // exact time.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 11 * 1'000'000'000LL / baud);
}

TEST(SimOverTcp, ABaudRateMakesEveryExchangeTakeAtLeastItsWireTime)
{
    auto sim = listening_sim({"--baud", "1200"});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    // Two commands in one write. The line carries both ways at once: the second command comes
    // in while the first reply goes out, so the replies end no earlier than the first command
    // (5 bytes) and both replies (8 + 5) after it.
    const auto start = std::chrono::steady_clock::now();
    // The clock starts before the write and only a lower bound is checked, so a slow machine can
    // lengthen the measured time but cannot fail the test.
    ASSERT_TRUE(link.send("RVN\r\nRAM\r\n"));
    EXPECT_EQ(link.read_line(), "VN1.00\r\n");
    EXPECT_EQ(link.read_line(), "AMI\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, wire_time(5 + 8 + 5, 1200));

    // Another connection is a line of its own and gets the same answers.
    LineSocket second;
    ASSERT_TRUE(second.connect_to(sim->port()));
    // This reply is left unread while the second connection does a full exchange, so both lines
    // are in use together and neither may receive the other's answer.
    ASSERT_TRUE(link.send("RAD\r\n"));
    EXPECT_EQ(second.exchange("RVN\r\n"), "VN1.00\r\n");
    EXPECT_EQ(link.read_line(), "ADON\r\n");
}

TEST(SimOverTcp, ASilentDeviceTakesCommandsAndNeverAnswers)
{
    TempDir dir;
    auto sim = listening_sim({"--silent", "--log", q(dir.file("received.log"))});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    // XYZ is an unknown command that a talking device answers with E3, so the silence is checked
    // for error replies as well as for ordinary ones.
    ASSERT_TRUE(link.send("RAD\r\nXYZ\r\n"));
    ASSERT_TRUE(sim->wait_for_log_lines(2));
    // Both lines were handled; an answer would have been written at once.
    EXPECT_FALSE(link.read_line(500));
}

TEST(SimOverTcp, FailAtAnswersThatCommandWithTheCodeAndDoesNotApplyIt)
{
    // Commands are counted from one: RAD is the first and ADOF the second. The third is answered
    // normally again, and its ADON shows that the failed ADOF changed nothing.
    auto sim = listening_sim({"--fail-at", "2", "--fail-with", "MENU"});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    EXPECT_EQ(link.exchange("RAD\r\n"), "ADON\r\n");
    EXPECT_EQ(link.exchange("ADOF\r\n"), "MENU\r\n");
    EXPECT_EQ(link.exchange("RAD\r\n"), "ADON\r\n");
}

TEST(SimOverTcp, Rs485AddressIsTakenAndPutInFront)
{
    auto sim = listening_sim({"--address", "5"});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    EXPECT_EQ(link.exchange("05RAD\r\n"), "05ADON\r\n");
    // Neither the broadcast nor the other unit's line is answered: the next reply is the read's.
    ASSERT_TRUE(link.send("FFADOF\r\n06ADON\r\n"));
    // ADOF here proves two things: the broadcast to FF was applied although it got no answer, and
    // the later ADON for unit 06 was ignored, since it would have switched the state back.
    EXPECT_EQ(link.exchange("05RAD\r\n"), "05ADOF\r\n");
}

TEST(SimOverTcp, StartsFromASettingsFile)
{
    TempDir dir;
    ConfigImage image;
    LinkState unused;
    // The reset gives every other setting its starting value before two are changed. It also wants
    // a link state, which the settings file does not take.
    reset_config_image(image, unused);
    image.page_title[0] = "\x82\x60";  // Ａ
    image.offset_top = 12;
    write_bytes(dir.file("start.dat"), settings_file_bytes(image));

    auto sim = listening_sim({"--load", q(dir.file("start.dat")), "--firmware", "3.45"});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    // The command counts titles from 001 while the array counts from 0. The reply holds 28 groups
    // of four digits: 2341 for the one character set above, then 27 times 2121 for the places left
    // unset, 112 digits in all.
    std::string title = "CA0012341";
    for (int i = 0; i < 27; ++i)
        title += "2121";
    EXPECT_EQ(link.exchange("RCA001\r\n"), title + "\r\n");
    EXPECT_EQ(link.exchange("RIDOT\r\n"), "IDOT012\r\n");
    EXPECT_EQ(link.exchange("RVN\r\n"), "VN3.45\r\n");
}

// ---- the command line ---------------------------------------------------------------------

TEST(SimCommandLine, WrongStartsEndWithAReasonAndTheirExitCode)
{
    TempDir dir;
    write_bytes(dir.file("bad.dat"), "x\r\n");
    // Nothing opens this pipe for reading. A plain blocking open for writing would wait for a
    // reader without end, so the case below expects an error exit instead.
    ASSERT_EQ(::mkfifo(dir.file("log.fifo").c_str(), 0600), 0);
    struct Case {
        QStringList arguments;
        int exit_code;
        std::string says;
    };
    // Exit code 2 stands for a command line that is wrong in itself, 1 for a well-formed one whose
    // file, address or link cannot be used. The last case names an existing directory, which must
    // be refused rather than replaced by the link.
    const std::vector<Case> cases{
        {{}, 2, "--tcp-listen"},
        {{"--tcp-listen", "0", "--fail-with", "E9"}, 2, "--fail-with"},
        {{"--tcp-listen", "0", "--address", "32"}, 2, "--address"},
        {{"--tcp-listen", "0", "--frobnicate"}, 2, "--frobnicate"},
        {{"--tcp-listen", "0", "--load", q(dir.file("missing.dat"))}, 1, "missing.dat"},
        {{"--tcp-listen", "0", "--load", q(dir.file("bad.dat"))}, 1, ""},
        {{"--tcp-listen", "0", "--log", q(dir.file("no/folder/x.log"))}, 1, "no/folder"},
        {{"--tcp-listen", "0", "--log", q(dir.file("log.fifo"))}, 1, "named pipe that no process reads"},
        {{"--tcp-listen", "0", "--bind", "not-an-address"}, 1, "not-an-address"},
        {{"--tcp-listen", "0", "--idle-timeout", "-1"}, 2, "--idle-timeout"},
        {{"--pty", "x", "--idle-timeout", "5"}, 2, "--idle-timeout goes with --tcp-listen"},
        {{"--pty", q(dir.path())}, 1, "not a symbolic link"},
    };
    for (const Case& c : cases) {
        SimProcess sim(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The exit is awaited first, so that the reason has been written by the time the error
        // output is searched.
        EXPECT_EQ(sim.wait_for_exit(), c.exit_code);
        EXPECT_NE(sim.error_output().find(c.says), std::string::npos) << sim.error_output();
    }
}

// A log on a named pipe whose reader never reads: the device still answers, and SIGTERM
// still ends it.
TEST(SimCommandLine, ALogOnAStalledPipeKeepsTheDeviceAnsweringAndTheSignalsWorking)
{
    TempDir dir;
    const std::filesystem::path fifo = dir.file("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets this open succeed before there is a writer, and the open reader is what lets
    // the simulator accept the pipe as its log. O_CLOEXEC keeps the child from inheriting the read
    // end. It stays open until the simulator has ended, because a pipe that loses its reader fails
    // writes instead of stalling them.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto sim = listening_sim({"--log", q(fifo)});
    LineSocket link;
    ASSERT_TRUE(link.connect_to(sim->port()));
    const std::string title = "CA001" + std::string(112, '2') + "\r\n";
    // A Linux pipe holds 64 KiB by default, so it fills a little past the halfway point and the
    // remaining exchanges run against a full one.
    for (int i = 0; i < 1000; ++i)  // 124 KB of log lines: more than the pipe holds
        ASSERT_EQ(link.exchange(title), "GO\r\n") << i;
    EXPECT_EQ(sim->terminate(), 0);
    ::close(reader);
}

TEST(SimCommandLine, HelpDocumentsTheTransportsAndTheFaults)
{
    SimProcess sim({"--help"});
    EXPECT_EQ(sim.wait_for_exit(), 0);
    std::string text;
    // output_lines holds what has been read so far, so the text is put together after the exit.
    for (const std::string& line : sim.output_lines())
        text += line + "\n";
    for (const char* option :
         {"--tcp-listen", "--tcp-connect", "--count", "--pty", "--address", "--load", "--log", "--silent",
          "--delay", "--split", "--fail-at", "--fail-with", "MENU", "--idle-timeout", "--baud"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    // The number comes from the simulator's own constant, so the help must follow when the limit
    // changes.
    EXPECT_NE(text.find("at most " + std::to_string(sim::kMaxListenConnections) + " are served at a time"),
              std::string::npos);
}

// ---- the serial link over a pseudo-terminal -------------------------------------------------

class PtyEnd {
public:
    // O_NOCTTY keeps the terminal from becoming the test program's controlling terminal. A failed
    // open is not reported here; callers check is_open before any exchange.
    explicit PtyEnd(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        // Raw mode is needed because a terminal's usual settings echo input, which would send
        // replies back to the device as commands, and translate CR to LF, which would alter the
        // line ends.
        termios settings{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~PtyEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool is_open() const { return fd_ >= 0; }

    // Reads one byte at a time up to the LF, so nothing of a following line is taken and no buffer
    // has to survive between calls. A short write, a time-out, an error or a hang-up gives
    // nullopt, and a partly read line is then lost.
    std::optional<std::string> exchange(std::string_view command)
    {
        if (::write(fd_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            return std::nullopt;
        std::string line;
        while (line.empty() || line.back() != '\n') {
            pollfd ready{fd_, POLLIN, 0};
            // The time-out applies to each byte, not to the whole line, so a slow line may take
            // longer in total.
            if (::poll(&ready, 1, kProcessTimeoutMs) != 1)
                return std::nullopt;
            char byte = 0;
            if (::read(fd_, &byte, 1) != 1)
                return std::nullopt;
            line += byte;
        }
        return line;
    }

private:
    // Negative when the open failed; the destructor then closes nothing.
    int fd_;
};

TEST(SimOverPty, ExchangesLinesAcrossReopeningAndRemovesItsLink)
{
    TempDir dir;
    const std::filesystem::path link = dir.file("COM1");
    // The link points nowhere, so the simulator has to replace it for the exchanges below to work.
    ASSERT_EQ(::symlink("/nonexistent/stale", link.c_str()), 0);  // left by an earlier run

    SimProcess sim({"--pty", q(link), "--address", "3"});
    // Opening the path before this line appears could still meet the stale link.
    ASSERT_TRUE(sim.wait_for_line("pty ")) << sim.error_output();
    {
        PtyEnd port(link);
        ASSERT_TRUE(port.is_open());
        EXPECT_EQ(port.exchange("03RVN\r\n"), "03VN1.00\r\n");
        EXPECT_EQ(port.exchange("03ADOF\r\n"), "03GO\r\n");
    }
    {
        PtyEnd port(link);  // the program closes and opens its port again
        ASSERT_TRUE(port.is_open());
        // ADOF was set through the previous opening, so the device has kept its state while no
        // program held the port.
        EXPECT_EQ(port.exchange("03RAD\r\n"), "03ADOF\r\n");
    }
    EXPECT_EQ(sim.terminate(), 0);
    struct stat gone {};
    // lstat looks at the link itself. stat would follow it and also fail on a link left dangling,
    // so a leftover would go unnoticed.
    EXPECT_NE(::lstat(link.c_str(), &gone), 0);
}

TEST(SimOverPty, ABaudRateMakesAnExchangeTakeAtLeastItsWireTime)
{
    TempDir dir;
    const std::filesystem::path link = dir.file("COM1");
    SimProcess sim({"--pty", q(link), "--baud", "2400"});
    ASSERT_TRUE(sim.wait_for_line("pty ")) << sim.error_output();
    PtyEnd port(link);
    ASSERT_TRUE(port.is_open());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.exchange("RVN\r\n"), "VN1.00\r\n");
    // 13 bytes at 2400 baud are 143 bits, so the bound is about 59.6 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, wire_time(5 + 8, 2400));
    EXPECT_EQ(sim.terminate(), 0);
}

// ---- the devices connect: the program is the server ------------------------------------------

class SimConnecting : public ::testing::Test {
protected:
    // The application object has to exist before the server listens. Port 0 lets the system choose
    // a free port, which connect_arguments reads back, so it works only after this step.
    void SetUp() override
    {
        ensure_qt_application();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // Qt's default is 30 pending connections; the largest test here brings 97 at once.
        server.setMaxPendingConnections(200);
    }
    QStringList connect_arguments(int count) const
    {
        return {"--tcp-connect", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--count",
                QString::number(count)};
    }
    // Stops at the first connection that does not come in time and returns those it has, so
    // callers must check the size before indexing.
    std::vector<LineSocket> accept(int count)
    {
        std::vector<LineSocket> sockets;
        for (int i = 0; i < count; ++i) {
            std::optional<LineSocket> socket = accept_line_socket(server);
            if (!socket)
                break;
            sockets.push_back(std::move(*socket));
        }
        return sockets;
    }
    QTcpServer server;
};

TEST_F(SimConnecting, EveryConnectionIsADeviceOfItsOwn)
{
    SimProcess sim(connect_arguments(3));
    std::vector<LineSocket> devices = accept(3);
    ASSERT_EQ(devices.size(), 3u) << sim.error_output();

    // A set, because connections need not be accepted in the order of the device numbers. A
    // missing reply enters as an empty string and makes the comparison fail.
    std::set<std::string> macs;
    for (LineSocket& device : devices)
        macs.insert(device.exchange("REMA\r\n").value_or(""));
    EXPECT_EQ(macs, (std::set<std::string>{"EMA02-00-00-00-00-01\r\n", "EMA02-00-00-00-00-02\r\n",
                                           "EMA02-00-00-00-00-03\r\n"}));
    EXPECT_EQ(devices[0].exchange("ADOF\r\n"), "GO\r\n");
    EXPECT_EQ(devices[1].exchange("RAD\r\n"), "ADON\r\n");
    EXPECT_EQ(devices[0].exchange("RAD\r\n"), "ADOF\r\n");
}

TEST_F(SimConnecting, NinetySevenDevicesConnectAndTheSimulatorEndsWithTheirConnections)
{
    SimProcess sim(connect_arguments(97));
    std::vector<LineSocket> devices = accept(97);
    ASSERT_EQ(devices.size(), 97u) << sim.error_output();
    EXPECT_EQ(devices[96].exchange("RVN\r\n"), "VN1.00\r\n");
    // The simulator must have noted its last connection before the server side closes them all.
    ASSERT_TRUE(sim.wait_for_line("device 97 connected"));
    devices.clear();  // the server side closes every connection
    EXPECT_EQ(sim.wait_for_exit(), 0);
}

TEST_F(SimConnecting, AReconnectingDeviceKeepsItsSettings)
{
    SimProcess sim(connect_arguments(1) + QStringList{"--reconnect", "100"});
    {
        std::vector<LineSocket> first = accept(1);
        ASSERT_EQ(first.size(), 1u) << sim.error_output();
        EXPECT_EQ(first[0].exchange("ADOF\r\n"), "GO\r\n");
    }
    // Leaving the block above destroyed the first socket and so closed the connection, which makes
    // the device connect again. ADOF instead of the starting ADON shows that its settings outlived
    // the link.
    std::vector<LineSocket> again = accept(1);
    ASSERT_EQ(again.size(), 1u) << sim.error_output();
    EXPECT_EQ(again[0].exchange("RAD\r\n"), "ADOF\r\n");
}

}  // namespace
}  // namespace tqz::test
