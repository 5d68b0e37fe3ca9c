/*
 * Feeds reply lines to the serial and the socket dispatcher and checks the result, the link state,
 * the decoded image and the message boxes. The table cases and several later tests first owe an
 * any-line reply, so that matching a line to its command plays no part in them. The other tests
 * fill link.owed through owed_reply_of or run send_command, because there the owed command decides
 * whether a line is decoded at all. State lasts between calls within one test: a piece left by one
 * socket call is completed by the next.
 */
#include "core/link/reply_dispatch.h"

#include <gtest/gtest.h>

#include "core/glyphs/glyph_transfer.h"
#include "core/link/command_link.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

using test::SessionFixture;

// Selects the dispatcher that feed calls. The same line can differ between the two in box text, in
// acknowledgement count and in how strictly it is matched.
enum class Via { serial, tcp };

struct DispatchCase {
    const char* name;
    Via via;
    std::string line;
    // Nonzero means a run. The cases show what a run silences: the count of GO and the box of
    // serial GN, but neither the count of serial VN nor the box of an error code.
    int bulk_busy;
    int glyph_bulk;
    ReplyKind kind;
    std::string box;  // text of the one box expected, empty for none
    int ack_received;
    // The test presets 1 before the dispatch, so an expected 0 proves the clearing, and 1 means
    // that this reply set it again. GN expects 0 even though it is a negative reply.
    int reply_error;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const DispatchCase& c)
{
    return out << c.name;
}

// Protected inheritance lets the test bodies use session, link, image and prompter by name and
// hand *this to feed as a SessionFixture.
class DispatchTable : public ::testing::TestWithParam<DispatchCase>, protected SessionFixture {};

// The table's own cases: a line typed by the operator is owed whatever line comes.
void owe_a_line(Session& session)
{
    // Appended, so a reply that is already owed stays in front and is not replaced.
    session.link.owed.push_back({"", OwedKind::any_line, {}});
}

DispatchResult answer_serial(Session& session, std::string_view line)
{
    owe_a_line(session);
    return dispatch_serial_reply(session, line);
}

DispatchResult answer_socket(Session& session)
{
    owe_a_line(session);
    return dispatch_socket_reply(session);
}

DispatchResult feed(SessionFixture& f, Via via, const std::string& line)
{
    if (via == Via::serial)
        return answer_serial(f.session, line);
    // Clears what an earlier, longer line left in the buffer, so that only the new bytes are
    // there.
    f.link.socket_rx.fill(0);
    // Nothing checks the bound here: a line passed to feed must fit into socket_rx.
    std::copy(line.begin(), line.end(), f.link.socket_rx.begin());
    f.link.socket_rx_len = static_cast<long>(line.size());
    return answer_socket(f.session);
}

TEST_P(DispatchTable, MatchesAndReports)
{
    const DispatchCase& c = GetParam();
    link.bulk_busy = c.bulk_busy;
    link.glyph_bulk = c.glyph_bulk;
    link.reply_error = 1;  // every dispatched reply starts by clearing it
    // Preset so that the check for 0 at the end shows that the dispatch clears it for each kind of
    // reply in the table, ignored lines included.
    link.glyph_transfer_busy = 1;
    const DispatchResult result = feed(*this, c.via, c.line);
    EXPECT_EQ(result.kind, c.kind);
    if (c.box.empty()) {
        // The streamed text is evaluated only when the expectation fails, and then a box exists,
        // so front() is valid.
        EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text;
    } else {
        // ASSERT rather than EXPECT: with no box, reading boxes[0] on the next line would be out
        // of range.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, c.box);
    }
    EXPECT_EQ(link.ack_received, c.ack_received);
    EXPECT_EQ(link.reply_error, c.reply_error);
    EXPECT_EQ(link.glyph_transfer_busy, 0);
}

