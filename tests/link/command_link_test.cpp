/*
 * Drives the command link against a fake I/O layer and a recording prompter, so a test can read
 * back which bytes went out, which boxes were shown and what the link state became. A send frames
 * the command and notes the reply it is owed; a serial reply is then timed by ticks of
 * check_reply_timeout, while a TCP reply is either received inside the send or handed in later
 * through take_tcp_reply. Tests set the link's fields before they send, because the send reads
 * them to choose framing, route and deadline. The last tests cover line assembly and the removal
 * of the address on their own.
 */
#include "core/link/command_link.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/link/serial_line.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

// The session, link, io, prompter and outcomes that the tests use come from the fixture base.
// GoogleTest builds a new object for each test, so nothing carries over between tests, but within
// one test state stays until it is cleared.
class CommandLink : public ::testing::Test, protected test::SessionFixture {};

TEST_F(CommandLink, SerialFraming)
{
    // Address 5 goes out as "05" in front of the command, and 32, one past the highest slave
    // address 31, goes out as "FF". With rs_control 0 the same address 5 adds nothing.
    struct Case {
        int rs_control;
        int target_address;
        std::string frame;
        int expect_reply;
    };
    const std::vector<Case> cases = {
        {0, 5, "ADON\r\n", 1},    // RS-232C: no address
        {1, 5, "05ADON\r\n", 1},  // RS-485: two-digit slave address
        {1, 0, "00ADON\r\n", 1},  {1, 31, "31ADON\r\n", 1},
        {1, 32, "FFADON\r\n", 0},  // broadcast: no answer expected
    };
    for (const Case& c : cases) {
        link.rs_control = c.rs_control;
        link.target_address = c.target_address;
        // No reply arrives in this loop, so the flag and the owed list are emptied by hand; a 1
        // left by the row before could otherwise hide what the broadcast row does.
        link.expect_reply = 0;
        link.owed.clear();
        io.serial_frames.clear();
        send_command(session, "ADON\r\n");
        // ASSERT rather than EXPECT, because the next line indexes the first frame.
        ASSERT_EQ(io.serial_frames.size(), 1u);
        EXPECT_EQ(io.serial_frames[0], c.frame);
        EXPECT_EQ(link.expect_reply, c.expect_reply) << c.frame;
    }
}

TEST_F(CommandLink, ReadsAreRefusedOnlyWhereNoDeviceCanAnswer)
{
    // A read is refused only when all three hold: serial interface, RS-485 and address 32. Each of
    // the other rows changes one of these and must pass.
    struct Case {
        int interface_kind;
        int rs_control;
        int target_address;
        bool refused;
    };
    const std::vector<Case> cases = {
        {0, 1, 32, true},  // RS-485 broadcast
        {0, 1, 31, false},
        {0, 0, 32, false},  // RS-232C ignores the slave address
        {1, 1, 32, false},  // TCP/IP too
    };
    for (const Case& c : cases) {
        link.interface_kind = c.interface_kind;
        link.rs_control = c.rs_control;
        link.target_address = c.target_address;
        prompter.clear();
        EXPECT_EQ(refuse_broadcast_read(session), c.refused) << c.interface_kind << c.rs_control;
        // A refusal shows exactly one box and a permitted read shows none, so callers need no
        // message of their own.
        EXPECT_EQ(prompter.texts(), c.refused ? std::vector<std::string>{std::string(kBroadcastReadRefused)}
                                              : std::vector<std::string>{});
    }
    // The check only decides and tells; in no row does it put anything on the line.
    EXPECT_TRUE(io.serial_frames.empty());
}

