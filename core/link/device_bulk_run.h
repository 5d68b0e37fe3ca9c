// One bulk run (send-all, read-all, ...) on a device that has a link of its own, served
// beside others on the one thread: its session over the image the run sends or reads into,
// its plan, and its pace. Each step goes once no reply is owed and, in a paced run, its
// period after the step before it; the reply's bytes come in through the core's TCP reply
// route (take_tcp_reply) and its deadline through tcp_reply_overdue. Nothing here waits: the
// caller asks due() at the time wake_at() names and performs the tick itself, so that what
// it does with the tick's result (the run's next phase, its end) never runs inside the run.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "core/link/bulk_run.h"
#include "core/link/session.h"

namespace tqz {

// The link state of one device's runs: the settings of `base` (interface, role, client table,
// reply wait), slot `slot` the selected, connected device whose replies come later through
// take_tcp_reply, and none of the run-time flags.
LinkState device_run_link(const LinkState& base, int slot);

class DeviceBulkRun final {
public:
    using Clock = std::chrono::steady_clock;

    struct Pace {
        bool by_replies = true;  // a tick performs its step only when no reply is owed
        int period_ms = 0;       // at least this long from one step to the next
    };

    // `session`: the run's image, the device's link state and transport, and where the link's
    // outcomes and boxes go.
    DeviceBulkRun(const Session& session, BulkRunPlan plan, Pace pace);

    // start_bulk_run with the link checked; the first step is due at once.
    BulkStart start(bool confirm, Clock::time_point now);
    // A step (or the tick that ends the run) is due: no reply owed, and the period over or an
    // error to stop at.
    bool due(Clock::time_point now) const;
    // The tick: its step performed (or the run ended); the next one a period later.
    BulkTickResult tick(Clock::time_point now);
    // The reply deadline has passed: the owed reply failed ("Answer が､きません"); true then.
    bool overdue(Clock::time_point now);
    // Bytes the device sent, one receive at a time as the socket's buffer holds them.
    void received(std::string_view bytes);
    // `count` bytes the transport put into the link's socket buffer itself; 0: the device
    // closed the connection (the owed reply will not come).
    void received_in_buffer(long count);
    // The reply deadline, or the next step; nullopt once the run is over.
    std::optional<Clock::time_point> wake_at() const;

    Session& session() { return session_; }
    LinkState& link() { return session_.link; }

private:
    Session session_;
    BulkRunPlan plan_;
    const Pace pace_;
    Clock::time_point next_step_{};
};

}  // namespace tqz
