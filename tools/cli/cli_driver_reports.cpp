// How the driver reports a failure of the link: where it happened and why, in one line.
#include "cli_driver.h"

#include <string>

namespace tqz::cli {

void Driver::report_link_failure(const Owed& owed, const CliLink::Failure& failure)
{
    if (failure.kind == CliLink::FailureKind::no_answer && link_.reply_cut_short != 1 && !record_.in_run()) {
        console_.line("no answer to " + owed.command + " within " + std::to_string(timeout_ms_) + " ms");
        record_.count_failure();
        return;
    }
    if (failure.kind == CliLink::FailureKind::write_failed && dry_run()) {
        console_.line(failure.detail);  // standard output is the output file of a dry run
        output_failed_ = true;
        return;
    }
    record_.report(
        owed, link_failure_text(failure, link_.reply_cut_short == 1, timeout_ms_, options_.serial_device));
}

}  // namespace tqz::cli