TEST_F(CommandLink, NoConnectOnThe27thTickAndOnlyOnce)
{
    send_command(session, "ADON\r\n");
    // 26 ticks pass in silence. The tick after the second send is the 27th since the first one, so
    // the box appears there; had that send restarted the count, it would be tick 1 and no box
    // would show.
    for (int tick = 1; tick <= 26; ++tick)
        check_reply_timeout(session);
    EXPECT_TRUE(prompter.boxes.empty());
    send_command(session, "ADON\r\n");  // a further send does not restart the count
    check_reply_timeout(session);
    ASSERT_EQ(prompter.texts(), std::vector<std::string>{"No Connect"});
    EXPECT_EQ(prompter.boxes[0].icon, BoxIcon::error);
    // Giving up also clears the expectation, which is what keeps the 40 ticks below, more than a
    // full count, from raising a second box.
    EXPECT_EQ(link.expect_reply, 0);
    for (int tick = 0; tick < 40; ++tick)
        check_reply_timeout(session);
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(CommandLink, BroadcastNeverTimesOut)
{
    link.rs_control = 1;
    link.target_address = kBroadcastAddress;
    send_command(session, "TSA\r\n");
    // 40 ticks are well past the 27 at which an expected reply is given up, so silence here means
    // that the broadcast never started a wait.
    for (int tick = 0; tick < 40; ++tick)
        check_reply_timeout(session);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(CommandLink, AcknowledgementIsAnnouncedOnTheNextTick)
{
    // The flag is set directly, without a send: the tick alone turns it into a box. The second
    // tick shows that announcing it also uses it up.
    link.ack_received = 1;
    check_reply_timeout(session);
    ASSERT_EQ(prompter.texts(), std::vector<std::string>{"Success"});
    EXPECT_EQ(prompter.boxes[0].caption, "Success");
    EXPECT_TRUE(prompter.boxes[0].beep);
    check_reply_timeout(session);
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(CommandLink, TcpNotConnectedSendsNothing)
{
    link.interface_kind = 1;
    send_command(session, "ADON\r\n");
    EXPECT_TRUE(io.tcp_commands.empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Socket が接続されていません"});
    EXPECT_EQ(prompter.boxes[0].icon, BoxIcon::warning);
    // A send refused for want of a connection leaves reply_error at 0, unlike a failed write or a
    // missing answer, which set it to 1 in the next test.
    EXPECT_EQ(link.reply_error, 0);
}

TEST_F(CommandLink, TcpSendFailureAndSilenceSetReplyError)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    io.tcp_write_fails = true;
    send_command(session, "ADON\r\n");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Socket 送信"});
    EXPECT_EQ(link.reply_error, 1);

    // Both the box list and the flag are reset so that the second half has to produce them itself.
    prompter.clear();
    link.reply_error = 0;
    io.tcp_write_fails = false;
    // An empty optional scripts a receive that brings nothing: the write succeeds and the device
    // stays silent.
    io.tcp_replies = {std::nullopt};
    send_command(session, "ADON\r\n");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Answer が､きません"});
    EXPECT_EQ(link.reply_error, 1);
}

TEST_F(CommandLink, TcpServerRoleSendsToTheSelectedSlot)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    // In the server role the selected number is the slot that the command goes to, here 7.
    link.client_server = 1;
    link.select_number = 7;
    io.tcp_replies = {std::string("GO\r\n")};
    send_command(session, "ADON\r\n");
    EXPECT_EQ(io.tcp_slots, std::vector<int>{7});
    EXPECT_EQ(link.socket_rx_len, 4);
    // The string is built from the bare pointer, so this also needs a terminating zero right after
    // the 4 received bytes.
    EXPECT_EQ(std::string(link.socket_rx.data()), "GO\r\n");
}

// One deadline per reply: the send sets it, and every receive of that reply (the first, and
// those that take in the rest of a reply that comes in pieces) waits until the same moment; a
// reply whose line has not ended by then is dropped with "Answer が､きません".
TEST_F(CommandLink, EveryReceiveOfAReplyWaitsUntilTheDeadlineOfItsSend)
{
    using Clock = std::chrono::steady_clock;
    link.interface_kind = 1;
    link.tcp_connected = 1;
    link.tcp_reply_wait_ms = 1500;
    // None of the three pieces ends in LF, so the send keeps receiving; the fourth receive brings
    // nothing and ends the reply. That makes four recorded deadlines.
    io.tcp_replies = {std::string("CA0"), std::string("01"), std::string("2121"), std::nullopt};
    // The send takes its own clock reading somewhere between these two, so the deadline must lie
    // between before + 1500 ms and after + 1500 ms.
    const Clock::time_point before = Clock::now();
    send_command(session, "RCA001\r\n");
    const Clock::time_point after = Clock::now();
    ASSERT_EQ(io.receive_deadlines.size(), 4u);
    EXPECT_GE(io.receive_deadlines[0], before + std::chrono::milliseconds(1500));
    EXPECT_LE(io.receive_deadlines[0], after + std::chrono::milliseconds(1500));
    for (const Clock::time_point deadline : io.receive_deadlines)
        EXPECT_EQ(deadline, io.receive_deadlines[0]);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Answer が､きません"});

    // The next command has a deadline of its own, 3 s by default.
    link.tcp_reply_wait_ms = kTcpReplyWaitMs;
    // The list of deadlines still holds the four of the first command, hence back() below. A
    // deadline kept from that command would fall short of next + 3000 ms.
    io.tcp_replies = {std::string("GO\r\n")};
    const Clock::time_point next = Clock::now();
    send_command(session, "ADON\r\n");
    EXPECT_GE(io.receive_deadlines.back(), next + std::chrono::milliseconds(3000));
}

// A send that does not wait (many devices on one thread): the reply's pieces are taken in as
// they come, through the same assembly and table; a reply that does not come by its deadline
// fails with "Answer が､きません", and not before.
TEST_F(CommandLink, ATcpReplyTakenLaterGoesTheSameRouteAndItsDeadlineEndsIt)
{
    using Clock = std::chrono::steady_clock;
    link.interface_kind = 1;
    link.tcp_connected = 1;
    link.tcp_reply_later = 1;
    // Plays the part of whoever reads the socket: the bytes must be in socket_rx before the call,
    // since take_tcp_reply is given only their number.
    const auto take = [&](std::string_view bytes) {
        std::copy(bytes.begin(), bytes.end(), link.socket_rx.begin());
        take_tcp_reply(session, static_cast<long>(bytes.size()));
    };
    send_command(session, "RCA001\r\n");
    EXPECT_EQ(io.tcp_commands, std::vector<std::string>{"RCA001\r\n"});
    EXPECT_TRUE(io.receive_deadlines.empty());  // nothing waited
    ASSERT_EQ(link.owed.size(), 1u);
    EXPECT_FALSE(tcp_reply_overdue(session, link.tcp_reply_deadline - std::chrono::milliseconds(1)));
    std::string reply = "CA001";
    for (int i = 0; i < 28; ++i)
        reply += "2121";  // 28 full-width spaces
    reply += "\r\n";
    // The reply is 5 + 112 + 2 = 119 characters, cut after 40. The first part has no LF, so the
    // reply stays owed; the other 79 characters complete it.
    take(std::string_view(reply).substr(0, 40));
    EXPECT_EQ(link.owed.size(), 1u);  // the line has not ended
    take(std::string_view(reply).substr(40));
    EXPECT_TRUE(link.owed.empty());
    ASSERT_EQ(outcomes.results.size(), 1u);
    EXPECT_EQ(outcomes.results[0].kind, ReplyKind::setting);
    EXPECT_EQ(outcomes.results[0].command, "RCA001");
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_FALSE(tcp_reply_overdue(session, Clock::now() + std::chrono::hours(1)));  // nothing owed

    send_command(session, "ADON\r\n");
    take("G");
    // The deadline itself already counts as overdue, while 1 ms before it does not. The call does
    // more than answer: it drops the owed reply and reports the failure. Since "G" had come, the
    // reply is also marked as cut short.
    EXPECT_TRUE(tcp_reply_overdue(session, link.tcp_reply_deadline));
    EXPECT_TRUE(link.owed.empty());
    EXPECT_EQ(link.reply_error, 1);
    EXPECT_EQ(link.reply_cut_short, 1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Answer が､きません"});
}

TEST(SerialLines, ALineEndsOnlyWhenAReadEndsInLf)
{
    SerialLineAssembler lines;
    EXPECT_EQ(lines.feed("G").status, SerialLineAssembler::Status::none);
    auto done = lines.feed("O\r\n");
    EXPECT_EQ(done.status, SerialLineAssembler::Status::line);
    EXPECT_EQ(done.line, "GO\r\n");

    // An LF inside a read does not end the line. This read ends in "D", so all of it is held, and
    // the next one delivers both commands as a single line.
    EXPECT_EQ(lines.feed("GO\r\nAD").status, SerialLineAssembler::Status::none);
    done = lines.feed("ON\r\n");
    EXPECT_EQ(done.line, "GO\r\nADON\r\n");
}

TEST(SerialLines, AnOverlongLineIsDroppedWholeAndTheNextOneIsClean)
{
    SerialLineAssembler lines;
    EXPECT_EQ(lines.feed(std::string(400, 'A')).status, SerialLineAssembler::Status::none);
    // 400 + 300 characters exceed the limit, yet the status stays none: the overflow is reported
    // once, when the LF arrives, and the line after it starts empty.
    EXPECT_EQ(lines.feed(std::string(300, 'B')).status, SerialLineAssembler::Status::none);
    EXPECT_EQ(lines.feed("\r\n").status, SerialLineAssembler::Status::too_long);
    const auto next = lines.feed("GO\r\n");
    EXPECT_EQ(next.status, SerialLineAssembler::Status::line);
    EXPECT_EQ(next.line, "GO\r\n");
    // 599 characters still fit.
    EXPECT_EQ(lines.feed(std::string(597, 'C') + "\r\n").status, SerialLineAssembler::Status::line);
}

}  // namespace
}  // namespace tqz

namespace tqz {
namespace {

// The flag says whether a two-character address stands in front. "FF" is the broadcast, and "32"
// gives -1 because slave addresses end at 31. A lone "0" is too short to hold an address and gives
// -1 too.
TEST(Unframe, ReadsTheSlaveAddressOfRs485Frames)
{
    EXPECT_EQ(unframe_command("05ADON\r\n", true).address, 5);
    EXPECT_EQ(unframe_command("05ADON\r\n", true).command, "ADON\r\n");
    EXPECT_TRUE(unframe_command("FFTSA\r\n", true).broadcast);
    EXPECT_EQ(unframe_command("32ADON\r\n", true).address, -1);
    EXPECT_EQ(unframe_command("ADON\r\n", false).command, "ADON\r\n");
    EXPECT_EQ(unframe_command("0", true).address, -1);
}

}  // namespace
}  // namespace tqz