// The pairs of cases pin down where the links differ. Serial E3 must be the whole line, so "E3x"
// is ignored, while the socket takes E3 as a prefix and reports "E3junk" as an error. VN counts as
// an acknowledgement on the serial link only.
INSTANTIATE_TEST_SUITE_P(
    SerialAndTcp, DispatchTable,
    ::testing::Values(
        DispatchCase{"serial GO acknowledges", Via::serial, "GO\r\n", 0, 0, ReplyKind::acknowledged, "", 1,
                     0},
        DispatchCase{"serial GO silent in a run", Via::serial, "GO\r\n", 5, 0, ReplyKind::acknowledged, "", 0,
                     0},
        DispatchCase{"serial GO silent in a glyph run", Via::serial, "GO\r\n", 0, 1, ReplyKind::acknowledged,
                     "", 0, 0},
        DispatchCase{"tcp GO silent in a run", Via::tcp, "GO\r\n", 3, 0, ReplyKind::acknowledged, "", 0, 0},
        DispatchCase{"MENU", Via::serial, "MENU\r\n", 0, 0, ReplyKind::menu, "Menu Display", 0, 1},
        DispatchCase{"tcp MENU", Via::tcp, "MENU\r\n", 0, 0, ReplyKind::menu, "Menu Display", 0, 1},
        DispatchCase{"MENU with more is no menu", Via::serial, "MENUX\r\n", 0, 0, ReplyKind::ignored, "", 0,
                     0},
        DispatchCase{"serial VN acknowledges even in a run", Via::serial, "VN1.32\r\n", 7, 0,
                     ReplyKind::firmware_version, "", 1, 0},
        DispatchCase{"tcp VN stores only", Via::tcp, "VN1.32\r\n", 0, 0, ReplyKind::firmware_version, "", 0,
                     0},
        DispatchCase{"serial GN", Via::serial, "GN\r\n", 0, 0, ReplyKind::negative, "Mode Error", 0, 0},
        DispatchCase{"serial GN in a run", Via::serial, "GN\r\n", 2, 0, ReplyKind::negative, "", 0, 0},
        DispatchCase{"tcp GN", Via::tcp, "GN\r\n", 0, 0, ReplyKind::negative, "Socket mode difference", 0, 0},
        DispatchCase{"serial E0", Via::serial, "E0\r\n", 0, 0, ReplyKind::error_code, "Framing Error", 0, 1},
        DispatchCase{"serial E1", Via::serial, "E1\r\n", 0, 0, ReplyKind::error_code, "Parity Error", 0, 1},
        DispatchCase{"serial E2 in a run", Via::serial, "E2\r\n", 9, 0, ReplyKind::error_code,
                     "Over Run Error", 0, 1},
        DispatchCase{"serial E3", Via::serial, "E3\r\n", 0, 0, ReplyKind::error_code, "Command Error", 0, 1},
        DispatchCase{"serial E3 with more is ignored", Via::serial, "E3x\r\n", 0, 0, ReplyKind::ignored, "",
                     0, 0},
        DispatchCase{"tcp E0", Via::tcp, "E0\r\n", 0, 0, ReplyKind::error_code, "Socket Framing", 0, 1},
        DispatchCase{"tcp E1", Via::tcp, "E1\r\n", 0, 0, ReplyKind::error_code, "Socket Parity", 0, 1},
        DispatchCase{"tcp E2", Via::tcp, "E2\r\n", 0, 0, ReplyKind::error_code, "Socket Over run", 0, 1},
        DispatchCase{"tcp E3 prefix", Via::tcp, "E3junk\r\n", 0, 0, ReplyKind::error_code, "Socket Command",
                     0, 1},
        DispatchCase{"unknown line", Via::serial, "XYZ\r\n", 0, 0, ReplyKind::ignored, "", 0, 0},
        DispatchCase{"setting", Via::serial, "ADON\r\n", 0, 0, ReplyKind::setting, "", 0, 0},
        DispatchCase{"short setting is refused", Via::serial, "IDOT1\r\n", 0, 0, ReplyKind::malformed,
                     "Reply Error\nreply does not fit its layout: IDOT", 0, 1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name: "tcp E3 prefix"
        // becomes "tcp_E3_prefix". Two case names that differ only in spaces or punctuation would
        // collide.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Each TEST_F gets a fresh fixture, so link, image and prompter never carry over from one test to
// another, only between the calls inside one.
class Dispatch : public ::testing::Test, protected SessionFixture {};

TEST_F(Dispatch, Rs485DropsTheAnsweringAddress)
{
    link.rs_control = 1;
    // Both are set as if a command were waiting, so the zeros below show that the reply ended the
    // wait.
    link.expect_reply = 1;
    link.reply_timeout_ticks = 12;
    EXPECT_EQ(answer_serial(session, "05GO\r\n").kind, ReplyKind::acknowledged);
    EXPECT_EQ(link.ack_received, 1);
    EXPECT_EQ(link.expect_reply, 0);
    EXPECT_EQ(link.reply_timeout_ticks, 0);
    // One character is shorter than the two-digit address, so cutting the address off must not
    // reach past the end of the line.
    EXPECT_EQ(answer_serial(session, "0").kind, ReplyKind::ignored);
}

TEST_F(Dispatch, TheLastReplyIsKeptWithoutTheAddress)
{
    link.rs_control = 1;
    answer_serial(session, "05E3\r\n");
    EXPECT_EQ(link.last_reply, "E3\r\n");
    // The next lines come over the socket without an address. rs_control is still 1, yet "GN" is
    // kept with both its letters, so the cut belongs to the serial side.
    link.interface_kind = 1;
    feed(*this, Via::tcp, "GN");  // not ended yet: not a reply
    EXPECT_EQ(link.last_reply, "E3\r\n");
    // Joined with the "GN" held from the call before, this ends the line, and only now does
    // last_reply change.
    feed(*this, Via::tcp, "\r\n");
    EXPECT_EQ(link.last_reply, "GN\r\n");
}

TEST_F(Dispatch, PrefixOrderDecidesOverlaps)
{
    // Several prefixes fit these lines: "IDPM2" also starts with "IDP", and "POSPAS" with the "P"
    // that takes "P005". The longer prefix has to win, or the value would land in the wrong field.
    EXPECT_EQ(answer_serial(session, "IDPM2\r\n").prefix, "IDPM");
    EXPECT_EQ(image.page_mode, 1);
    EXPECT_EQ(answer_serial(session, "POSPAS\r\n").prefix, "POSP");
    EXPECT_EQ(image.power_on_page, 128);
    EXPECT_EQ(answer_serial(session, "P005\r\n").prefix, "P");
    // The wire counts pages from 1 and the image from 0, so "005" is stored as 4.
    EXPECT_EQ(image.display_page, 4);
    // One digit for each of the 256 entries; checking index 255 shows that the last one is stored
    // too.
    EXPECT_EQ(answer_serial(session, "CC" + std::string(256, '3') + "\r\n").prefix, "CC");
    EXPECT_EQ(image.char_colour[255], 3);
}

// Builds a full title reply of 119 characters: "CA", three digits of page number, 28 codes of four
// digits and CR LF. The first code, 2341, is a full-width A and the rest are full-width spaces, so
// the decoded title is just the two bytes 82 60.
std::string title_reply(const std::string& line_number)
{
    std::string reply = "CA" + line_number;
    for (int i = 0; i < 28; ++i)
        reply += i == 0 ? "2341" : "2121";
    return reply + "\r\n";
}

// A reply is one line owed by one command: its pieces are taken in until its line end, all
// within the wait of its send; a line that comes with it answers nothing and is refused.
TEST_F(Dispatch, TcpReplyInPiecesIsTheAnswerOfItsOwnCommand)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    const std::string reply = title_reply("001");
    // The cut at 40 falls inside the ninth code: 5 characters of header, 8 codes of 4 and 3 digits
    // more. Decoding piece by piece would therefore fail. "GO" arrives together with the end of
    // the title.
    io.tcp_replies = {reply.substr(0, 40), reply.substr(40) + "GO\r\n"};

    send_command(session, "RCA001\r\n");
    EXPECT_EQ(link.socket_line_pending, 0);
    EXPECT_EQ(image.page_title[0], "\x82\x60");
    // The title has used up the only owed reply, so "GO" is refused, not kept for the next
    // command. The title stays stored although reply_error ends up as 1.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Reply Error\nreply that no command asked for"});
    EXPECT_EQ(link.reply_error, 1);
}

TEST_F(Dispatch, SeveralLinesInOneSerialReadAreSplit)
{
    link.expect_reply = 1;
    // Lines are matched in the order of the commands: GO answers ADON, then TSDSN answers RTSDS.
    // The returned result describes the last line only.
    link.owed = {owed_reply_of("ADON\r\n"), owed_reply_of("RTSDS\r\n")};
    const DispatchResult last = dispatch_serial_reply(session, "GO\r\nTSDSN\r\n");
    EXPECT_EQ(last.kind, ReplyKind::setting);
    EXPECT_EQ(last.command, "RTSDS");
    EXPECT_EQ(last.line, "TSDSN\r\n");
    EXPECT_EQ(image.date_size, 1);
    EXPECT_TRUE(link.owed.empty());
    EXPECT_EQ(link.expect_reply, 0);
}

// A line that answers another command than the one owed, or none, is never decoded.
TEST_F(Dispatch, ALineThatAnswersNoOwedCommandIsRefused)
{
    // TSDSN would store 1, so a 0 that remains shows that the refused line was not decoded.
    image.date_size = 0;
    EXPECT_EQ(dispatch_serial_reply(session, "TSDSN\r\n").kind, ReplyKind::unasked);
    EXPECT_EQ(image.date_size, 0);
    link.owed = {owed_reply_of("RCA002\r\n")};
    // The kind of reply is right but the page is not: page 002 is owed and 001 arrives. The page
    // number is part of the match.
    EXPECT_EQ(dispatch_serial_reply(session, title_reply("001")).kind, ReplyKind::unasked);
    EXPECT_EQ(image.page_title[0], "");
    EXPECT_EQ(dispatch_serial_reply(session, "GO\r\n").kind, ReplyKind::unasked);
    EXPECT_EQ(link.owed.size(), 1u);  // still waiting for its own reply
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Reply Error\nreply that no command asked for",
                                                          "Reply Error\nreply does not answer RCA002",
                                                          "Reply Error\nreply does not answer RCA002"}));
    EXPECT_EQ(link.reply_error, 1);
    // An error code answers any command; the read counts as failed.
    EXPECT_EQ(dispatch_serial_reply(session, "E3\r\n").kind, ReplyKind::error_code);
    EXPECT_TRUE(link.owed.empty());
    // Only the error code counts here; the three refused lines before it left the read open and
    // added nothing.
    EXPECT_EQ(link.failed_reads, 1);
}

