// How the driver reports a failure: where it happened and why, one line each.
#include "cli_driver.h"

#include <string>
#include <utility>

#include "cli_runs.h"

namespace tqz::cli {

// In a run the step number goes before the command: step 7 with "ADT" gives run_label_ followed by
// "step 7 (ADT)".
std::string Driver::where(const Owed& owed) const
{
    if (!in_run_)
        return owed.command;
    return run_label_ + "step " + std::to_string(owed.step) + " (" + owed.command + ")";
}

void Driver::report(const Owed& owed, const std::string& text)
{
    // Only the first failure is kept in first_failure_ and its detail; later ones still reach the
    // console and the count.
    if (first_failure_.empty()) {
        // For the one line of a push: a long command (a title) by its start.
        Owed shortened = owed;
        // A command of 20 characters shrinks to its first 5 and "...", while one of 16 stays
        // whole.
        if (shortened.command.size() > 16)
            shortened.command = shortened.command.substr(0, 5) + "...";
        first_failure_ = where(shortened) + ": " + text;
        // The detail keeps the full command. The reply goes in only while a reply is being
        // handled, so an earlier answer is not blamed for, say, a time-out.
        first_failure_detail_ = FirstFailure{in_run_ ? std::optional<int>(owed.step) : std::nullopt,
                                             owed.command, handling_reply_ ? reply_ : std::nullopt, text};
    }
    console_.line(where(owed) + ": " + text);
    ++failures_;
}

void Driver::report_boxes(const Owed& owed)
{
    for (const std::string& text : prompter_.take_problems())
        report(owed, text);
    // The flag must be set before the exchange below empties the list.
    if (!link_failures_.empty())
        link_failure_seen_ = true;
    for (const LinkFailure& failure : std::exchange(link_failures_, {}))
        report(owed, one_line(failure.text));
}

void Driver::discard_problems()
{
    prompter_.discard_problems();
    link_failures_.clear();
}

void Driver::report_link_failure(const Owed& owed, const CliLink::Failure& failure)
{
    const std::string wait = std::to_string(timeout_ms_) + " ms";
    switch (failure.kind) {
    case CliLink::FailureKind::no_answer:
        // A started but unfinished reply is told apart from silence. Outside a run the line is
        // written directly, so it counts as a failure but leaves first_failure_ alone.
        if (link_.reply_cut_short == 1)
            report(owed, "the reply did not end within " + wait);
        else if (in_run_)
            report(owed, "no answer within " + wait);
        else {
            console_.line("no answer to " + owed.command + " within " + wait);
            ++failures_;
        }
        return;
    case CliLink::FailureKind::closed:
        report(owed, "the device closed the connection");
        return;
    case CliLink::FailureKind::write_failed:
        // In a dry run this sets output_failed_ instead of raising failures_, and run_send_line
        // then returns kExitUsage.
        if (dry_run()) {
            console_.line(failure.detail);  // standard output is the output file of a dry run
            output_failed_ = true;
            return;
        }
        report(owed, "cannot send: " + failure.detail);
        return;
    case CliLink::FailureKind::line_failed:
        report(owed, "the serial line " + serial_device_path(options_.serial_device) +
                         " failed: " + failure.detail);
        return;
    }
}

}  // namespace tqz::cli
