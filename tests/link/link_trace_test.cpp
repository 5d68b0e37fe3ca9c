/*
 * Checks the trace of frames sent and replies received: how a line is laid out and escaped, how
 * many lines are kept, and which link each one names. A line is made of tab-separated fields:
 * timestamp, direction, link name, bytes and, for a title, its text in brackets. format() returns
 * a line, while record() stores it and passes it to the on-line callback. A session records
 * through its trace pointer as commands are sent and replies dispatched.
 */
#include "core/link/link_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/link/command_link.h"
#include "core/link/reply_dispatch.h"
#include "core/model/field_encoding.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

// The fields after the timestamp.
std::string without_time(const std::string& line)
{
    // Without a tab find gives npos, and npos + 1 wraps to 0, so the whole line comes back.
    return line.substr(line.find('\t') + 1);
}

TEST(LinkTrace, EscapesControlBytesAndKeepsTheRest)
{
    LinkTrace trace;
    const LinkState link;
    // A backslash in the data is doubled, so it cannot be mistaken for the start of an escape.
    EXPECT_TRUE(trace.format(0, link, TraceDirection::received, std::string("GO\r\n\t\\\x01\x7F\x83", 9))
                    .ends_with("\tGO\\r\\n\\t\\\\\\x01\\x7F\\x83"));
}

// Device code 9D4F stands for the pair 0A 0A: a title of line feeds, an escape sequence or a
// terminal's C1 control is shown escaped, and the record stays one line.
TEST(LinkTrace, ATitleOfControlBytesStaysOneLine)
{
    std::string reply = "CA001"
                        "9D4F"
                        "A060";  // LF LF, CR ESC
    // The five-character head and 28 codes of four digits make 117 characters. The two codes above
    // leave room for 26 fillers, which do not appear in the shown title.
    while (reply.size() < 117)
        reply += "2121";
    reply += "\r\n";
    const LinkState link;
    LinkTrace raw;  // the title's bytes as they are
    EXPECT_TRUE(raw.format(0, link, TraceDirection::received, reply).ends_with("\t「\\n\\n\\r\\x1B」"));
    LinkTrace as_text;
    // The converter's own output is escaped as well, so the C1 control it adds here cannot get
    // through. The literal is split because \x9B2 would be read as one longer hex escape.
    as_text.set_title_text([](std::string_view sjis) {
        return std::string(sjis) + "\xC2\x9B"
                                   "2J";
    });
    as_text.record(link, TraceDirection::received, reply);
    ASSERT_EQ(as_text.lines().size(), 1u);
    EXPECT_TRUE(as_text.lines()[0].ends_with("\t「\\n\\n\\r\\x1B\\xC2\\x9B2J」")) << as_text.lines()[0];
    const std::string text = as_text.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(LinkTrace, TimestampHasMilliseconds)
{
    const std::string stamp = trace_timestamp(1'700'000'000'123);
    ASSERT_EQ(stamp.size(), 23u) << stamp;
    EXPECT_EQ(stamp.substr(19), ".123");
}

TEST(LinkTrace, KeepsTheLastLinesUpToItsBound)
{
    LinkTrace trace(3);
    LinkState link;
    std::vector<std::string> seen;
    trace.set_on_line([&](const std::string& line) { seen.push_back(line); });
    for (const char* command : {"A\r\n", "B\r\n", "C\r\n", "D\r\n"})
        trace.record(link, TraceDirection::sent, command);
    ASSERT_EQ(trace.lines().size(), 3u);
    EXPECT_TRUE(trace.lines().front().ends_with("\tB\\r\\n"));
    // The callback hears A too, though its line has since been dropped.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(trace.text().size(),
              trace.lines()[0].size() + trace.lines()[1].size() + trace.lines()[2].size() + 3);
    trace.clear();
    EXPECT_TRUE(trace.lines().empty());
}

// Sends and replies are recorded where the core sends and dispatches, named by their link.
TEST(LinkTrace, RecordsFramesAndRepliesOfEveryLink)
{
    test::SessionFixture f;
    LinkTrace trace;
    trace.set_serial_name("serial /dev/ttyS0");
    trace.set_tcp_peer("10.0.0.5:9004");
    trace.set_title_text([](std::string_view sjis) { return "<" + std::string(sjis) + ">"; });
    f.session.trace = &trace;

    // With this set, frames carry the target address as two leading characters: 05 for 5, FF for
    // broadcast.
    f.link.rs_control = 1;
    f.link.target_address = 5;
    f.image.page_title[3] = "\x83\x65";
    send_command(f.session, *encode_title_command(f.image, 3));
    dispatch_serial_reply(f.session, "05GO\r\n");
    f.link.target_address = kBroadcastAddress;
    send_command(f.session, "RVN\r\n");

    f.link.interface_kind = 1;
    f.link.tcp_connected = 1;
    f.io.tcp_replies.push_back("VN1.00\r\n");
    send_command(f.session, "RVN\r\n");
    f.link.client_server = 1;
    f.link.select_number = 7;
    // With client_server set, the selected slot supplies the peer's name, in place of the one
    // given to set_tcp_peer.
    f.link.clients[7] = {true, "192.168.1.7", 50123};
    f.io.tcp_replies.push_back("GO\r\n");
    send_command(f.session, "AMI\r\n");

    std::vector<std::string> lines;
    for (const std::string& line : trace.lines())
        lines.push_back(without_time(line));
    // 117 characters are the command without its line end, which the trace shows escaped.
    const std::string title_codes = encode_title_command(f.image, 3)->substr(0, 117);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         ">\tserial /dev/ttyS0 RS-485 05\t05" + title_codes + "\\r\\n\t「<\\x83e>」",
                         "<\tserial /dev/ttyS0 RS-485 05\t05GO\\r\\n",
                         ">\tserial /dev/ttyS0 RS-485 FF\tFFRVN\\r\\n",
                         ">\ttcp 10.0.0.5:9004\tRVN\\r\\n",
                         "<\ttcp 10.0.0.5:9004\tVN1.00\\r\\n",
                         ">\ttcp slot 7 192.168.1.7:50123\tAMI\\r\\n",
                         "<\ttcp slot 7 192.168.1.7:50123\tGO\\r\\n",
                     }));
}

}  // namespace
}  // namespace tqz
