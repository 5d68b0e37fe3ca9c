// The paced runs that transfer many settings: one step per timer tick, no waiting for
// acknowledgements, stop at the tick after an error reply. `bulk_busy` is both the busy flag
// and the number of the step the next tick performs.
#pragma once

#include <functional>
#include <string>

#include "core/link/session.h"

namespace tqz {

enum class BulkStart { started, declined, link_not_ready, busy };

// The start button: optional confirmation, optional link check, ignored while a run is
// active (in that order). On `started` the caller disables Close and starts its timer; the
// run starts with reply_error and bulk_error cleared, so an error left from earlier work does
// not stop it.
BulkStart start_bulk_run(Session& session, bool confirm, bool check_link);

struct BulkRunPlan {
    int step_count = 0;
    int percent_divisor = 0;  // the step count unless the run says otherwise
    std::function<void(Session&, int step)> perform_step;
    std::string finish_text = "   ";  // the percentage box after the last step
    // The title run: a run stopped by its own step (a refused title, an error while it sent)
    // clears its progress as a finished run does.
    bool clear_progress_when_step_fails = false;
    // A fast run: a tick performs its step only when no reply is owed (LinkState::owed: the
    // reply came and was handled, or the reply time-out gave up on it). See bulk_period_ms.
    // Every run, fast or not, finishes only once no reply is owed: after its last step at
    // once when the reply came with the send (TCP/IP), else in a tick of its own, so that a
    // dialog never ends over a reply it waits for.
    bool paced_by_replies = false;
    // The run reads settings from the device: on the RS-485 broadcast address no device
    // answers, so the dialog refuses to start it (refuse_broadcast_read).
    bool reads_from_device = false;
};

// The period of the timer of a run: `period_ms` normally. A fast run waits for the replies:
// over TCP/IP every send waits in the kernel for its reply, so its timer ticks as soon as the
// event loop is free (0); over the serial link the reply comes later, and the timer ticks
// every kFastRunTickMs meanwhile instead of spinning. A broadcast gets no replies, so it
// keeps the period. The run's plan gets paced_by_replies = paces_by_replies(...).
inline constexpr int kFastRunTickMs = 1;
bool paces_by_replies(const LinkState& link, bool fast);
int bulk_period_ms(const LinkState& link, int period_ms, bool fast);

// How a tick leaves the run. `finished`: every step done, the dialog may close. `stopped`: an
// error ended the run, the dialog stays open with the error shown.
enum class BulkTickStatus { running, finished, stopped };

struct BulkTickResult {
    BulkTickStatus status = BulkTickStatus::running;
    int step = 0;                   // the step this tick performed, 0 when it stopped before one
    std::string percent_text;       // the percentage box, when a step was performed or cleared
    bool progress_cleared = false;  // the progress bar goes back to 0
};

// One tick. A fast run waiting for a reply returns `running` with step 0 and changes nothing.
// An error since the run started (bulk_error, or reply_error) stops the run before
// the step. Otherwise it performs step `bulk_busy`, shows its percentage and moves on; an error
// raised while the step ran stops the run in this tick; after the last step the run finishes.
// On `stopped` and `finished` the caller stops its timer and enables Close; bulk_busy,
// reply_error and bulk_error are 0 again.
BulkTickResult bulk_run_tick(Session& session, const BulkRunPlan& plan);

// The operator stops the run ("中止"): it ends once no reply is owed, so that the reply it
// waits for neither lands after the run nor comes as a box. True when the run has ended
// (bulk_busy, reply_error and bulk_error are 0 again); false while a reply is still owed: ask
// again on the next tick.
bool abort_bulk_run(LinkState& link);

}  // namespace tqz
