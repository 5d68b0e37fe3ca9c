/*
 * Checks the complete text of the box shown for a failed command, row by row. A row pairs a
 * function that builds the link state with a failure record; failure_detail turns both, along with
 * the configuration image, into the explanation, and failure_box_text joins that to the failure's
 * own text. The detail has to be stored in the record before the box text is asked for. The small
 * builders above the table keep each row down to what sets it apart.
 */
#include "core/link/failure_detail.h"

#include <functional>

#include <gtest/gtest.h>

namespace tqz {
namespace {

// The link as a box finds it when a failure is reported.
LinkState serial_rs232c()
{
    LinkState link;
    // The port number counts from 0, so 0 appears in the box as COM1 and the 1 of the RS-485
    // builder as COM2.
    link.com_port = 0;
    link.serial_device = "/dev/ttyUSB0";
    return link;
}

// With rs_control at 1 the box names the slave address after the port, in two digits: 5 becomes
// "05". The broadcast address is shown as "FF" instead.
LinkState serial_rs485(int address)
{
    LinkState link;
    link.com_port = 1;
    link.serial_device = "/dev/ttyS1";
    link.rs_control = 1;
    link.target_address = address;
    return link;
}

// A client link that counts as connected. The first host is filled in whatever the count, so a
// call with hosts = 0 shows that list_count decides whether a destination is chosen, not the
// contents of the list.
LinkState tcp_client(int hosts)
{
    LinkState link;
    link.interface_kind = 1;
    link.tcp_connected = 1;
    link.list_count = hosts;
    link.host_list[0] = {127, 0, 0, 1};
    link.select_number = 0;
    return link;
}

// A listening server with slot 3 selected. Without a device the slot stays as the reset left it,
// and the box then says that nothing is connected there instead of giving an address and port.
LinkState tcp_server(bool device_there)
{
    LinkState link;
    // The reset comes first so that it cannot undo the fields set below it.
    reset_link_state(link);
    link.interface_kind = 1;
    link.client_server = 1;
    link.tcp_connected = 1;
    link.select_number = 3;
    if (device_there)
        link.clients[3] = {true, "192.168.1.20", 50123};
    return link;
}

struct DetailCase {
    const char* name;
    // A function rather than a ready state: the link is built inside the running test, and both
    // plain builders and lambdas that alter a builder's result fit.
    std::function<LinkState()> link;
    LinkFailure failure;
    const char* box;  // the whole box text
};

// GoogleTest finds this through the type's namespace and prints a row by its name instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& out, const DetailCase& c)
{
    return out << c.name;
}

// The parameters are ordered by how often rows need them; the initialiser below follows the field
// order of LinkFailure, where command and line come before the text. A step of 0 means that the
// command was not part of a run, and the box then has no step line.
LinkFailure failure(LinkFailureKind kind, std::string text, std::string command = {}, std::string line = {},
                    int step = 0)
{
    LinkFailure made{kind, LinkFailureSeverity::error, std::move(command), std::move(line), std::move(text)};
    made.step = step;
    return made;
}

// Marks a failure as caused by the device closing the connection. For an answer timeout this
// changes the explanation from "no answer within 3000 ms" to "the connection was lost", while the
// first line stays the same.
LinkFailure closed(LinkFailure made)
{
    made.connection_closed = true;
    return made;
}

// 5 + 112 = 117 characters, too long for a box: the row that uses it expects only the start of the
// command, followed by an ellipsis.
const std::string kTitleCommand = "CA001" + std::string(112, '2');

class FailureDetail : public ::testing::TestWithParam<DetailCase> {};

// The first line of the failure's text must stay on top unchanged. If the text has more lines, as
// in the malformed reply row, the explanation goes in between: "Reply Error", then the port and
// command, then the reason.
TEST_P(FailureDetail, KeepsTheFirstLineAndSaysWhereAndWhy)
{
    const DetailCase& c = GetParam();
    ConfigImage image;  // port_number "09004"
    // The parameter is const, so the detail is written into a copy.
    LinkFailure shown = c.failure;
    shown.detail = failure_detail(shown, c.link(), image);
    EXPECT_EQ(failure_box_text(shown), c.box);
}

// For error replies the first line keeps the sender's wording, such as "Socket Framing", while the
// explanation is chosen by the code in the reply line: "E0" gives "Framing Error" over TCP. A TCP
// client's place is its host and the image's port, "09004" without the leading zero; a serial port
// without a known device name is given as COM1 alone.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailureDetail,
    ::testing::Values(
        DetailCase{"SilentRs232c", serial_rs232c, failure(LinkFailureKind::no_connect, "No Connect", "TSDSN"),
                   "No Connect\nCOM1 (/dev/ttyUSB0) から応答がありません"},
        DetailCase{"SilentSlaveInARun", [] { return serial_rs485(5); },
                   failure(LinkFailureKind::no_connect, "No Connect", "RCA001", {}, 3),
                   "No Connect\nCOM2 (/dev/ttyS1) アドレス 05 から応答がありません\nステップ 3: RCA001"},
        DetailCase{"PortWithoutKnownDevice", [] { return LinkState{}; },
                   failure(LinkFailureKind::no_connect, "No Connect", "TSDSN"),
                   "No Connect\nCOM1 から応答がありません"},
        DetailCase{"LongCommandOfARunByItsStart", [] { return serial_rs485(31); },
                   failure(LinkFailureKind::no_connect, "No Connect", kTitleCommand, {}, 12),
                   "No Connect\nCOM2 (/dev/ttyS1) アドレス 31 から応答がありません\n"
                   "ステップ 12: CA0012222222222222222222…"},
        DetailCase{"SerialE3", [] { return serial_rs485(5); },
                   failure(LinkFailureKind::error_reply, "Command Error", "ADT010", "E3\r\n"),
                   "Command Error\nCOM2 (/dev/ttyS1) アドレス 05 が E3 (Command Error) を返しました: ADT010"},
        DetailCase{"TcpE0", [] { return tcp_client(1); },
                   failure(LinkFailureKind::error_reply, "Socket Framing", "TSDSN", "E0\r\n"),
                   "Socket Framing\n127.0.0.1:9004 が E0 (Framing Error) を返しました: TSDSN"},
        DetailCase{"TcpE1", [] { return tcp_client(1); },
                   failure(LinkFailureKind::error_reply, "Socket Parity", "TSDSN", "E1\r\n"),
                   "Socket Parity\n127.0.0.1:9004 が E1 (Parity Error) を返しました: TSDSN"},
        DetailCase{"SerialE2", serial_rs232c,
                   failure(LinkFailureKind::error_reply, "Over Run Error", "TSDSN", "E2\r\n"),
                   "Over Run Error\nCOM1 (/dev/ttyUSB0) が E2 (Over Run Error) を返しました: TSDSN"},
        DetailCase{
            "Negative", [] { return tcp_client(1); },
            failure(LinkFailureKind::negative, "Socket mode difference", "PAS", "GN\r\n"),
            "Socket mode difference\n127.0.0.1:9004 が GN (今のモードでは受け付けません) を返しました: PAS"},
        DetailCase{
            "Menu", serial_rs232c, failure(LinkFailureKind::menu, "Menu Display", "TSDSN", "MENU\r\n"),
            "Menu Display\nCOM1 (/dev/ttyUSB0) はメニューを表示しています。機器のメニューを閉じてください"},
        DetailCase{
            "MalformedReplyKeepsItsReason", serial_rs232c,
            failure(LinkFailureKind::reply_error, "Reply Error\nreply does not fit its layout: ADT", "ADT",
                    "ADTx\r\n"),
            "Reply Error\nCOM1 (/dev/ttyUSB0) の応答を読めません: ADT\nreply does not fit its layout: ADT"},
        DetailCase{"SendOnADroppedConnection", [] { return tcp_client(1); },
                   failure(LinkFailureKind::send_failed, "Socket 送信", "TSDSN"),
                   "Socket 送信\n127.0.0.1:9004 との接続が切れました"},
        DetailCase{"DeviceClosedInsteadOfAnswering", [] { return tcp_client(1); },
                   closed(failure(LinkFailureKind::answer_timeout, "Answer が､きません", "TSDSN")),
                   "Answer が､きません\n127.0.0.1:9004 との接続が切れました"},
        DetailCase{"TcpSilence", [] { return tcp_client(1); },
                   failure(LinkFailureKind::answer_timeout, "Answer が､きません", "TSDSN"),
                   "Answer が､きません\n127.0.0.1:9004 から 3000 ms 以内に応答がありません"},
        DetailCase{"TcpReplyCutShort",
                   [] {
                       LinkState link = tcp_client(1);
                       // Part of a reply had come before the wait ended, so the box says that the
                       // answer broke off instead of naming the waiting time.
                       link.reply_cut_short = 1;
                       return link;
                   },
                   failure(LinkFailureKind::answer_timeout, "Answer が､きません", "TSDSN"),
                   "Answer が､きません\n127.0.0.1:9004 からの応答が途中で途切れました"},
        DetailCase{"ClientNotConnected",
                   [] {
                       LinkState link = tcp_client(1);
                       // A host is chosen but not connected, so the box can name it. With an empty
                       // host list, the next row, it asks the user to choose one first.
                       link.tcp_connected = 0;
                       return link;
                   },
                   failure(LinkFailureKind::not_connected, "Socket が接続されていません", "TSDSN"),
                   "Socket が接続されていません\n127.0.0.1:9004 に接続していません。TCP/IP "
                   "の設定で接続してください"},
        DetailCase{"ClientWithoutHosts", [] { return tcp_client(0); },
                   failure(LinkFailureKind::not_connected, "Socket が接続されていません"),
                   "Socket が接続されていません\n接続先が選ばれていません。TCP/IP "
                   "の設定で接続先を選んで接続してください"},
        DetailCase{
            "ServerNotListening",
            [] {
                LinkState link = tcp_server(false);
                // In the server role a 0 here reads as "not listening", and that takes precedence
                // over the empty slot, which gets its own message only while the server is
                // listening.
                link.tcp_connected = 0;
                return link;
            },
            failure(LinkFailureKind::not_connected, "Socket が接続されていません"),
            "Socket が接続されていません\nサーバーが待ち受けていません。TCP/IP の設定で接続してください"},
        DetailCase{"ServerSlotDropped", [] { return tcp_server(true); },
                   failure(LinkFailureKind::send_failed, "Socket 送信", "TSDSN"),
                   "Socket 送信\nスロット 3 (192.168.1.20:50123) との接続が切れました"},
        DetailCase{
            "ServerSlotEmpty", [] { return tcp_server(false); },
            failure(LinkFailureKind::send_failed, "Socket 送信", "TSDSN"),
            "Socket 送信\nスロット 3 に接続している機器はありません。TCP/IP の設定で送り先を選んでください"},
        DetailCase{
            "ServerSlotError", [] { return tcp_server(true); },
            failure(LinkFailureKind::error_reply, "Socket Command", "TSDSN", "E3\r\n"),
            "Socket Command\nスロット 3 (192.168.1.20:50123) が E3 (Command Error) を返しました: TSDSN"},
        DetailCase{"BroadcastRead", [] { return serial_rs485(kBroadcastAddress); },
                   failure(LinkFailureKind::broadcast_read_refused,
                           "Bloadcast ではリードできません。スレーブアドレスを選んでください。"),
                   "Bloadcast ではリードできません。スレーブアドレスを選んでください。\n"
                   "COM2 (/dev/ttyS1) 同報 (FF): 同報には機器が応答しません"}));

}  // namespace
}  // namespace tqz
