// One device of a push served beside others on the one thread: its own link state, session
// and runs over the image read from the file, resumable at every step. Its socket is
// non-blocking: a send returns after the write, the reply's bytes are handed to the core's
// TCP reply route (take_tcp_reply) when poll says they have come, and the reply deadline is
// checked by the caller's loop (tcp_reply_overdue). The job says what it waits for (a
// readable or writable socket, a time) and ends with the result of the device.
#pragma once

#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli_console.h"
#include "cli_json.h"
#include "cli_options.h"
#include "cli_prompter.h"
#include "cli_run_record.h"
#include "core/link/bulk_steps.h"
#include "core/link/device_bulk_run.h"
#include "core/link/link_trace.h"
#include "core/link/reply_dispatch.h"
#include "core/link/session.h"
#include "core/model/config_image.h"

namespace tqz::cli {

class AsyncTcpLink;

// What every job of a push shares: read only, but for the file names given out.
struct PushShared {
    const Options& options;
    Console& console;
    LinkTrace* trace;
    ConfigImage& image;  // read from the file; send-all only reads it, diff compares with it
    std::set<std::string>& taken_names;
};

// What a device came to.
struct PushJobResult {
    int slot = 0;
    std::string peer;
    int status = 0;              // as a single run of the device would exit
    bool passed_over = false;    // no reply before it failed: no device, its place goes on
    bool output_failed = false;  // standard output or a file could not be written: the push ends
    std::string before;          // lines for standard output (or stderr under --json) before the result
    std::string text;            // the result line, after "device N ADDRESS:PORT: "
    std::optional<DeviceReport> report;
};

class PushJob final {
public:
    using Clock = std::chrono::steady_clock;

    PushJob(const PushShared& shared, std::unique_ptr<QTcpSocket> socket, int slot, std::string peer);
    ~PushJob();
    PushJob(const PushJob&) = delete;
    PushJob& operator=(const PushJob&) = delete;

    int descriptor() const;
    bool wants_read() const { return !closed_ && !ended(); }
    bool wants_write() const;
    // Poll said so: bytes to take in, or room for what waits to be written.
    void readable();
    void writable();
    // Deadlines and the next steps, as far as they can go now.
    void advance(Clock::time_point now);
    // When advance has something to do without the socket; nullopt: only the socket.
    std::optional<Clock::time_point> wake_at() const;

    bool ended() const { return phase_ == Phase::ended; }
    PushJobResult take_result();

private:
    enum class Phase { identify, backup, main, verify, ended };
    // The phases.
    void begin_phase(Phase phase);
    void phase_done(bool completed);
    void start_run(bool send_all, ConfigImage& image, std::string label);
    void tick(Clock::time_point now);
    void send_identity_command();
    void end_identify();
    bool write_backup();
    void write_folder_file();
    void compare(bool verifying);
    void finish(int status);

    // Replies and failures.
    void take_results();
    void handle_reply(const DispatchResult& result);
    void link_failed(const CliLink::Failure& failure);
    std::string failure_text(const CliLink::Failure& failure) const;

    // Reports.
    void say(const std::string& text);
    Owed current() const;

    const PushShared& shared_;
    const Options& options_;
    const int period_ms_;
    const int timeout_ms_;
    const int slot_;
    const std::string peer_;
    const std::string name_;  // "device N ADDRESS:PORT"

    std::unique_ptr<AsyncTcpLink> io_;
    LinkState link_;
    RunRecord record_;
    CliPrompter quiet_;                      // the identity's boxes, which nobody reports
    std::unique_ptr<ConfigImage> scratch_;   // what the device holds, read
    std::unique_ptr<ConfigImage> identity_;  // the MAC address and version, read
    std::unique_ptr<Session> session_;       // the identity's
    std::unique_ptr<DeviceBulkRun> run_;

    Phase phase_ = Phase::identify;
    StepOutcome outcome_ = StepOutcome::sent;
    bool run_going_ = false;
    Expect expect_ = Expect::anything;
    int identity_sent_ = 0;
    int step_ = 0;
    std::optional<Owed> owed_;
    bool stop_ = false;
    bool closed_ = false;
    bool output_failed_ = false;

    std::string before_;  // lines for the output before the result line
    int status_ = 0;
};

}  // namespace tqz::cli
