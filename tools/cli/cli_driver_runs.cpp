// The driver's commands on the link: one command line, the send-all and read-all runs and
// the glyph runs, each paced as the program paces it.
#include "cli_driver.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "cli_glyph_files.h"
#include "cli_runs.h"
#include "core/link/bulk_run.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"

namespace tqz::cli {

void Driver::exchange(const std::string& command)
{
    const std::uint64_t writes = io_->commands_written();
    const bool expected = link_.expect_reply == 1;
    send_raw_line(*session_, command);
    after_send(0, writes, expected, std::nullopt, false);
    if (!stop_ && serial())
        pump_serial(Clock::time_point::max(), [&] { return link_.expect_reply == 0; });
    if (!stop_)
        drain();
}

int Driver::run_send_line()
{
    exchange(options_.line + "\r\n");
    if (output_failed_)
        return kExitUsage;
    if (const std::optional<std::string>& reply = record_.reply()) {
        std::string out = *reply + "\n";
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            console_.line("cannot write standard output");
            return kExitUsage;
        }
    }
    return record_.failures() == 0 && !record_.problem_seen() ? kExitOk : kExitFailed;
}

bool Driver::run_settings(bool send_all)
{
    BulkRunPlan plan = send_all ? send_all_plan() : read_all_plan();
    StepOutcome outcome = StepOutcome::sent;
    if (send_all) {
        // The core's step table, with the outcome of each step kept for the report.
        plan.perform_step = [&outcome](Session& s, int step) { outcome = perform_send_all_step(s, step); };
    }
    if (start_bulk_run(*session_, true, true) != BulkStart::started) {
        record_.report_boxes(current());
        console_.line("the run did not start");
        return false;
    }
    PacedRun paced;
    paced.name = send_all ? "send-all" : "read-all";
    paced.total = plan.step_count;
    paced.expect = send_all ? Expect::acknowledgement : Expect::setting;
    paced.tick = [&] {
        TickInfo info;
        info.step = link_.bulk_busy;
        outcome = StepOutcome::sent;
        const BulkTickResult result = bulk_run_tick(*session_, plan);
        info.stopped = result.status == BulkTickStatus::stopped;
        info.performed = result.step != 0;
        info.finished = result.status == BulkTickStatus::finished;
        info.done = info.step;
        info.percent_text = result.percent_text;
        if (const std::optional<Refusal> refused = refusal(outcome, info.step)) {
            info.refused = refused->command;
            info.refusal_goes_on = refused->goes_on;
        }
        return info;
    };
    const bool completed = run_paced(paced);
    link_.bulk_busy = 0;
    return completed;
}

bool Driver::run_glyphs(GlyphBulkMode mode)
{
    const GlyphSize size = options_.glyph_size;
    if (start_glyph_bulk(*session_, size, mode) != GlyphBulkStart::started) {
        record_.report_boxes(current());
        console_.line("the run did not start");
        return false;
    }
    const bool reading = mode == GlyphBulkMode::read_all;
    PacedRun paced;
    paced.name = std::string(reading ? "glyphs read " : "glyphs register ") + size_name(size);
    paced.total = glyph_geometry(size).registrations;
    paced.expect = reading ? Expect::glyph : Expect::acknowledgement;
    paced.waits_for_each_reply = reading;
    paced.tick = [&, size] {
        TickInfo info;
        info.step = image_->glyph_index + 1;
        const GlyphBulkTick tick = glyph_bulk_tick(*session_, size);
        info.finished = tick.finished;
        info.done = tick.finished ? paced.total : image_->glyph_index;
        info.percent_text = tick.percent_text;
        return info;
    };
    const bool completed = run_paced(paced);
    link_.glyph_bulk = 0;
    link_.glyph_transfer_busy = 0;
    return completed;
}

// One step per period (with period 0: as soon as the previous reply has been handled or has
// timed out), until the run finishes or something fails; then the replies still owed.
bool Driver::run_paced(const PacedRun& paced)
{
    record_.set_in_run(true);
    expect_ = dry_run() ? Expect::anything : paced.expect;
    const auto period = std::chrono::milliseconds(period_ms_);
    Clock::time_point next_step = Clock::now();
    next_timeout_tick_ = next_step + tick_;
    bool finished = false;

    while (!stop_) {
        // Wait for the step's time, taking in serial replies meanwhile.
        if (serial()) {
            if (period_ms_ == 0)
                pump_serial(Clock::time_point::max(), [&] { return link_.expect_reply == 0; });
            else
                pump_serial(next_step, [] { return false; });
            if (stop_)
                break;
        } else if (period_ms_ > 0) {
            std::this_thread::sleep_until(next_step);
        }
        const Clock::time_point started = Clock::now();
        next_step = started + period;

        const std::uint64_t writes = io_->commands_written();
        const bool expected = link_.expect_reply == 1;
        const bool busy_before = link_.glyph_transfer_busy == 1;
        const TickInfo info = paced.tick();
        step_ = info.step;
        if (dry_run()) {
            // Nobody answers a dry run: no command is owed a reply.
            link_.owed.clear();
            link_.expect_reply = 0;
        }
        if (info.stopped && !info.performed) {
            record_.report_boxes(current());
            if (record_.failures() == 0)
                record_.report(current(), "the run stopped");
            break;
        }
        after_send(info.step, writes, expected, info.refused, info.refusal_goes_on);
        console_.progress(paced.name, info.done, paced.total, info.percent_text);
        if (info.stopped) {
            if (record_.failures() == 0)
                record_.report(current(), "the run stopped");
            break;
        }
        if (info.finished) {
            finished = true;
            break;
        }
        const bool wrote = io_->commands_written() > writes;
        if (dry_run() && paced.waits_for_each_reply && wrote) {
            // Nobody answers a dry run: each request counts as answered, so every request
            // of the run is shown.
            link_.glyph_transfer_busy = 0;
            ++image_->glyph_index;
        } else if (tcp() && paced.waits_for_each_reply && !wrote && busy_before && !stop_) {
            // The glyph asked for is owed but no further command will fetch it.
            record_.report(current(), "no glyph came");
            stop_ = true;
        }
    }
    if (finished && !stop_)
        drain();
    console_.end_progress();
    return finished && !stop_;
}

}  // namespace tqz::cli
