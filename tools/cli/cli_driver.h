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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli_console.h"
#include "cli_json.h"
#include "cli_links.h"
#include "cli_options.h"
#include "cli_prompter.h"
#include "cli_run_record.h"
#include "core/glyphs/glyph_transfer.h"
#include "core/link/command_link.h"
#include "core/link/link_trace.h"
#include "core/link/reply_dispatch.h"
#include "core/link/serial_line.h"
#include "core/link/session.h"
#include "core/model/config_image.h"

namespace tqz::cli {

using Clock = std::chrono::steady_clock;

// "No Connect" comes on the 27th tick of the reply time-out.
constexpr int kTimeoutTicks = kReplyTimeoutTicks + 2;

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

// A folder a run writes into (read-all DIR/, --backup DIR): made when missing; why it cannot
// be written, or nullopt.
std::optional<std::string> folder_problem(const std::string& folder);

// The command's input file read into `image` (and the folders it writes into checked) before
// any link opens: kExitOk, or kExitUsage after saying why on the console.
int load_command_input(const Options& options, ConfigImage& image, Console& console);

class Driver {
public:
    Driver(const Options& options, Console& console, LinkTrace* trace, PushedDevice device = {});

    int run();

    // What the device's runs came to: the failures, the replies taken, the differences found
    // and the file written.
    const RunRecord& record() const { return record_; }
    // Where the differences go, each line after this (a push names the device).
    void set_difference_prefix(std::string prefix) { difference_prefix_ = std::move(prefix); }

    // Many devices (cli_driver_fleet.cpp). What this device came to, for --json:
    // nullopt when no link was opened. `status`: what run() returned.
    std::optional<DeviceReport> device_report(int status) const;
    // The file names a fleet read gave out so far: a MAC address another device reported
    // already gets no second file of that name.
    void set_taken_names(std::set<std::string>* names) { taken_names_ = names; }

private:
    // Many devices: the device's MAC address and version, asked before a run that needs
    // them; a device that does not tell them is still worked on.
    bool wants_identity() const;
    void identify();
    // send-all --backup: the read-all run into a new file; false when it failed.
    bool run_backup();
    // The link's address as a file name, for a device without a MAC address: the server
    // role's peer (and its port), the client role's host (and port), the serial device.
    std::string address_for_file(bool with_port) const;
    // Where human lines go: standard output, or standard error under --json.
    std::FILE* human_out() const;

    // Files.
    int load_input();
    int write_output();

    // The link and the session over it.
    int open_link();
    void set_up_link_state();

    // The commands.
    // One command outside a run and the reply it owes (or its failure).
    void exchange(const std::string& command);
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
    void take_results(std::size_t answered = 0);
    void feed_serial(const std::string& bytes);
    void handle_reply(const DispatchResult& result, std::size_t answered = 0);
    void timeout_tick();
    void pump_serial(Clock::time_point deadline, const std::function<bool()>& done);
    void drain();

    // Reports.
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
    RunRecord record_;
    std::unique_ptr<CliLink> io_;
    std::unique_ptr<Session> session_;
    int slot_;                              // the server role: the slot the device is in
    std::string peer_;                      // ... and its address
    std::unique_ptr<ConfigImage> scratch_;  // what the device holds, read for a comparison
    std::string difference_prefix_;

    SerialLineAssembler assembler_;
    Clock::time_point next_timeout_tick_{};
    std::string serial_text_;  // the start of the serial line taken in so far, up to the limit
    std::deque<Owed> owed_;

    int step_ = 0;
    Expect expect_ = Expect::anything;
    bool stop_ = false;
    bool output_failed_ = false;

    // Many devices.
    std::set<std::string>* taken_names_ = nullptr;
};

}  // namespace tqz::cli
