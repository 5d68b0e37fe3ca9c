#include "link/bulk_run.h"

namespace tqz {

BulkStart start_bulk_run(Session& s, bool confirm, bool check_link)
{
    if (confirm && !ask_confirm_not_auto_switching(s.prompter))
        return BulkStart::declined;
    if (check_link && !link_ready(s.link)) {
        show_warning(s.prompter, "Socket が接続されていません");
        return BulkStart::link_not_ready;
    }
    if (s.link.bulk_busy != 0)
        return BulkStart::busy;
    s.link.bulk_busy = 1;
    return BulkStart::started;
}

BulkTickResult bulk_run_tick(Session& s, const BulkRunPlan& plan)
{
    LinkState& link = s.link;
    BulkTickResult result;
    if (link.reply_error != 0 || link.bulk_busy <= 0) {
        link.reply_error = 0;
        link.bulk_busy = 0;
        result.status = BulkTickStatus::stopped;
        return result;
    }
    const int step = link.bulk_busy;
    result.step = step;
    plan.perform_step(s, step);
    const int divisor = plan.percent_divisor > 0 ? plan.percent_divisor : plan.step_count;
    result.percent_text = std::to_string(step * 100 / divisor);
    link.bulk_busy = step + 1;
    const bool failed = plan.finish_when_step_fails && link.reply_error != 0;
    if (link.bulk_busy > plan.step_count || failed) {
        link.bulk_busy = 0;
        if (failed)
            link.reply_error = 0;
        result.status = BulkTickStatus::finished;
        result.percent_text = plan.finish_text;
    }
    return result;
}

}  // namespace tqz
