/*
 * Drives a run one step per call. The progress lives in LinkState: start_bulk_run sets bulk_busy
 * to 1, bulk_run_tick performs that step and raises the number by one, and end_run puts it back to
 * 0. Errors come in through reply_error and bulk_error, which error_seen checks both before and
 * after the step.
 */
#include "core/link/bulk_run.h"

namespace tqz {

namespace {

bool error_seen(const LinkState& link)
{
    return link.reply_error != 0 || link.bulk_error != 0;
}

// Drops bulk_stops_at_no_answer along with the run. start_bulk_run does not set it, so a run that
// needs it must have it set anew.
void end_run(LinkState& link)
{
    link.bulk_busy = 0;
    link.reply_error = 0;
    link.bulk_error = 0;
    link.bulk_stops_at_no_answer = 0;
}

}  // namespace

bool paces_by_replies(const LinkState& link, bool fast)
{
    return fast && !(uses_slave_address(link) && targets_broadcast(link));
}

int bulk_period_ms(const LinkState& link, int period_ms, bool fast)
{
    if (!paces_by_replies(link, fast))
        return period_ms;
    return is_tcp(link) ? 0 : kFastRunTickMs;
}

BulkStart start_bulk_run(Session& s, bool confirm, bool check_link)
{
    if (confirm && !ask_confirm_not_auto_switching(s.prompter))
        return BulkStart::declined;
    if (check_link && !link_ready(s.link)) {
        report_failure(s, {LinkFailureKind::not_connected,
                           LinkFailureSeverity::warning,
                           {},
                           {},
                           "Socket が接続されていません"});
        return BulkStart::link_not_ready;
    }
    if (s.link.bulk_busy != 0)
        return BulkStart::busy;
    s.link.reply_error = 0;
    s.link.bulk_error = 0;
    s.link.failed_reads = 0;
    s.link.last_failure.clear();
    s.link.bulk_busy = 1;
    return BulkStart::started;
}

bool abort_bulk_run(LinkState& link)
{
    if (link.bulk_busy != 0 && reply_owed(link))
        return false;
    end_run(link);
    return true;
}

BulkTickResult bulk_run_tick(Session& s, const BulkRunPlan& plan)
{
    LinkState& link = s.link;
    BulkTickResult result;
    // With 310 steps, a bulk_busy of 311 means that step 310 has been sent and its reply was still
    // owed. A plan of no steps gets here on its first tick, so it finishes without reaching the
    // division below.
    const bool after_last = link.bulk_busy == plan.step_count + 1;
    if (error_seen(link) || link.bulk_busy <= 0 || (link.bulk_busy > plan.step_count && !after_last)) {
        end_run(link);
        result.status = BulkTickStatus::stopped;
        return result;
    }
    if ((plan.paced_by_replies || after_last) && reply_owed(link))
        return result;  // the reply of the last step is still owed or not yet handled
    if (after_last) {
        end_run(link);
        result.status = BulkTickStatus::finished;
        result.percent_text = plan.finish_text;
        result.progress_cleared = true;
        return result;
    }
    const int step = link.bulk_busy;
    result.step = step;
    if (plan.perform_step)
        plan.perform_step(s, step);
    // Whole-number division truncates: step 100 of 310 shows 10000 / 310 = 32.
    const int divisor = plan.percent_divisor > 0 ? plan.percent_divisor : plan.step_count;
    result.percent_text = std::to_string(step * 100 / divisor);
    // Raised only after the step has run, because serial_send stamps the owed reply with
    // bulk_busy; raised earlier, a "No Connect" would name the wrong step.
    link.bulk_busy = step + 1;
    if (error_seen(link)) {
        end_run(link);
        result.status = BulkTickStatus::stopped;
        if (plan.clear_progress_when_step_fails) {
            result.percent_text = plan.finish_text;
            result.progress_cleared = true;
        }
    } else if (link.bulk_busy > plan.step_count && !reply_owed(link)) {
        end_run(link);
        result.status = BulkTickStatus::finished;
        result.percent_text = plan.finish_text;
        result.progress_cleared = true;
    } else if (link.bulk_busy > plan.step_count) {
        // The last step waits for its reply: the box keeps the step before's percentage, as
        // when the run finishes in the tick of its last step.
        result.percent_text = std::to_string((step - 1) * 100 / divisor);
    }
    return result;
}

}  // namespace tqz
