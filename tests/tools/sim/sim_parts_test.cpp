// The pieces around the device: line assembly, the log of received lines, the command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame_log.h"
#include "line_assembler.h"
#include "serial_wire.h"
#include "sim_options.h"
#include "support/temp_dir.h"

namespace tqz::sim {

// Lives outside the unnamed namespace, in the namespace of LinePiece, where GoogleTest finds it by
// argument-dependent lookup. It prints the full size but only the first 40 bytes, as an overlong
// piece would swamp a failure message.
void PrintTo(const LinePiece& piece, std::ostream* out)
{
    *out << (piece.kind == LinePiece::Kind::line ? "line " : "overlong ") << piece.bytes.size()
         << " bytes: " << ::testing::PrintToString(piece.bytes.substr(0, 40));
}

namespace {

using Kind = LinePiece::Kind;

// Joins the pieces of all reads in order, so an expected result does not depend on which read
// completed a line. The assembler belongs to the caller and keeps its unfinished bytes between
// calls.
std::vector<LinePiece> feed_all(LineAssembler& lines, const std::vector<std::string>& reads)
{
    std::vector<LinePiece> pieces;
    for (const std::string& bytes : reads) {
        for (LinePiece& piece : lines.feed(bytes))
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

TEST(LineAssembler, CutsReadsIntoLinesWhateverTheirBoundaries)
{
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        // The bytes still held after the last read because no LF has ended them: 2 for the
        // trailing RA, 10 for a read without any line end.
        std::size_t pending;
    };
    // Only LF ends a line. A CR on its own does not, even as the last byte of a read, and two LFs
    // in a row make two lines of one byte each.
    const std::vector<Case> cases{
        {{"RAD\r\n"}, {"RAD\r\n"}, 0},
        {{"RAM\r\nRAP\r\nRA"}, {"RAM\r\n", "RAP\r\n"}, 2},
        {{"R", "A", "D\r", "\n"}, {"RAD\r\n"}, 0},
        {{"RAD\r", "\nRVN\r\n"}, {"RAD\r\n", "RVN\r\n"}, 0},
        {{"\n\n"}, {"\n", "\n"}, 0},
        {{"no end yet"}, {}, 10},
    };
    for (const Case& c : cases) {
        // A new assembler for each case, so that pending bytes of one cannot leak into the next.
        LineAssembler lines;
        std::vector<LinePiece> expected;
        for (const std::string& line : c.lines)
            expected.push_back({Kind::line, line});
        EXPECT_EQ(feed_all(lines, c.reads), expected) << c.reads.front();
        EXPECT_EQ(lines.pending(), c.pending) << c.reads.front();
    }
}

// One assembler serves all three stages, so each stage also shows that the one before left it
// ready for a normal line.
TEST(LineAssembler, ALineOverTheLimitIsReportedOnceAndDroppedUpToItsEnd)
{
    const std::string fits(kMaxLineBytes - 1, 'A');  // with its LF exactly the limit
    LineAssembler lines;
    EXPECT_EQ(lines.feed(fits + "\n"), (std::vector<LinePiece>{{Kind::line, fits + "\n"}}));

    // The same length without LF, then the LF: one byte too many.
    std::vector<LinePiece> pieces = feed_all(lines, {fits, "B", "CCC\r\nRAD\r\n"});
    ASSERT_EQ(pieces.size(), 2u);
    // The report comes once the buffer is full without an LF and carries the bytes collected until
    // then. CCC and its line end belong to the same line and are dropped, so RAD is the next
    // piece.
    EXPECT_EQ(pieces[0], (LinePiece{Kind::overlong, fits + "B"}));
    EXPECT_EQ(pieces[1], (LinePiece{Kind::line, "RAD\r\n"}));

    // A flood without LF: one report, a bounded buffer, and the next line after the LF.
    pieces = feed_all(lines, {std::string(5000, 'x'), std::string(5000, 'y'), "z\nRVN\r\n"});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].kind, Kind::overlong);
    // Of more than 10000 bytes without an LF only the first kMaxLineBytes are kept, and the second
    // read adds no further report.
    EXPECT_EQ(pieces[0].bytes.size(), kMaxLineBytes);
    EXPECT_EQ(pieces[1], (LinePiece{Kind::line, "RVN\r\n"}));
    EXPECT_EQ(lines.pending(), 0u);
}

TEST(FrameLog, WritesEachFrameAsOneEscapedLine)
{
    test::TempDir dir;
    {
        // The inner block destroys this log before the same file is opened again below.
        FrameLog log;
        ASSERT_TRUE(log.open(dir.file("log.txt"), nullptr));
        log.frame("RAD\r\n");
        log.frame("05ADOF\r\n");
        log.frame("a\\b\rc\n");
        log.frame("\x1B[2J\t\x85\x7F");  // a peer's escape sequence, a tab, no ASCII
        log.overlong();
    }
    FrameLog again;  // appends
    ASSERT_TRUE(again.open(dir.file("log.txt"), nullptr));
    again.frame("RVN\r\n");
    // A backslash in the frame is doubled, so a logged \r can only mean a CR byte. Since LF is
    // escaped too, each real newline in the file ends exactly one entry.
    EXPECT_EQ(test::read_bytes(dir.file("log.txt")), "RAD\\r\\n\n05ADOF\\r\\n\na\\\\b\\rc\\n\n\\x1B["
                                                     "2J\\t\\x85\\x7F\n(overlong line dropped)\nRVN\\r\\n\n");

    // A folder that does not exist is not created: opening fails, and the message names the path.
    FrameLog nowhere;
    std::string error;
    EXPECT_FALSE(nowhere.open(dir.file("no/such/folder/log.txt"), &error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);
}

// A named pipe is opened without waiting for a reader: without one it is refused at once;
// a reader that stops reading costs lines, never a blocked device, and is told how many.
TEST(FrameLog, ANamedPipeNeverBlocksTheDevice)
{
    test::TempDir dir;
    const std::filesystem::path fifo = dir.file("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FrameLog log;
    std::string error;
    // POSIX refuses a non-blocking open for writing while a named pipe has no reader, which is the
    // case until the next open below.
    EXPECT_FALSE(log.open(fifo, &error));
    EXPECT_NE(error.find("named pipe that no process reads"), std::string::npos) << error;

    // A non-blocking open for reading succeeds even without a writer. The flag also lets the read
    // loops below stop at an empty pipe, where read returns -1 instead of waiting.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(log.open(fifo, &error)) << error;
    log.frame("RAD\r\n");
    // Far more than the pipe holds, while nobody reads: one short wait, then lines are left out.
    const std::string frame(1000, 'A');
    int lines = 0;
    // 200 lines of 1001 bytes are about 200 kB, while a Linux pipe holds 64 KiB by default, so the
    // later ones find it full.
    while (lines < 200) {
        log.frame(frame);
        ++lines;
    }
    std::string taken;
    char buffer[65536];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        taken.append(buffer, static_cast<std::size_t>(got));
    // The lines taken before the pipe filled up are intact and in order, starting with the first.
    EXPECT_TRUE(taken.starts_with("RAD\\r\\n\n" + frame + "\n")) << taken.substr(0, 40);
    // The pipe has been emptied, so this frame can be written again, and it brings out the notice
    // about the omitted lines ahead of itself.
    log.frame("RVN\r\n");
    std::string next;
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        next.append(buffer, static_cast<std::size_t>(got));
    // Counting newlines counts whole entries, because an LF inside a frame would be escaped.
    const std::size_t kept = static_cast<std::size_t>(std::count(taken.begin(), taken.end(), '\n'));
    // 201 is the RAD line plus the 200 long ones: if 65 had been kept, the notice would say 136.
    // As the text begins with the notice, no remainder of a cut line comes before it.
    EXPECT_EQ(next,
              "(" + std::to_string(201 - kept) + " lines not taken by the reader of the log)\nRVN\\r\\n\n");
    ::close(reader);
}

// Times are passed in rather than read from a clock, so the test needs no waiting and can check
// the microsecond before a character is due.
TEST(SerialWire, EachByteTakesElevenBitsAndWaitsForTheOnesBefore)
{
    using namespace std::chrono_literals;
    SerialWire wire(1100);  // 11 bits at 1100 bit/s: 10 ms a character
    EXPECT_EQ(wire.character_time(), 10ms);
    const SerialWire::Clock::time_point t0{100s};
    EXPECT_FALSE(wire.next_due());

    wire.push("ABC", t0);
    // ABC occupies the line until 30 ms, so D is due at 40 ms and E at 50 ms, not at 25 and 35 ms.
    wire.push("DE", t0 + 15ms);  // handed over while ABC is on the line: follows it
    EXPECT_EQ(wire.pending(), 5u);
    // Each call removes what it returns, so the order matters: the second call at 10 ms gets
    // nothing, and the one at 45 ms gets both C (30 ms) and D (40 ms).
    const std::vector<std::pair<std::chrono::microseconds, std::string>> steps{
        {9999us, ""}, {10ms, "A"},   {10ms, ""},  {29999us, "B"},
        {45ms, "CD"}, {49999us, ""}, {50ms, "E"}, {80ms, ""},
    };
    for (const auto& [at, due] : steps)
        EXPECT_EQ(wire.take_due(t0 + at), due) << at.count() << " us";
    EXPECT_EQ(wire.pending(), 0u);
    EXPECT_FALSE(wire.next_due());

    wire.push("F", t0 + 200ms);  // an idle line starts at once
    // Counted from the moment of the push, not from the end of E at 50 ms: 200 + 10 ms.
    EXPECT_EQ(wire.next_due(), t0 + 210ms);
    EXPECT_EQ(wire.take_due(t0 + 1s), "F");

    // A rate that does not divide a second: rounded up, never early.
    EXPECT_EQ(SerialWire(38400).character_time(), 286459ns);
}

// Mixes both spellings, a value as the next argument and a value after an equals sign, and checks
// every field they lead to.
TEST(SimOptions, TakesEveryOption)
{
    const ParsedOptions parsed = parse_sim_options({"--tcp-connect",
                                                    "127.0.0.1:9004",
                                                    "--count=97",
                                                    "--reconnect",
                                                    "500",
                                                    "--address",
                                                    "31",
                                                    "--load",
                                                    "a.dat",
                                                    "--log=l.txt",
                                                    "--mac",
                                                    "0a-0B-0c-0D-0e-0F",
                                                    "--firmware",
                                                    "2.01",
                                                    "--silent",
                                                    "--delay",
                                                    "250",
                                                    "--split",
                                                    "--split-pause",
                                                    "20",
                                                    "--fail-at",
                                                    "3",
                                                    "--fail-with",
                                                    "MENU",
                                                    "--baud",
                                                    "38400"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const SimOptions& o = *parsed.options;
    EXPECT_EQ(o.transport, Transport::tcp_connect);
    EXPECT_EQ(o.connect_host, "127.0.0.1");
    EXPECT_EQ(o.connect_port, 9004);
    EXPECT_EQ(o.count, 97);
    EXPECT_EQ(o.reconnect_ms, 500);
    EXPECT_EQ(o.address, 31);
    EXPECT_EQ(o.load_file, "a.dat");
    EXPECT_EQ(o.log_file, "l.txt");
    EXPECT_EQ(o.mac, "0a-0B-0c-0D-0e-0F");
    EXPECT_EQ(o.firmware, "2.01");
    EXPECT_TRUE(o.silent);
    EXPECT_EQ(o.delay_ms, 250);
    EXPECT_TRUE(o.split);
    EXPECT_EQ(o.split_pause_ms, 20);
    EXPECT_EQ(o.fail_at, 3);
    EXPECT_EQ(o.fail_with, "MENU");
    EXPECT_EQ(o.baud, 38400);
    // A given MAC address is returned as typed, with its mixed case, whatever the device number.
    EXPECT_EQ(device_mac_address(o, 5), "0a-0B-0c-0D-0e-0F");

    const ParsedOptions pty = parse_sim_options({"--pty", "/tmp/x", "--fail-at", "1"});
    ASSERT_TRUE(pty.options) << pty.error;
    // Without --fail-with the error code defaults to E3, and without --baud the rate stays 0, a
    // value that the option itself refuses.
    EXPECT_EQ(pty.options->fail_with, "E3");
    EXPECT_EQ(pty.options->baud, 0);
    // Includes both ends of the accepted range, 50 and 4000000; the table of refused command lines
    // holds their neighbours 49 and 4000001.
    for (const char* rate : {"50", "1200", "115200", "4000000"})
        EXPECT_EQ(parse_sim_options({"--tcp-listen", "0", "--baud", rate}).options->baud, std::stoi(rate));
    // Without --mac the device number fills the low bytes in hexadecimal: 300 is 012C and so ends
    // in 01-2C.
    EXPECT_EQ(device_mac_address(*pty.options, 1), "02-00-00-00-00-01");
    EXPECT_EQ(device_mac_address(*pty.options, 300), "02-00-00-00-01-2C");
}

TEST(SimOptions, RefusesWrongCommandLines)
{
    // Many rows differ from a valid command line in one point only. They cover a missing or second
    // transport, options that do not fit the chosen transport, such as --count with --tcp-listen,
    // and values just outside a range: count 257, address 32, port 65536.
    const std::vector<std::vector<std::string>> wrong{
        {},
        {"--address", "5"},
        {"--tcp-listen"},
        {"--tcp-listen", "65536"},
        {"--tcp-listen", "-1"},
        {"--tcp-listen", "12x"},
        {"--tcp-listen", "0", "--pty", "/tmp/x"},
        {"--tcp-connect", "127.0.0.1"},
        {"--tcp-connect", ":9004"},
        {"--tcp-connect", "127.0.0.1:0"},
        {"--tcp-connect", "127.0.0.1:9004", "--count", "0"},
        {"--tcp-connect", "127.0.0.1:9004", "--count", "257"},
        {"--tcp-listen", "0", "--count", "2"},
        {"--tcp-listen", "0", "--reconnect", "100"},
        {"--pty", "/tmp/x", "--bind", "127.0.0.1"},
        {"--pty", ""},
        {"--pty", "/tmp/x", "--address", "32"},
        {"--pty", "/tmp/x", "--fail-with", "E1"},
        {"--pty", "/tmp/x", "--fail-at", "0"},
        {"--pty", "/tmp/x", "--fail-at", "2", "--fail-with", "E4"},
        {"--pty", "/tmp/x", "--mac", "00-00-00-00-00"},
        {"--pty", "/tmp/x", "--mac", "00-00-00-00-00-0G"},
        {"--pty", "/tmp/x", "--firmware", "1.0"},
        {"--pty", "/tmp/x", "--silent=yes"},
        {"--pty", "/tmp/x", "--delay", "soon"},
        {"--pty", "/tmp/x", "--verbose"},
        {"--pty", "/tmp/x", "--baud"},
        {"--pty", "/tmp/x", "--baud", ""},
        {"--pty", "/tmp/x", "--baud", "0"},
        {"--pty", "/tmp/x", "--baud", "49"},
        {"--pty", "/tmp/x", "--baud", "4000001"},
        {"--pty", "/tmp/x", "--baud", "-9600"},
        {"--pty", "/tmp/x", "--baud", "9600.5"},
        {"--pty", "/tmp/x", "--baud", "38400bps"},
        {"--pty", "/tmp/x", "--baud", "99999999999"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        const ParsedOptions parsed = parse_sim_options(arguments);
        // The joined arguments serve as the failure message, since the rows have no names.
        std::string line;
        for (const std::string& a : arguments)
            line += a + " ";
        EXPECT_FALSE(parsed.options) << line;
        EXPECT_FALSE(parsed.error.empty()) << line;
    }
    // Help is accepted alone, although a command line without a transport is otherwise refused.
    EXPECT_TRUE(parse_sim_options({"--help"}).options->help);
}

TEST(SimOptions, KeepValueBytesAndRefuseWhatTheParserAloneWouldTake)
{
    // Values that are not UTF-8 (a Shift-JIS file name) come back byte for byte.
    const ParsedOptions parsed = parse_sim_options({"--pty", "/tmp/\x83\x65", "--log=\xff.txt"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->pty_path, "/tmp/\x83\x65");
    EXPECT_EQ(parsed.options->log_file, "\xff.txt");

    // Compares whole messages, so their wording is part of what is tested. An abbreviation such as
    // --h or a cluster such as -hh counts as unknown and is not taken for help.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong{
        {{"--pty", "/tmp/x", "--"}, "unknown option '--'"},
        {{"--pty", "/tmp/x", "--h"}, "unknown option '--h'"},
        {{"--pty", "/tmp/x", "-hh"}, "unknown option '-hh'"},
        {{"--pty", "/tmp/x", "extra"}, "unknown option 'extra'"},
        {{"--pty", "/tmp/x", "--delay"}, "--delay needs a value"},
        {{"--pty", "/tmp/x", "--split=1"}, "--split takes no value"},
        {{"--pty", "/tmp/x", "--baud", "0"}, "--baud: '0' is not a number from 50 to 4000000"},
        {{"--pty", "/tmp/x", "--baud=fast"}, "--baud: 'fast' is not a number from 50 to 4000000"},
        // The first wrong argument is the one named.
        {{"--delay", "soon", "--bogus"}, "--delay: 'soon' is not a number from 0 to 600000"},
    };
    for (const auto& [arguments, error] : wrong)
        EXPECT_EQ(parse_sim_options(arguments).error, error) << arguments.back();
}

}  // namespace
}  // namespace tqz::sim
