// One device of a push served beside others on the one thread: its own link state and
// session over the image being sent (send-all only reads it), its own send-all run (and the
// check after it), its own reply deadline and its own result. The transport writes through
// the LinkIo it is given and hands over the bytes the device sends (received) as they come;
// nothing here waits. The caller asks advance() at the time wake_at() names: the reply
// deadline (tcp_reply_overdue) or, in a paced run, the next step. Every reply goes through the
// core's TCP reply route (take_tcp_reply). Boxes are not shown: what the link or a step would
// have said goes into the result.
//
// With a backup folder the device is first read into an image of the defaults ("REMA" for
// its name, then every setting) and that image written as a new backup file; only then is it
// sent to. A device whose backup fails is sent nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/link/bulk_run.h"
#include "core/link/device_bulk_run.h"
#include "core/link/link_outcomes.h"
#include "core/link/prompter.h"
#include "core/link/session.h"

namespace tqz {

struct DevicePushEnd {
    enum class How {
        done,         // every step sent and answered (and checked, when asked for)
        stopped,      // an error reply, a reply that never came, a closed connection, a refused title
        aborted,      // the operator stopped it, after the reply it waited for
        not_started,  // the run could not start (the link was not ready)
        unread,       // the check (or the backup) could not read `unread` settings
        unwritten,    // the backup file could not be written (cause: why); nothing was sent
    };
    How how = How::not_started;
    bool verifying = false;   // it ended in the check after sending
    bool backing_up = false;  // it ended in the backup before sending: nothing was sent
    int step = 0;             // the last step performed
    // The link's word ("E3", "Answer が､きません", ...), kDeviceClosed, or the box's text.
    std::string cause;
    std::size_t differences = 0;  // settings the check found different
    int unread = 0;
    std::string note;  // a box of a step that let the run go on ("3秒以上を設定してください。")
    std::filesystem::path backup_file;  // the backup written before the send
};

// The cause of a run that stopped because the device closed its connection.
inline constexpr std::string_view kDeviceClosed = "機器が接続を切りました";

class DevicePushRun final : public LinkOutcomes, public Prompter {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        bool fast = true;     // each step as soon as the reply before it has been handled
        int period_ms = 0;    // otherwise at least this long from one step to the next
        bool verify = false;  // read everything back afterwards and compare it with the image
    };
    // The backup before the send; no folder: none.
    struct Backup {
        std::filesystem::path folder;
        std::function<std::tm()> local_time;  // the time a backup's name tells; unset: the clock's
    };

    // `base`: the program's link state; the run takes its settings (interface, role, client
    // table, reply wait) and works on slot `slot` as the selected, connected device.
    DevicePushRun(ConfigImage& image, const LinkState& base, int slot, LinkIo& io, LinkTrace* trace,
                  Options options, Backup backup = {});
    ~DevicePushRun() override;
    DevicePushRun(const DevicePushRun&) = delete;
    DevicePushRun& operator=(const DevicePushRun&) = delete;

    void start(Clock::time_point now);
    // Bytes the device sent; closed(): it closed the connection.
    void received(std::string_view bytes, Clock::time_point now);
    void closed(Clock::time_point now);
    // The reply deadline and the steps that are due.
    void advance(Clock::time_point now);
    // When advance() has something to do; nullopt: only bytes can move the run on.
    std::optional<Clock::time_point> wake_at() const;
    // 中止: the run ends after the reply it waits for.
    void abort(Clock::time_point now);

    int slot() const { return slot_; }
    bool ended() const { return ended_; }
    const DevicePushEnd& end() const { return end_; }

    // LinkOutcomes: what the link says goes into the result.
    void dispatched(const DispatchResult&) override {}
    void acknowledged(const LinkAcknowledgement&) override {}
    void failed(const LinkFailure& failure) override;
    // Prompter: no box opens; its text is kept.
    void message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep) override;
    bool ask(std::string_view, std::string_view) override { return false; }

private:
    enum class Phase { backup, send, verify };

    void begin(Phase phase, Clock::time_point now);
    void tick(Clock::time_point now);
    // The backup's read finished: its file written, then the send; false: it ended the run.
    bool write_backup();
    void finish(DevicePushEnd::How how);
    bool due(Clock::time_point now) const;

    ConfigImage& image_;
    const int slot_;
    LinkIo& io_;
    LinkTrace* trace_;
    const Options options_;
    const Backup backup_;
    LinkState link_;
    std::unique_ptr<ConfigImage> scratch_;  // what the backup or the check reads
    std::unique_ptr<DeviceBulkRun> run_;
    Phase phase_ = Phase::send;
    bool abort_requested_ = false;
    bool device_closed_ = false;
    bool ended_ = false;
    int last_step_ = 0;
    std::string box_;  // the first box text of the run
    DevicePushEnd end_;
};

}  // namespace tqz
