// Link configuration from the preferences and the run-time flags that are never saved.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "core/glyphs/glyph_model.h"
#include "core/link/owed_reply.h"
#include "core/model/config_image.h"

namespace tqz {

inline constexpr int kBroadcastAddress = 32;
inline constexpr int kClientSlots = 97;  // slot 0 reserved, devices in 1..96
inline constexpr int kMaxServerDevices = 96;
inline constexpr int kMaxHosts = 256;
inline constexpr std::size_t kSocketRxBytes = 1024;
inline constexpr std::size_t kMaxReplyLine = 599;  // assembly limit of a reply line
// The wait for one TCP reply, counted from its send however many pieces arrive.
inline constexpr int kTcpReplyWaitMs = 3000;

// What the owner of a socket slot knows about it; the socket itself lives with the transport.
struct ClientSlot {
    bool in_use = false;
    std::string address;     // dotted decimal, " " once the slot was freed
    std::uint16_t port = 0;  // the device's own port: tells devices behind one address apart
};

using ClientTable = std::array<ClientSlot, kClientSlots>;

// "ADDRESS:PORT" of a slot, or the address alone when the port is not known.
std::string client_peer_text(const ClientSlot& slot);

// The glyph read that waits for its reply while glyph_transfer_busy is set.
struct GlyphRequest {
    GlyphSize size = GlyphSize::large;
    std::int32_t index = -1;  // the registration the glyph lands in
    std::uint16_t code = 0;   // the character code asked for
};

struct LinkState {
    // From the preferences file.
    std::int32_t interface_kind = 0;  // 0 serial, 1 TCP/IP
    std::int32_t rs_control = 0;      // 0 RS-232C, 1 RS-485
    std::int32_t com_port = 0;        // 0..5 = COM1..COM6
    std::int32_t client_server = 0;   // 0 client, 1 server
    std::int32_t select_number = 0;   // host index (client) or slot (server); -1 none
    std::int32_t list_count = 0;
    std::array<Ipv4, kMaxHosts> host_list{};
    // The server role: the address it listens on (empty: every interface) and the devices
    // that may connect (addresses and networks, empty: all); see link/peer_allow_list.h.
    std::string listen_address;
    std::string allow_devices;

    // Run-time state.
    // The device file of the serial port opened last, for the texts that name the port.
    std::string serial_device;
    std::int32_t target_address = 0;  // 0..31, 32 = broadcast
    std::int32_t tcp_connected = 0;
    std::int32_t expect_reply = 0;
    std::int32_t reply_timeout_ticks = 0;
    std::int32_t ack_received = 0;
    std::string acknowledged_command;  // what ack_received acknowledges, for its report
    std::int32_t reply_error = 0;
    // Set together with reply_error, but not cleared by the next reply: a bulk run sees an
    // error that came between two of its ticks even when a later "GO" cleared reply_error.
    // Cleared when a bulk run starts and when it stops.
    std::int32_t bulk_error = 0;
    std::int32_t bulk_busy = 0;
    std::int32_t glyph_bulk = 0;
    std::int32_t glyph_transfer_busy = 0;
    std::int32_t glyph_bulk_mode = 0;  // 0 register all, 1 read all
    // A fast glyph run ("高速"): its next command goes only once no reply is owed.
    std::int32_t glyph_run_paced_by_replies = 0;
    // A glyph reply is taken only when its size and code are those of this request, and it
    // lands in the registration asked for, whatever the editor or the run shows meanwhile.
    GlyphRequest glyph_request{};
    // The registration a glyph run sent last (register) or asked for last (read), -1 before
    // its first; and whether the read run has asked for that registration a second time.
    std::int32_t glyph_run_index = -1;
    std::int32_t glyph_run_retried = 0;
    std::int32_t corner_clicks = 0;
    std::int32_t redraw_pending = 0;

    // TCP reply wait: its length (the command-line tool's --timeout) and, from the last
    // send, when it ends. Every receive of that reply waits until the same deadline.
    std::int32_t tcp_reply_wait_ms = kTcpReplyWaitMs;
    std::chrono::steady_clock::time_point tcp_reply_deadline{};
    // 1: a TCP send does not wait for its reply; the transport hands the reply's bytes to
    // take_tcp_reply as they arrive and asks tcp_reply_overdue when the deadline has passed
    // (many devices served at once on one thread). 0: the send waits (await_tcp_reply).
    std::int32_t tcp_reply_later = 0;

    // TCP reply assembly.
    std::array<char, kSocketRxBytes> socket_rx{};
    long socket_rx_len = 0;
    std::string socket_line;
    std::int32_t socket_line_pending = 0;
    // The commands sent that wait for their reply line, oldest first: on the serial link
    // several while a paced run goes on, on TCP/IP the one whose reply the send waits for.
    // A line answers the oldest; a line that answers none of them is refused.
    std::deque<OwedReply> owed;
    // Reads that brought nothing since the count was last cleared (no answer, an error or a
    // refused reply): a comparison with the device names them instead of saying "same".
    std::int32_t failed_reads = 0;
    // What the last failure of the link was ("No Connect", "Answer が､きません", "Socket
    // Command", ...), for a result that names its cause; cleared with failed_reads.
    std::string last_failure;
    // A fast run (paced by replies): "No Connect" stops it, as an error reply does.
    std::int32_t bulk_stops_at_no_answer = 0;
    // The last TCP reply wait ended with a reply begun but not ended (a device that drips).
    std::int32_t reply_cut_short = 0;
    // The last reply line matched against the dispatch table (without the RS-485 address),
    // for reports that name the reply a run stopped at.
    std::string last_reply;

    ClientTable clients{};
};

// The link flags by name. An interface_kind other than 1 is the serial link.
inline bool is_tcp(const LinkState& link)
{
    return link.interface_kind == 1;
}
inline bool is_serial(const LinkState& link)
{
    return !is_tcp(link);
}
inline bool is_rs485(const LinkState& link)
{
    return link.rs_control == 1;
}
inline bool is_server(const LinkState& link)
{
    return link.client_server == 1;
}
// RS-485 over the serial link: frames carry the slave address, the slave-address combos work.
inline bool uses_slave_address(const LinkState& link)
{
    return is_serial(link) && is_rs485(link);
}
// The selected slave address is the broadcast (framed "FF", no answer expected).
inline bool targets_broadcast(const LinkState& link)
{
    return link.target_address >= kBroadcastAddress || link.target_address < 0;
}

// A command sent still waits for its reply line.
inline bool reply_owed(const LinkState& link)
{
    return link.expect_reply == 1 || !link.owed.empty();
}

// An error reply, a failed send or a refused step: reply_error and bulk_error.
void raise_reply_error(LinkState& link);

// The oldest owed command got no usable reply (`cause`: the message that says so): it is
// owed nothing more, and a read counts as failed.
void fail_owed_reply(LinkState& link, std::string_view cause);
// Every owed command got no reply (a time-out): each fails as above.
void fail_all_owed_replies(LinkState& link, std::string_view cause);

// Clears the client table (slot 0 stays reserved) and tcp_connected.
void reset_link_state(LinkState& link);

// 1 when a command can be carried: serial, or TCP/IP marked connected.
int link_ready(const LinkState& link);

// Index of the first free device slot 1..96, 0 when all are taken.
int first_free_client_slot(const LinkState& link);

}  // namespace tqz
