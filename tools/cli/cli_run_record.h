// What the runs on one device came to, kept and said the same way whether the device is the
// tool's one device, one of a push served one after the other or one of a push served beside
// others: each failure where it happened and why (one line each), the first of them for the
// push's result line and the JSON report, how each reply line is judged, the device's MAC
// address and version, the file written and the differences found.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_json.h"
#include "cli_links.h"
#include "cli_options.h"
#include "cli_prompter.h"
#include "core/link/bulk_steps.h"
#include "core/link/link_outcomes.h"
#include "core/link/reply_dispatch.h"
#include "core/model/config_image.h"
#include "core/model/settings_compare.h"

namespace tqz::cli {

// What a run takes as the answer to its commands.
enum class Expect { anything, acknowledgement, setting, glyph };

// A command the device owes an answer to: the step that sent it (0 outside a run) and its
// text without CR LF.
struct Owed {
    int step = 0;
    std::string command;
};

// A reply for a message line, escaped as the trace escapes wire bytes, cut short.
std::string shown_reply(std::string_view text);

// Why the link failed, as a report says it: "the device closed the connection", "no answer
// within 3000 ms", ... `cut_short`: a reply had begun but did not end. `serial_device`
// names the line of a serial failure.
std::string link_failure_text(const CliLink::Failure& failure, bool cut_short, int timeout_ms,
                              const std::string& serial_device);

// A send-all step that refused its setting before the send: the command it names, and whether
// the run goes on all the same.
struct Refusal {
    std::string command;
    bool goes_on = false;
};
std::optional<Refusal> refusal(StepOutcome outcome, int step);

// An image of the defaults, as a read of the device starts from.
std::unique_ptr<ConfigImage> default_image();

// The sink of the link's outcomes for the runs on one device: dispatched replies wait for the
// caller to pair them with the command they answer, failures for the next report, and
// acknowledgements say nothing (the exit status does).
class RunRecord final : public LinkOutcomes {
public:
    using Say = std::function<void(const std::string&)>;
    explicit RunRecord(Say say) : say_(std::move(say)) {}

    // The boxes of the runs: kept until reported with the step they belong to.
    CliPrompter& prompter() { return prompter_; }
    // Says one line as this device's (the caller's prefix, if any, in front).
    void say(const std::string& text) const { say_(text); }

    // Where reports point: inside a run, the step (after the run's label, "verify "), outside
    // one the command.
    void set_in_run(bool in_run) { in_run_ = in_run; }
    void set_run_label(std::string label) { run_label_ = std::move(label); }
    bool in_run() const { return in_run_; }
    std::string where(const Owed& owed) const;

    // One failure: said, counted, and kept when it is the first.
    void report(const Owed& owed, const std::string& text);
    // The failures the link reported and the boxes the core raised since the last report (a
    // setting's value refused before its send), one line each.
    void report_boxes(const Owed& owed);
    void dispatched(const DispatchResult& result) override { dispatched_.push_back(result); }
    void acknowledged(const LinkAcknowledgement&) override {}
    void failed(const LinkFailure& failure) override { link_failures_.push_back(failure); }
    // The replies dispatched since the last call, oldest first.
    std::vector<DispatchResult> take_dispatched() { return std::exchange(dispatched_, {}); }
    // Drops them: the run has ended in a failure of the link.
    void drop_dispatched() { dispatched_.clear(); }
    bool problems_pending() const { return !link_failures_.empty() || prompter_.has_pending(); }
    // Drops what is pending: a failure the caller reports in its own words.
    void discard_problems();
    // Whether a failure or a box was ever reported: the run did not succeed.
    bool problem_seen() const { return link_failure_seen_ || prompter_.problem_seen(); }
    // Failures said in other words than a report's (a file, a reply outside a run).
    void count_failure() { ++failures_; }
    int failures() const { return failures_; }

    // One dispatched reply line, answering `owner`, judged by what the run expects (a glyph of
    // `glyph_size`): true when the run must stop there.
    bool judge_reply(const Owed& owner, const DispatchResult& result, Expect expect, GlyphSize glyph_size);
    // Reply lines the device sent (dispatched, refused or overlong alike): 0 for a peer that
    // never answered.
    std::size_t replies_taken() const { return replies_taken_; }
    // The last reply line (nullopt after one dropped as too long), for `send`.
    const std::optional<std::string>& reply() const { return reply_; }

    // The first failure: its line ("step 5 (CA005): Socket Command"), where it happened (the
    // step, none outside a run), its command and the reply it was about.
    struct FirstFailure {
        std::string text;
        std::optional<int> step;
        std::string command;
        std::optional<std::string> reply;
    };
    // What a run that does not count (the identity's) must leave as it was.
    struct Kept {
        int failures = 0;
        std::optional<FirstFailure> first_failure;
    };
    Kept keep() const;
    void restore(const Kept& kept);

    // The first failure reported ("step 5 (CA005): Socket Command"), empty when none.
    std::string first_failure() const { return first_failure_ ? first_failure_->text : std::string(); }

    // The device's identity, read from `identity` (a device that does not tell its MAC
    // address is said to have its files named by its address where it has files).
    void take_identity(const ConfigImage& identity, const Options& options);
    const std::optional<std::string>& mac() const { return mac_; }
    // The file of a read into a folder: named by the MAC address, or `address` (with its
    // port) when there is none or another device of the run has its name already.
    std::string folder_file(const Options& options, const std::string& address,
                            std::set<std::string>* taken_names) const;
    // The settings read written to `file`: false (said) when it could not be written.
    bool write_read_file(ConfigImage& read, const std::string& file);
    // send-all --backup: what was read into a new file in `folder`, named by the MAC address
    // or `address`: false (said and counted) when it could not be written.
    bool write_backup(ConfigImage& read, const std::string& folder, const std::string& address);
    // The file a read into a folder wrote, or the backup; empty when none.
    const std::string& written_file() const { return written_file_; }

    // The differences found (diff, --verify), printed on `out` each after `prefix`; false when
    // they could not be printed. After a send-all they are said to differ from what was sent.
    bool take_differences(std::vector<SettingDifference> found, bool verifying, std::FILE* out,
                          const std::string& prefix);
    std::size_t differences() const { return found_ ? found_->size() : 0; }

    // The device's line of a push, after "device N ADDRESS:PORT: ".
    std::string push_text(const Options& options, int slot, const std::string& peer, int status) const;
    // The report for --json, but for the address. `status`: what the device's command exits with.
    DeviceReport device_report(int status) const;

private:
    Say say_;
    CliPrompter prompter_;
    bool in_run_ = false;
    std::string run_label_;
    int failures_ = 0;
    std::vector<DispatchResult> dispatched_;  // dispatched by the core, not yet paired
    std::vector<LinkFailure> link_failures_;  // reported by the core, not yet said
    bool link_failure_seen_ = false;
    std::size_t replies_taken_ = 0;
    std::optional<std::string> reply_;
    bool handling_reply_ = false;  // a report now is about the reply in `reply_`
    std::optional<FirstFailure> first_failure_;

    std::optional<std::string> mac_;
    std::optional<std::string> version_;
    std::string written_file_;
    std::optional<std::vector<SettingDifference>> found_;
};

}  // namespace tqz::cli
