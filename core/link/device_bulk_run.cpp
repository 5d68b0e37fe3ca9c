/*
 * Drives one bulk run in steps that the caller times. start makes the first step due, due reads
 * the link state to see whether a tick may go, and tick performs it and sets the next time. Bytes
 * handed in act on that same link state, and a reply still owed there holds back the next step.
 */
#include "core/link/device_bulk_run.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/link/command_link.h"

namespace tqz {

LinkState device_run_link(const LinkState& base, int slot)
{
    LinkState link = base;
    link.select_number = slot;
    link.tcp_connected = 1;
    link.tcp_reply_later = 1;
    link.bulk_busy = 0;
    link.glyph_bulk = 0;
    link.expect_reply = 0;
    link.ack_received = 0;
    link.reply_error = 0;
    link.bulk_error = 0;
    link.owed.clear();
    link.socket_line.clear();
    link.socket_line_pending = 0;
    link.reply_timeout_ticks = 0;
    link.reply_cut_short = 0;
    link.failed_reads = 0;
    link.last_failure.clear();
    link.last_reply.clear();
    link.bulk_stops_at_no_answer = 0;
    link.glyph_transfer_busy = 0;
    link.glyph_run_paced_by_replies = 0;
    link.glyph_run_index = -1;
    link.glyph_run_retried = 0;
    return link;
}

DeviceBulkRun::DeviceBulkRun(const Session& session, BulkRunPlan plan, Pace pace)
    : session_(session), plan_(std::move(plan)), pace_(pace)
{
    plan_.paced_by_replies = pace_.by_replies;
}

BulkStart DeviceBulkRun::start(bool confirm, Clock::time_point now)
{
    next_step_ = now;
    return start_bulk_run(session_, confirm, true);
}

bool DeviceBulkRun::due(Clock::time_point now) const
{
    const LinkState& link = session_.link;
    if (link.bulk_busy == 0 || !link.owed.empty())
        return false;
    // An error skips the wait: with a 500 ms period and an error after 20 ms, the tick is due at
    // once.
    return now >= next_step_ || link.reply_error != 0 || link.bulk_error != 0;
}

BulkTickResult DeviceBulkRun::tick(Clock::time_point now)
{
    const BulkTickResult result = bulk_run_tick(session_, plan_);
    // Counted from this tick, so a late one causes no burst: due at 100, run at 130 with period
    // 50, the next is 180.
    next_step_ = now + std::chrono::milliseconds(pace_.period_ms);
    return result;
}

bool DeviceBulkRun::overdue(Clock::time_point now)
{
    return tcp_reply_overdue(session_, now);
}

void DeviceBulkRun::received(std::string_view bytes)
{
    LinkState& link = session_.link;
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), link.socket_rx.size());
        // Clears what a longer earlier piece left behind the new bytes.
        link.socket_rx.fill(0);
        std::memcpy(link.socket_rx.data(), bytes.data(), count);
        bytes.remove_prefix(count);
        take_tcp_reply(session_, static_cast<long>(count));
    }
}

void DeviceBulkRun::received_in_buffer(long count)
{
    take_tcp_reply(session_, count);
}

std::optional<DeviceBulkRun::Clock::time_point> DeviceBulkRun::wake_at() const
{
    // The owed reply comes first, since no step can go before it is settled.
    if (!session_.link.owed.empty())
        return session_.link.tcp_reply_deadline;
    if (session_.link.bulk_busy == 0)
        return std::nullopt;
    return next_step_;
}

}  // namespace tqz
