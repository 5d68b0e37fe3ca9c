/*
 * Checks what the link reports to an outcome sink when a command fails, is acknowledged or cannot
 * be sent. Over TCP, send_command takes the reply from the fake's queue, so the outcome is there
 * when it returns. Over serial, a reply comes in later through dispatch_serial_reply, and
 * check_reply_timeout, called once per tick, reports silence and acknowledgements. The tests share
 * one fixture whose session reports to a recording sink.
 */
#include "core/link/link_outcomes.h"

#include <gtest/gtest.h>

#include "core/link/command_link.h"
#include "core/link/reply_dispatch.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

// The link's outcomes, heard by a sink that shows nothing: the core itself must raise no box.
struct Outcomes : ::testing::Test {
    Outcomes()
    {
        // The image reset takes the link as an argument, so the link gets its starting values
        // first.
        reset_link_state(link);
        reset_config_image(image, link);
    }
    void use_tcp()
    {
        link.interface_kind = 1;
        link.tcp_connected = 1;
    }

    ConfigImage image;
    LinkState link;
    test::FakeLinkIo io;
    test::RecordingPrompter prompter;
    test::RecordingOutcomes outcomes;
    // Declared last because members are built in this order and the session is given the ones
    // above. The address of outcomes stays valid when a test assigns a fresh recorder to it.
    Session session{image, link, io, prompter, nullptr, &outcomes};
};

enum class Via { serial, tcp };

struct FailureCase {
    const char* name;
    Via via;
    const char* command;
    std::optional<std::string> reply;  // nullopt: no answer in time
    LinkFailureKind kind;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

class FailedReply : public Outcomes, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedReply, SinkHearsTheKindTheCommandAndTheLine)
{
    const FailureCase& c = GetParam();
    if (c.via == Via::tcp) {
        use_tcp();
        // The reply must be queued before the send, which consumes it; a nullopt in the queue
        // stands for silence.
        io.tcp_replies = {c.reply};
        send_command(session, c.command);
    } else {
        send_command(session, c.command);
        if (c.reply) {
            dispatch_serial_reply(session, *c.reply);
        } else {
            // The bounds are inclusive, so this makes kReplyTimeoutTicks + 2 calls, and still just
            // one failure may be reported.
            for (int tick = 0; tick <= kReplyTimeoutTicks + 1; ++tick)
                check_reply_timeout(session);
        }
    }
    ASSERT_EQ(outcomes.failures.size(), 1u);
    const LinkFailure& failure = outcomes.failures[0];
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.text, c.text);
    EXPECT_EQ(failure.command, owed_reply_of(c.command).command);
    // The sink gets the reply with its line end, as in E3 CR LF, and an empty line when nothing
    // came.
    EXPECT_EQ(failure.line, c.reply.value_or(""));
    EXPECT_TRUE(outcomes.acknowledgements.empty());
    EXPECT_TRUE(prompter.boxes.empty());
}

// The same reply is worded differently by link: E3 is Command Error on serial and Socket Command
// on TCP. Silence is no_connect on serial but answer_timeout on TCP. GO acknowledges a command
// such as ADON but does not answer RTSDS, so there it is a reply_error.
INSTANTIATE_TEST_SUITE_P(
    Link, FailedReply,
    ::testing::Values(
        FailureCase{"SerialE3", Via::serial, "TSDSN\r\n", "E3\r\n", LinkFailureKind::error_reply,
                    "Command Error"},
        FailureCase{"TcpE3", Via::tcp, "TSDSN\r\n", "E3\r\n", LinkFailureKind::error_reply, "Socket Command"},
        FailureCase{"SerialGN", Via::serial, "ADON\r\n", "GN\r\n", LinkFailureKind::negative, "Mode Error"},
        FailureCase{"TcpGN", Via::tcp, "ADON\r\n", "GN\r\n", LinkFailureKind::negative,
                    "Socket mode difference"},
        FailureCase{"SerialMenu", Via::serial, "RTSDS\r\n", "MENU\r\n", LinkFailureKind::menu,
                    "Menu Display"},
        FailureCase{"TcpMenu", Via::tcp, "RTSDS\r\n", "MENU\r\n", LinkFailureKind::menu, "Menu Display"},
        FailureCase{"SerialNoAnswer", Via::serial, "ADON\r\n", std::nullopt, LinkFailureKind::no_connect,
                    "No Connect"},
        FailureCase{"TcpNoAnswer", Via::tcp, "ADON\r\n", std::nullopt, LinkFailureKind::answer_timeout,
                    "Answer が､きません"},
        FailureCase{"SerialWrongReply", Via::serial, "RTSDS\r\n", "GO\r\n", LinkFailureKind::reply_error,
                    "Reply Error\nreply does not answer RTSDS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outcomes, AcknowledgementNamesItsCommand)
{
    use_tcp();
    io.tcp_replies = {std::string("GO\r\n")};
    send_command(session, "ADON\r\n");
    ASSERT_EQ(outcomes.acknowledgements.size(), 1u);
    EXPECT_EQ(outcomes.acknowledgements[0].command, "ADON");
    EXPECT_EQ(outcomes.acknowledgements[0].text, "Socket ＯＫ");

    // Serial: on the tick after the reply, once.
    outcomes = test::RecordingOutcomes();
    link.interface_kind = 0;
    send_command(session, "TSDSN\r\n");
    dispatch_serial_reply(session, "GO\r\n");
    EXPECT_TRUE(outcomes.acknowledgements.empty());
    // The first call reports the acknowledgement held since the reply; the second must not report
    // it again.
    check_reply_timeout(session);
    check_reply_timeout(session);
    ASSERT_EQ(outcomes.acknowledgements.size(), 1u);
    EXPECT_EQ(outcomes.acknowledgements[0].command, "TSDSN");
    EXPECT_EQ(outcomes.acknowledgements[0].text, "Success");
    EXPECT_TRUE(outcomes.failures.empty());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Outcomes, TheLinkRefusesToSendAsTheProgramsOwnWarning)
{
    link.interface_kind = 1;  // TCP/IP, not connected
    send_command(session, "ADON\r\n");
    io.tcp_write_fails = true;
    // Marked connected so that the second send gets as far as the failing write.
    link.tcp_connected = 1;
    send_command(session, "ADOF\r\n");
    ASSERT_EQ(outcomes.failures.size(), 2u);
    EXPECT_EQ(outcomes.failures[0].kind, LinkFailureKind::not_connected);
    EXPECT_EQ(outcomes.failures[0].command, "ADON");
    EXPECT_EQ(outcomes.failures[1].kind, LinkFailureKind::send_failed);
    EXPECT_EQ(outcomes.failures[1].command, "ADOF");
    for (const LinkFailure& failure : outcomes.failures)
        EXPECT_EQ(failure.severity, LinkFailureSeverity::warning);
    EXPECT_TRUE(prompter.boxes.empty());
}

}  // namespace
}  // namespace tqz
