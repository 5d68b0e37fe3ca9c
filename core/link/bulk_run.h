// The paced runs that transfer many settings: one step per timer tick, no waiting for
// acknowledgements, stop at the tick after an error reply. `bulk_busy` is both the busy flag
// and the number of the step the next tick performs.
#pragma once

#include <functional>
#include <string>

#include "link/session.h"

namespace tqz {

enum class BulkStart { started, declined, link_not_ready, busy };

// The start button: optional confirmation, optional link check, ignored while a run is
// active (in that order). On `started` the caller disables Close and starts its timer.
BulkStart start_bulk_run(Session& session, bool confirm, bool check_link);

struct BulkRunPlan {
    int step_count = 0;
    int percent_divisor = 0;  // the step count unless the run says otherwise
    std::function<void(Session&, int step)> perform_step;
    std::string finish_text = "   ";  // the percentage box after the last step
    // The title run ends in the same tick when a step refused its title.
    bool finish_when_step_fails = false;
};

enum class BulkTickStatus { stopped, running, finished };

struct BulkTickResult {
    BulkTickStatus status = BulkTickStatus::running;
    int step = 0;               // the step performed (0 when stopped)
    std::string percent_text;   // what the percentage box shows now
};

// One tick: stop on reply_error, else perform step `bulk_busy`, show its percentage, move on,
// and finish after the last step. On `stopped` and `finished` the caller stops its timer and
// enables Close (the progress bar goes back to 0 on finish only).
BulkTickResult bulk_run_tick(Session& session, const BulkRunPlan& plan);

}  // namespace tqz
