// Sending a command line over the configured link and the reply time-out of the serial link.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/link/session.h"

namespace tqz {

// The bytes that go on the serial line: the command unchanged on RS-232C; on RS-485 the
// two-digit slave address in front, or "FF" for broadcast.
std::string frame_command(const LinkState& link, std::string_view command);

// The other end's view of a frame: on RS-485 the two leading characters are the slave
// address ("00".."31") or "FF" for broadcast.
struct Frame {
    int address = -1;  // -1 on RS-232C or when the prefix is not an address
    bool broadcast = false;
    std::string_view command;
};
Frame unframe_command(std::string_view frame, bool rs485);

// Whether the device answers a command sent now: not over serial RS-485 to the broadcast
// address ("FF"), which every unit takes and none answers. A read is pointless without it.
bool read_gets_answer(const LinkState& link);

// The one way to send a command (with its CR LF): serial_send or tcp_send by interface. The
// command is owed the reply owed_reply_of names.
void send_command(Session& session, std::string_view command);
// The same for a line typed by the operator: whatever line comes answers it.
void send_raw_line(Session& session, std::string_view command);

// Frames and writes; owes a reply unless the frame is a broadcast.
void serial_send(Session& session, std::string_view command, std::optional<OwedReply> owed = {});

// Sends on the TCP link and waits for the reply (await_tcp_reply); with tcp_reply_later set
// it returns after the write, and the reply comes through take_tcp_reply.
void tcp_send(Session& session, std::string_view command, std::optional<OwedReply> owed = {});

// Receives until the reply line of the last TCP command has ended in LF and been dispatched
// (dispatch_socket_reply), or until the deadline the send set (3 s after it): a reply that
// has not ended by then gives "Answer が､きません" and is dropped.
void await_tcp_reply(Session& session);

// One receive of the TCP reply: `received` bytes in socket_rx (0: the device closed the
// connection, -1: nothing came before the deadline). The bytes are assembled and every line
// that ended is dispatched (dispatch_socket_reply); a receive of none fails the owed reply
// with "Answer が､きません". await_tcp_reply takes each of its receives through here, and so
// does a transport that receives on its own (tcp_reply_later).
void take_tcp_reply(Session& session, long received);
// tcp_reply_later: when a reply is owed and its deadline has passed by `now`, fails it as
// take_tcp_reply(session, -1) does; true then.
bool tcp_reply_overdue(Session& session, std::chrono::steady_clock::time_point now);

// A read (a run or a single request) gets no answer on RS-485 to the broadcast address. True,
// after a warning box, when a read must not start for that reason (read_gets_answer false).
bool refuse_broadcast_read(Session& session);
inline constexpr std::string_view kBroadcastReadRefused =
    "Bloadcast ではリードできません。スレーブアドレスを選んでください。";

// The main window's 100 ms tick: "No Connect" on the 27th tick without a reply, "Success"
// for an acknowledgement that waits to be announced. A command that got no answer (this
// time-out, or a TCP send or receive that failed) also frees a glyph read it carried.
void check_reply_timeout(Session& session);

inline constexpr int kReplyTimeoutTicks = 25;

}  // namespace tqz
