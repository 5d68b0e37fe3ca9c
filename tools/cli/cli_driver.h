// The tool's driver: the program's one image and link state over one CliLink, with the
// session on them, the runs of its commands, their replies and their reports. Its parts are
// in cli_driver*.cpp, each named for what it holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_console.h"
#include "cli_links.h"
#include "cli_options.h"
#include "cli_prompter.h"
#include "glyphs/glyph_transfer.h"
#include "link/command_link.h"
#include "link/link_trace.h"
#include "link/reply_dispatch.h"
#include "link/serial_line.h"
#include "link/session.h"
#include "model/config_image.h"

namespace tqz::cli {

using Clock = std::chrono::steady_clock;

// "No Connect" comes on the 27th tick of the reply time-out.
constexpr int kTimeoutTicks = kReplyTimeoutTicks + 2;

// What a run takes as the answer to its commands.
enum class Expect { anything, acknowledgement, setting, glyph };

// A command the device owes an answer to: the step that sent it (0 outside a run) and its
// text without CR LF.
struct Owed {
    int step = 0;
    std::string command;
};

// One tick of a run as the driver needs it.
struct TickInfo {
    bool stopped = false;    // the core stopped the run at this tick
    bool performed = false;  // ... after performing its step (the step's error stopped it)
    bool finished = false;
    int step = 0;
    int done = 0;  // for the bar
    std::string percent_text;
    std::optional<std::string> refused;  // the step refused its setting: the command's name
    bool refusal_goes_on = false;        // ... and the run goes on all the same
};

struct PacedRun {
    std::string name;  // for the bar
    int total = 0;
    Expect expect = Expect::anything;
    std::function<TickInfo()> tick;
    // Glyph read: the run waits for each glyph before it asks for the next one.
    bool waits_for_each_reply = false;
};

// A device a push has connected already: its link, the server slot it is shown in and its
// address.
struct PushedDevice {
    std::unique_ptr<CliLink> link;
    int slot = 1;
    std::string peer;
};

class Driver : public LinkOutcomes {
public:
    Driver(const Options& options, Console& console, LinkTrace* trace, PushedDevice device = {});

    int run();

    // The first failure reported ("step 5 (CA005): Socket Command"), empty when none.
    const std::string& first_failure() const { return first_failure_; }
    // Settings the verification found different on the device.
    std::size_t differences() const { return differences_; }
    // Where the differences go, each line after this (a push names the device).
    void set_difference_prefix(std::string prefix) { difference_prefix_ = std::move(prefix); }

private:
    // Files.
    int load_input();
    int write_output();

    // The link and the session over it.
    int open_link();
    void set_up_link_state();

    // The commands.
    int run_send_line();
    bool run_settings(bool send_all);
    bool read_into_scratch();
    int run_diff();
    bool verify();
    bool run_glyphs(GlyphBulkMode mode);
    bool run_paced(const PacedRun& paced);

    // Pacing and replies.
    void after_send(int step, std::uint64_t writes_before, bool expected_before,
                    const std::optional<std::string>& refused, bool refusal_goes_on);
    void dispatched(const DispatchResult& result) override;
    void take_results(std::size_t answered = 0);
    void feed_serial(const std::string& bytes);
    void handle_reply(const DispatchResult& result, const std::string& text, std::size_t answered = 0);
    void timeout_tick();
    void pump_serial(Clock::time_point deadline, const std::function<bool()>& done);
    void drain();

    // Reports.
    std::string where(const Owed& owed) const;
    void report(const Owed& owed, const std::string& text);
    void report_boxes(const Owed& owed);
    void report_link_failure(const Owed& owed, const CliLink::Failure& failure);
    Owed current() const { return Owed{step_, io_->last_command()}; }

    bool serial() const { return io_->kind() == CliLink::Kind::serial; }
    bool tcp() const { return io_->kind() == CliLink::Kind::tcp; }
    bool dry_run() const { return io_->kind() == CliLink::Kind::dry_run; }

    const Options& options_;
    Console& console_;
    const int period_ms_;
    const int timeout_ms_;
    const std::chrono::milliseconds tick_;
    LinkTrace* trace_;

    // The program's one image and one link state.
    std::unique_ptr<ConfigImage> image_ = std::make_unique<ConfigImage>();
    LinkState link_;
    CliPrompter prompter_;
    std::unique_ptr<CliLink> io_;
    std::unique_ptr<Session> session_;
    int slot_;                              // the server role: the slot the device is in
    std::string peer_;                      // ... and its address
    std::unique_ptr<ConfigImage> scratch_;  // what the device holds, read for a comparison
    std::string run_label_;                 // in front of a step in reports ("verify ")
    std::string first_failure_;
    std::size_t differences_ = 0;
    std::string difference_prefix_;

    SerialLineAssembler assembler_;
    Clock::time_point next_timeout_tick_{};
    std::string serial_text_;  // the start of the serial line taken in so far, up to the limit
    std::deque<Owed> owed_;
    std::vector<DispatchResult> results_;  // dispatched by the core, not yet paired

    bool in_run_ = false;
    int step_ = 0;
    Expect expect_ = Expect::anything;
    bool stop_ = false;
    int failures_ = 0;
    bool output_failed_ = false;
    std::optional<std::string> reply_;  // the last reply line, for `send`
};

}  // namespace tqz::cli
