// One device of a push, resumable: the phases (identity, backup, the run, verify), each step
// sent when the reply before it has been handled, and the replies taken in as they come.
// Reports and results read as those of the one-after-the-other push (cli_push.cpp).
#include "cli_push_job.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "cli_driver.h"
#include "cli_runs.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/backup_files.h"
#include "core/model/settings_compare.h"

namespace tqz::cli {

// The connected socket of one device, written and read without blocking. The socket object
// keeps the descriptor (and closes it); nothing reads through it.
class AsyncTcpLink final : public CliLink {
public:
    explicit AsyncTcpLink(std::unique_ptr<QTcpSocket> socket)
        : socket_(std::move(socket)), fd_(static_cast<int>(socket_->socketDescriptor()))
    {
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
    ~AsyncTcpLink() override { socket_->abort(); }

    Kind kind() const override { return Kind::tcp; }
    int descriptor() const { return fd_; }
    bool wants_write() const { return !out_.empty(); }
    void set_closed() { closed_ = true; }

    bool tcp_write(const LinkState&, std::string_view command) override
    {
        note_written(command, false);
        if (closed_) {
            set_failure(FailureKind::closed);
            return false;
        }
        out_.append(command);
        return flush();
    }

    // What the system can take of the command; false when the connection failed.
    bool flush()
    {
        while (!out_.empty()) {
            const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                out_.erase(0, static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;  // the rest when poll says there is room
            const int error = sent < 0 ? errno : EPIPE;
            out_.clear();
            closed_ = true;
            if (error == EPIPE || error == ECONNRESET)
                set_failure(FailureKind::closed);
            else
                set_failure(FailureKind::write_failed, std::strerror(error));
            return false;
        }
        return true;
    }

    // Bytes that came: the count, 0 when the device closed the connection, -1 when none
    // are there yet.
    long receive(char* buffer, std::size_t capacity)
    {
        for (;;) {
            const ssize_t count = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
            if (count >= 0)
                return static_cast<long>(count);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return -1;
            return 0;  // a reset: closed as well
        }
    }

private:
    std::unique_ptr<QTcpSocket> socket_;
    int fd_;
    std::string out_;
    bool closed_ = false;
};

PushJob::PushJob(const PushShared& shared, std::unique_ptr<QTcpSocket> socket, int slot, std::string peer)
    : shared_(shared), options_(shared.options), period_ms_(effective_period_ms(shared.options)),
      timeout_ms_(effective_timeout_ms(shared.options)), slot_(slot), peer_(std::move(peer)),
      name_("device " + std::to_string(slot) + " " + peer_),
      io_(std::make_unique<AsyncTcpLink>(std::move(socket))),
      record_([this](const std::string& text) { say(text); })
{
    LinkState base;
    reset_link_state(base);
    base.interface_kind = 1;
    base.client_server = 1;
    base.clients[static_cast<std::size_t>(slot_)].in_use = true;
    base.clients[static_cast<std::size_t>(slot_)].address = peer_;
    base.tcp_reply_wait_ms = timeout_ms_;
    link_ = device_run_link(base, slot_);
    const bool identity = options_.json || !options_.backup_dir.empty() || reads_into_folder(options_);
    begin_phase(identity ? Phase::identify : options_.backup_dir.empty() ? Phase::main : Phase::backup);
}

PushJob::~PushJob() = default;

int PushJob::descriptor() const
{
    return io_->descriptor();
}

bool PushJob::wants_write() const
{
    return io_->wants_write();
}

Owed PushJob::current() const
{
    return Owed{step_, io_->last_command()};
}

// ---------------------------------------------------------------------------------------
// Phases

void PushJob::begin_phase(Phase phase)
{
    phase_ = phase;
    stop_ = false;
    switch (phase) {
    case Phase::identify:
        identity_ = default_image();
        identity_->eth_mac_address.clear();
        identity_->firmware_version.clear();
        session_ = std::unique_ptr<Session>(new Session{*identity_, link_, *io_, quiet_, shared_.trace});
        identity_sent_ = 0;
        send_identity_command();
        return;
    case Phase::backup:
    case Phase::verify:
        scratch_ = default_image();
        start_run(false, *scratch_, phase == Phase::backup ? "backup " : "verify ");
        return;
    case Phase::main:
        if (options_.command == CommandKind::send_all) {
            start_run(true, shared_.image, {});
        } else {
            scratch_ = default_image();
            start_run(false, *scratch_, {});
        }
        return;
    case Phase::ended:
        return;
    }
}

void PushJob::send_identity_command()
{
    const std::string command = identity_sent_ == 0 ? mac_address_read_command()
                                                    : firmware_version_read_command();
    ++identity_sent_;
    send_raw_line(*session_, command);
    if (io_->take_failure()) {
        link_.owed.clear();
        end_identify();
    }
}

// A device that does not tell its identity is still worked on; its boxes say nothing.
void PushJob::end_identify()
{
    quiet_.discard_problems();
    link_.owed.clear();
    link_.reply_error = 0;
    link_.bulk_error = 0;
    record_.take_identity(*identity_, options_);
    session_.reset();
    identity_.reset();
    begin_phase(options_.backup_dir.empty() ? Phase::main : Phase::backup);
}

void PushJob::start_run(bool send_all, ConfigImage& image, std::string label)
{
    record_.set_run_label(std::move(label));
    BulkRunPlan plan = send_all ? send_all_plan() : read_all_plan();
    if (send_all)
        plan.perform_step = [this](Session& s, int step) { outcome_ = perform_send_all_step(s, step); };
    expect_ = send_all ? Expect::acknowledgement : Expect::setting;
    // One step after the other's reply, whatever the period.
    run_ = std::make_unique<DeviceBulkRun>(
        Session{image, link_, *io_, record_.prompter(), shared_.trace, &record_}, std::move(plan),
        DeviceBulkRun::Pace{true, period_ms_});
    if (run_->start(true, Clock::now()) != BulkStart::started) {
        record_.report_boxes(current());
        say("the run did not start");
        record_.count_failure();
        phase_done(false);
        return;
    }
    record_.set_in_run(true);
    run_going_ = true;
}

// The phase has ended; `completed`: its run finished and nothing failed in it.
void PushJob::phase_done(bool completed)
{
    run_going_ = false;
    link_.bulk_busy = 0;
    const Phase phase = phase_;
    record_.set_in_run(false);
    record_.set_run_label({});
    switch (phase) {
    case Phase::identify:
    case Phase::ended:
        return;
    case Phase::backup:
        if (!completed || record_.failures() != 0) {
            say("the backup read failed: nothing was sent");
            finish(kExitFailed);
        } else if (write_backup()) {
            begin_phase(Phase::main);
        }
        return;
    case Phase::main:
        if (options_.command == CommandKind::diff_device) {
            if (!completed || record_.failures() != 0 || record_.problem_seen()) {
                finish(kExitUsage);
                return;
            }
            compare(false);
            if (!output_failed_)
                finish(record_.differences() == 0 ? kExitOk : kExitFailed);
            return;
        }
        if (options_.command == CommandKind::send_all && completed && !stop_ && options_.verify) {
            begin_phase(Phase::verify);
            return;
        }
        if (options_.command == CommandKind::read_all && completed && record_.failures() == 0)
            write_folder_file();
        break;
    case Phase::verify:
        if (completed && !stop_ && record_.failures() == 0)
            compare(true);
        else
            completed = false;
        break;
    }
    if (output_failed_)
        return;
    finish(record_.failures() == 0 && record_.differences() == 0 && completed && !record_.problem_seen()
               ? kExitOk
               : kExitFailed);
}

void PushJob::finish(int status)
{
    status_ = status;
    phase_ = Phase::ended;
    run_.reset();
    session_.reset();
    scratch_.reset();
    identity_.reset();
    io_.reset();  // the connection closes now; its buffers go with it
}

bool PushJob::write_backup()
{
    const bool written = record_.write_backup(*scratch_, options_.backup_dir, peer_file_name(peer_, false));
    scratch_.reset();
    if (!written) {
        finish(kExitFailed);
        return false;
    }
    before_ += record_.written_file() + "\n";
    return true;
}

void PushJob::write_folder_file()
{
    if (!record_.write_read_file(
            *scratch_, record_.folder_file(options_, peer_file_name(peer_, true), &shared_.taken_names))) {
        output_failed_ = true;
        finish(kExitUsage);
    }
}

// The device's settings against the file's; the lines of the differences wait for the result.
void PushJob::compare(bool verifying)
{
    std::vector<SettingDifference> found = compare_settings(shared_.image, *scratch_,
                                                            ComparedSettings::read_back);
    scratch_.reset();
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    bool printed = false;
    if (memory != nullptr) {
        printed = record_.take_differences(std::move(found), verifying, memory, name_ + ": ");
        std::fclose(memory);
    }
    if (buffer != nullptr) {
        before_.append(buffer, size);
        std::free(buffer);
    }
    if (!printed) {
        say("cannot write standard output");
        output_failed_ = true;
        finish(kExitUsage);
    }
}

// ---------------------------------------------------------------------------------------
// The socket and the steps

void PushJob::readable()
{
    if (ended() || !io_ || closed_)
        return;
    const long received = io_->receive(link_.socket_rx.data(), link_.socket_rx.size());
    if (received < 0)
        return;
    if (received == 0) {
        io_->set_closed();
        closed_ = true;
        if (link_.owed.empty())
            return;  // the next send says so
    }
    if (phase_ == Phase::identify) {
        take_tcp_reply(*session_, received);
        if (received == 0 || link_.owed.empty()) {
            if (received != 0 && identity_sent_ < 2)
                send_identity_command();
            else
                end_identify();
        }
        return;
    }
    run_->received_in_buffer(received);
    if (received == 0) {
        record_.discard_problems();
        record_.drop_dispatched();
        link_failed({CliLink::FailureKind::closed, {}});
        return;
    }
    take_results();
}

void PushJob::writable()
{
    if (ended() || !io_)
        return;
    if (!io_->flush()) {
        link_.owed.clear();
        if (phase_ == Phase::identify) {
            io_->take_failure();
            end_identify();
            return;
        }
        link_failed(io_->take_failure().value_or(CliLink::Failure{CliLink::FailureKind::closed, {}}));
    }
}

std::optional<PushJob::Clock::time_point> PushJob::wake_at() const
{
    if (ended())
        return std::nullopt;
    if (!link_.owed.empty())
        return link_.tcp_reply_deadline;
    if (run_going_)
        return run_->wake_at();
    return std::nullopt;
}

void PushJob::advance(Clock::time_point now)
{
    if (ended())
        return;
    if (phase_ == Phase::identify) {
        if (tcp_reply_overdue(*session_, now))
            end_identify();
        return;
    }
    if (run_->overdue(now)) {
        record_.discard_problems();  // "Answer が､きません", said below with the command
        record_.drop_dispatched();
        link_failed({CliLink::FailureKind::no_answer, {}});
        return;
    }
    // With period 0 a step goes as soon as the reply before it has been handled.
    while (run_going_ && !ended() && run_->due(now))
        tick(now);
}

void PushJob::tick(Clock::time_point now)
{
    const std::uint64_t writes = io_->commands_written();
    outcome_ = StepOutcome::sent;
    const int step = link_.bulk_busy;
    const BulkTickResult result = run_->tick(now);
    step_ = step;
    const bool stopped = result.status == BulkTickStatus::stopped;
    if (stopped && result.step == 0) {
        record_.report_boxes(current());
        if (record_.failures() == 0)
            record_.report(current(), "the run stopped");
        phase_done(false);
        return;
    }
    const bool wrote = io_->commands_written() > writes;
    const std::optional<Refusal> refused = refusal(outcome_, step);
    const bool refusal_goes_on = refused && refused->goes_on;
    const Owed here{step, wrote || !refused ? io_->last_command() : refused->command};
    if (const auto failure = io_->take_failure()) {
        record_.discard_problems();
        raise_reply_error(link_);
        link_.owed.clear();
        record_.report(here, failure_text(*failure));
        phase_done(false);
        return;
    }
    if (wrote && !link_.owed.empty())
        owed_ = here;
    if (record_.problems_pending()) {
        record_.report_boxes(here);
        if (!refusal_goes_on)
            stop_ = true;
    }
    if (stop_ && !stopped) {
        link_.owed.clear();
        phase_done(false);
        return;
    }
    if (stopped) {
        if (record_.failures() == 0)
            record_.report(here, "the run stopped");
        phase_done(false);
        return;
    }
    if (result.status == BulkTickStatus::finished)
        phase_done(!stop_);
}

// A failure of the link while a reply was owed: the run ends there.
void PushJob::link_failed(const CliLink::Failure& failure)
{
    link_.owed.clear();
    raise_reply_error(link_);
    record_.report(owed_ ? *owed_ : current(), failure_text(failure));
    owed_.reset();
    stop_ = true;
    phase_done(false);
}

std::string PushJob::failure_text(const CliLink::Failure& failure) const
{
    return link_failure_text(failure, link_.reply_cut_short == 1, timeout_ms_, options_.serial_device);
}

// ---------------------------------------------------------------------------------------
// Replies

void PushJob::take_results()
{
    const std::vector<DispatchResult> results = record_.take_dispatched();
    for (const DispatchResult& result : results) {
        if (stop_ || ended())
            break;
        handle_reply(result);
    }
    if (stop_ && run_going_) {
        link_.owed.clear();
        phase_done(false);
    } else if (run_going_ && link_.owed.empty()) {
        advance(Clock::now());  // the next step at once, or the run's end
    }
}

void PushJob::handle_reply(const DispatchResult& result)
{
    const Owed owner = owed_ ? *owed_ : current();
    if (link_.owed.empty())
        owed_.reset();
    if (record_.judge_reply(owner, result, expect_, options_.glyph_size))
        stop_ = true;
}

// ---------------------------------------------------------------------------------------
// Reports

void PushJob::say(const std::string& text)
{
    shared_.console.set_prefix(name_ + ": ");
    shared_.console.line(text);
    shared_.console.set_prefix({});
}

PushJobResult PushJob::take_result()
{
    PushJobResult result;
    result.slot = slot_;
    result.peer = peer_;
    result.status = status_;
    result.output_failed = output_failed_;
    result.passed_over = status_ != kExitOk && record_.replies_taken() == 0 && !output_failed_;
    if (result.passed_over)
        return result;
    result.before = std::move(before_);
    result.text = record_.push_text(options_, slot_, peer_, status_);
    DeviceReport report = record_.device_report(status_);
    set_endpoint(report, peer_);
    result.report = std::move(report);
    return result;
}

}  // namespace tqz::cli
