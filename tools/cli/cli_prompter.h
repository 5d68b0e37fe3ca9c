// The core's message boxes and questions, for a tool without a screen (the link's outcomes
// reach the driver, not these: what is left are the refusals of a value before its send).
// Error and warning boxes are kept until the run reports them as one line each, with the step
// and the command they belong to; success boxes are dropped (the exit status says it). Every
// question is answered Yes: the confirmations are there for a person in front of the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/link/prompter.h"

namespace tqz::cli {

class CliPrompter : public Prompter {
public:
    void message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;

    // The texts of the error and warning boxes since the last call, each made one line, for
    // the caller to report.
    std::vector<std::string> take_problems();
    // Drops what is pending: a box the caller reports in its own words, or one that turned
    // out to be no failure.
    void discard_problems() { pending_.clear(); }
    bool has_pending() const { return !pending_.empty(); }

    // Whether a box was ever taken for a report: the run did not succeed.
    bool problem_seen() const { return problem_seen_; }

private:
    std::vector<std::string> pending_;
    bool problem_seen_ = false;
};

// A box text as one line: its line breaks become ": ".
std::string one_line(std::string_view text);

}  // namespace tqz::cli