TEST_F(Dispatch, ReadsOweTheReplyOfTheirSetting)
{
    struct Case {
        const char* command;
        OwedKind kind;
        const char* prefix;
    };
    // A leading R does not make a read by itself: RMBIT, and RCA001 with digits after its page
    // number, are owed a plain acknowledgement. A read carries its page or glyph code into the
    // prefix, as RCA005 gives CA005, while RTSD and RAD gain a final O.
    for (const Case& c :
         {Case{"RTSD\r\n", OwedKind::read, "TSDO"}, Case{"RAD\r\n", OwedKind::read, "ADO"},
          Case{"RCA005\r\n", OwedKind::read, "CA005"}, Case{"RSD31\r\n", OwedKind::read, "SD31"},
          Case{"RFBML2121\r\n", OwedKind::read, "FBML"}, Case{"RIDP\r\n", OwedKind::read, "IDP"},
          Case{"RVN\r\n", OwedKind::read, "VN"}, Case{"RMBIT\r\n", OwedKind::acknowledgement, ""},
          Case{"RCA001"
               "0000000000\r\n",
               OwedKind::acknowledgement, ""},
          Case{"ADON\r\n", OwedKind::acknowledgement, ""}}) {
        const OwedReply owed = owed_reply_of(c.command);
        EXPECT_EQ(owed.kind, c.kind) << c.command;
        EXPECT_EQ(owed.reply_prefix, c.prefix) << c.command;
    }
    // "IDPM" is no reply of "RIDP".
    link.owed = {owed_reply_of("RIDP\r\n")};
    // The line does begin with the owed "IDP", so a bare comparison of the first characters would
    // accept it and take a page mode for the answer.
    EXPECT_EQ(dispatch_serial_reply(session, "IDPM2\r\n").kind, ReplyKind::unasked);
}

