/*
 * Sends commands over the serial link or TCP/IP and keeps account of the replies they are owed.
 * Each send enters an OwedReply in the link before writing, except for an RS-485 broadcast. A
 * serial send returns at once, and check_reply_timeout counts the ticks until it gives up. A TCP
 * send normally waits in await_tcp_reply until nothing is owed or the deadline has passed; with
 * tcp_reply_later set it returns, and tcp_reply_overdue watches the deadline instead. When a wait
 * fails, the owed replies are failed and the glyph transfer is freed before the failure is
 * reported.
 */
#include "core/link/command_link.h"

#include <chrono>
#include <utility>

#include "core/link/reply_dispatch.h"
#include "core/model/field_encoding.h"

namespace tqz {

// For address 5, "RAM" becomes "05RAM" on RS-485; a broadcast gives "FFRAM". Other links get the
// command unchanged.
std::string frame_command(const LinkState& link, std::string_view command)
{
    if (!is_rs485(link))
        return std::string(command);
    if (targets_broadcast(link))
        return "FF" + std::string(command);
    return two_digits(link.target_address) + std::string(command);
}

// Takes off what frame_command puts on: "05RAM" gives address 5 and "RAM". With a prefix that is
// neither "FF" nor a number up to 31, such as "40", the two characters are still removed but the
// address keeps its default. A frame shorter than two characters comes back whole.
Frame unframe_command(std::string_view frame, bool rs485)
{
    Frame result;
    result.command = frame;
    if (!rs485 || frame.size() < 2)
        return result;
    result.command = frame.substr(2);
    if (frame.substr(0, 2) == "FF") {
        result.broadcast = true;
    } else if (const auto address = parse_decimal_field(frame, 0, 2); address && *address <= 31) {
        result.address = *address;
    }
    return result;
}

bool read_gets_answer(const LinkState& link)
{
    return !(uses_slave_address(link) && targets_broadcast(link));
}

namespace {

// A command that got no answer: a glyph read it carried will not be answered either, so the
// transfer is free again (a reply that still comes finds no request and lands nowhere).
void end_unanswered_command(LinkState& link)
{
    link.glyph_transfer_busy = 0;
}

}  // namespace

// True means that the read was refused and the failure reported, so the caller must not send it.
bool refuse_broadcast_read(Session& session)
{
    if (read_gets_answer(session.link))
        return false;
    report_failure(session, {LinkFailureKind::broadcast_read_refused,
                             LinkFailureSeverity::warning,
                             {},
                             {},
                             std::string(kBroadcastReadRefused)});
    return true;
}

void send_command(Session& session, std::string_view command)
{
    if (is_serial(session.link))
        serial_send(session, command);
    else
        tcp_send(session, command);
}

void send_raw_line(Session& session, std::string_view command)
{
    // Keeps the command text for failure messages and changes only the kind. Handing it over stops
    // the send function from working out its own entry.
    OwedReply owed = owed_reply_of(command);
    owed.kind = OwedKind::any_line;
    if (is_serial(session.link))
        serial_send(session, command, owed);
    else
        tcp_send(session, command, owed);
}

// Appends to the owed list, since earlier commands may still wait for their replies; tcp_send
// clears it instead.
void serial_send(Session& session, std::string_view command, std::optional<OwedReply> owed)
{
    LinkState& link = session.link;
    if (!(is_rs485(link) && targets_broadcast(link))) {  // a broadcast gets no answer
        link.owed.push_back(owed ? std::move(*owed) : owed_reply_of(command));
        // check_reply_timeout reports this step with "No Connect"; outside a run it is 0.
        link.owed.back().step = link.bulk_busy;
    }
    // Taken from the list and not from this command: after a broadcast an earlier command may
    // still be owed its reply.
    link.expect_reply = link.owed.empty() ? 0 : 1;
    const std::string frame = frame_command(link, command);
    if (session.trace)
        session.trace->record(link, TraceDirection::sent, frame);
    session.io.serial_write(frame);
}

// The command goes out as it stands, without the address that frame_command adds.
void tcp_send(Session& session, std::string_view command, std::optional<OwedReply> owed)
{
    LinkState& link = session.link;
    // One command is owed a reply at a time; what is left of an earlier line answers nothing.
    link.owed.clear();
    link.owed.push_back(owed ? std::move(*owed) : owed_reply_of(command));
    link.socket_line.clear();
    link.socket_line_pending = 0;
    if (!link_ready(link)) {
        end_unanswered_command(link);
        fail_all_owed_replies(link, "Socket が接続されていません");
        report_failure(session, {LinkFailureKind::not_connected,
                                 LinkFailureSeverity::warning,
                                 owed_reply_of(command).command,
                                 {},
                                 "Socket が接続されていません"});
        return;
    }
    if (session.trace)
        session.trace->record(link, TraceDirection::sent, command);
    // Set once, before the write, so the time spent writing counts as well. The receives that
    // follow share this deadline, and a reply that arrives in pieces does not extend it.
    link.tcp_reply_deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(link.tcp_reply_wait_ms);
    if (!session.io.tcp_write(link, command)) {
        raise_reply_error(link);
        end_unanswered_command(link);
        fail_all_owed_replies(link, "Socket 送信");
        report_failure(session, {LinkFailureKind::send_failed,
                                 LinkFailureSeverity::warning,
                                 owed_reply_of(command).command,
                                 {},
                                 "Socket 送信"});
        return;
    }
    if (link.tcp_reply_later == 0)
        await_tcp_reply(session);
}

// Receives again as long as a reply is owed, so a line split over several receives can be
// completed. A result of 0 or less ends the loop, after take_tcp_reply has dealt with the failure.
void await_tcp_reply(Session& session)
{
    LinkState& link = session.link;
    while (!link.owed.empty()) {
        link.socket_rx.fill(0);
        const long received = session.io.tcp_receive(link, link.socket_rx.data(), link.socket_rx.size(),
                                                     link.tcp_reply_deadline);
        take_tcp_reply(session, received);
        if (received <= 0)
            return;
    }
}

// Expects the bytes in socket_rx already. A positive value is their count, 0 means that the
// connection was closed, and a negative value that no answer came.
void take_tcp_reply(Session& session, long received)
{
    LinkState& link = session.link;
    link.socket_rx_len = received;
    link.reply_cut_short = 0;
    if (received <= 0) {
        // The deadline passed (or the device closed the connection) before the line ended:
        // a piece of it that came is dropped with the command.
        link.reply_cut_short = link.socket_line.empty() ? 0 : 1;
        link.socket_line.clear();
        link.socket_line_pending = 0;
        raise_reply_error(link);
        end_unanswered_command(link);
        // Copied before the owed replies are failed, because the report still has to name the
        // command.
        std::string command = link.owed.empty() ? std::string() : link.owed.front().command;
        fail_all_owed_replies(link, "Answer が､きません");
        LinkFailure failure{LinkFailureKind::answer_timeout,
                            LinkFailureSeverity::warning,
                            std::move(command),
                            {},
                            "Answer が､きません"};
        failure.connection_closed = received == 0;
        report_failure(session, std::move(failure));
        return;
    }
    if (session.trace)
        session.trace->record(link, TraceDirection::received,
                              std::string_view(link.socket_rx.data(), static_cast<std::size_t>(received)));
    dispatch_socket_reply(session);
}

// Does nothing until the deadline is reached. The -1 then sends it down the same path as a failed
// receive, so both ways of waiting clean up and report alike.
bool tcp_reply_overdue(Session& session, std::chrono::steady_clock::time_point now)
{
    const LinkState& link = session.link;
    if (link.owed.empty() || now < link.tcp_reply_deadline)
        return false;
    take_tcp_reply(session, -1);
    return true;
}

// Meant to be called once per timer tick. The count is compared before it is raised: starting from
// 0 with a limit of 10, the twelfth call would be the one that gives up.
void check_reply_timeout(Session& session)
{
    LinkState& link = session.link;
    if (link.expect_reply == 1) {
        const int ticks = link.reply_timeout_ticks;
        ++link.reply_timeout_ticks;
        if (ticks > kReplyTimeoutTicks) {
            link.expect_reply = 0;
            link.reply_timeout_ticks = 0;
            end_unanswered_command(link);
            std::string command = link.owed.empty() ? std::string() : link.owed.front().command;
            const int step = link.owed.empty() ? 0 : link.owed.front().step;
            fail_all_owed_replies(link, "No Connect");
            // A fast run waits for each reply: a device that does not answer ends it.
            if ((link.bulk_busy != 0 || link.glyph_bulk != 0) && link.bulk_stops_at_no_answer != 0)
                raise_reply_error(link);
            report_failure(session, {LinkFailureKind::no_connect,
                                     LinkFailureSeverity::error,
                                     std::move(command),
                                     {},
                                     "No Connect",
                                     step});
        }
    }
    if (link.ack_received == 1) {
        // Flag and command are cleared before or while the report is built, so a further call made
        // during the report does not announce the same success twice.
        link.ack_received = 0;
        report_acknowledged(session, {std::exchange(link.acknowledged_command, {}), "Success"});
    }
}

}  // namespace tqz