TEST_F(Dispatch, TcpCloseDuringTheWaitIsNoAnswer)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    // Three characters come without a line end, so no complete line ever forms during the wait.
    io.tcp_replies = {std::string("TSD"), std::string()};
    send_command(session, "RTSDS\r\n");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Answer が､きません"});
    // The unfinished "TSD" is discarded along with its command; kept, it would be glued to the
    // front of the next reply.
    EXPECT_EQ(link.socket_line_pending, 0);
    EXPECT_TRUE(link.owed.empty());
    EXPECT_EQ(link.failed_reads, 1);
    EXPECT_EQ(link.last_failure, "Answer が､きません");
}

TEST_F(Dispatch, TcpReplyOverTheAssemblyLimitIsDroppedWhole)
{
    link.socket_rx.fill('A');
    // 500 bytes without a line end are still below the limit of 599, so they are held as
    // incomplete. The 200 that follow make 700, and the whole line goes, not just the excess.
    link.socket_rx_len = 500;
    EXPECT_EQ(answer_socket(session).kind, ReplyKind::incomplete);
    link.socket_rx.fill('B');
    link.socket_rx[199] = '\n';
    link.socket_rx_len = 200;
    EXPECT_EQ(answer_socket(session).kind, ReplyKind::too_long);
    EXPECT_EQ(link.socket_line_pending, 0);
    EXPECT_TRUE(link.socket_line.empty());
    EXPECT_EQ(link.reply_error, 1);
    // The next reply starts afresh.
    link.socket_rx.fill(0);
    std::string go = "GO\r\n";
    std::copy(go.begin(), go.end(), link.socket_rx.begin());
    link.socket_rx_len = 4;
    EXPECT_EQ(answer_socket(session).kind, ReplyKind::acknowledged);
}

TEST_F(Dispatch, FullReceiveBufferWithoutZeroIsReadWithinBounds)
{
    // No zero byte is left anywhere in the buffer, so the read has to stop at socket_rx_len; a
    // search for a terminator would run off the array.
    link.socket_rx.fill('Z');
    link.socket_rx[kSocketRxBytes - 1] = '\n';
    link.socket_rx_len = static_cast<long>(kSocketRxBytes);
    // A line of 1023 characters and LF is over the limit: dropped whole, as on the serial link.
    EXPECT_EQ(answer_socket(session).kind, ReplyKind::too_long);
    EXPECT_TRUE(link.socket_line.empty());
    EXPECT_EQ(link.socket_line_pending, 0);
}

TEST_F(Dispatch, TcpReplyOfExactlyTheLimitIsDecoded)
{
    // "ADON", 593 filler characters and CR LF: 599 before the zero byte.
    const std::string reply = "ADON" + std::string(593, ' ') + "\r\n";
    // Ties the literal 593 to the constant: if the limit changes, the test stops here and does not
    // quietly test another length.
    ASSERT_EQ(reply.size(), kMaxReplyLine);
    std::copy(reply.begin(), reply.end(), link.socket_rx.begin());
    link.socket_rx[reply.size()] = 0;
    link.socket_rx_len = static_cast<long>(reply.size());
    image.alarm_display = 0;
    EXPECT_EQ(answer_socket(session).kind, ReplyKind::setting);
    EXPECT_EQ(image.alarm_display, 1);
}

TEST_F(Dispatch, GlyphReplyLandsInTheStoreNamedByItsPrefix)
{
    image.glyph_index = 3;
    // The read comes first, with index 3 asking for the code A368 that the reply below repeats.
    ASSERT_EQ(read_glyph_by_number(session, GlyphSize::small), GlyphReadResult::sent);  // A368
    std::string reply = "FBMSA368" + std::string(144, 'F') + "\r\n";
    const DispatchResult result = answer_serial(session, reply);
    EXPECT_EQ(result.kind, ReplyKind::glyph);
    EXPECT_EQ(result.glyph_size, GlyphSize::small);
    EXPECT_EQ(image.glyphs_small[3][0], 'F');
    EXPECT_EQ(image.glyphs_small[3][143], 'F');
    // The reply holds 144 digits, indices 0 to 143; the next position keeps its '0', so nothing is
    // written past the end of the reply.
    EXPECT_EQ(image.glyphs_small[3][144], '0');
    EXPECT_EQ(image.glyph_work[143], 'F');
}

}  // namespace
}  // namespace tqz
