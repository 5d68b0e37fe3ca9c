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
#include <ctime>
#include <filesystem>
#include <string_view>
#include <utility>

#include "cli_compare.h"
#include "cli_driver.h"
#include "cli_runs.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/device_push.h"
#include "core/link/device_scan.h"
#include "core/model/backup_files.h"
#include "core/model/field_encoding.h"
#include "core/model/settings_compare.h"
#include "core/model/settings_file.h"

namespace tqz::cli {

namespace fs = std::filesystem;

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

namespace {

std::string strip_line_end(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

PushJob::PushJob(const PushShared& shared, std::unique_ptr<QTcpSocket> socket, int slot, std::string peer)
    : shared_(shared), options_(shared.options), period_ms_(effective_period_ms(shared.options)),
      timeout_ms_(effective_timeout_ms(shared.options)), slot_(slot), peer_(std::move(peer)),
      name_("device " + std::to_string(slot) + " " + peer_),
      io_(std::make_unique<AsyncTcpLink>(std::move(socket)))
{
    reset_link_state(link_);
    link_.interface_kind = 1;
    link_.client_server = 1;
    link_.select_number = slot_;
    link_.clients[static_cast<std::size_t>(slot_)].in_use = true;
    link_.clients[static_cast<std::size_t>(slot_)].address = peer_;
    link_.tcp_connected = 1;
    link_.tcp_reply_wait_ms = timeout_ms_;
    link_.tcp_reply_later = 1;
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

PushJob::Owed PushJob::current() const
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
        identity_ = std::make_unique<ConfigImage>();
        {
            LinkState unused;
            reset_config_image(*identity_, unused);
        }
        identity_->eth_mac_address.clear();
        identity_->firmware_version.clear();
        session_ = std::unique_ptr<Session>(new Session{*identity_, link_, *io_, quiet_, shared_.trace});
        identity_sent_ = 0;
        send_identity_command();
        return;
    case Phase::backup:
    case Phase::verify:
        scratch_ = std::make_unique<ConfigImage>();
        {
            LinkState unused;
            reset_config_image(*scratch_, unused);
        }
        start_run(false, *scratch_, phase == Phase::backup ? "backup " : "verify ");
        return;
    case Phase::main:
        if (options_.command == CommandKind::send_all) {
            start_run(true, shared_.image, {});
        } else {
            scratch_ = std::make_unique<ConfigImage>();
            LinkState unused;
            reset_config_image(*scratch_, unused);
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
    if (is_mac_address_text(identity_->eth_mac_address))
        mac_ = identity_->eth_mac_address;
    if (!identity_->firmware_version.empty())
        version_ = identity_->firmware_version;
    identity_.reset();
    if (!mac_)
        say(std::string("the device did not tell its MAC address") +
            (options_.json && options_.backup_dir.empty() && !reads_into_folder(options_)
                 ? ""
                 : ": its files are named by its address"));
    begin_phase(options_.backup_dir.empty() ? Phase::main : Phase::backup);
}

void PushJob::start_run(bool send_all, ConfigImage& image, std::string label)
{
    session_ = std::unique_ptr<Session>(new Session{image, link_, *io_, prompter_, shared_.trace, this});
    run_label_ = std::move(label);
    plan_ = send_all ? send_all_plan() : read_all_plan();
    if (send_all)
        plan_.perform_step = [this](Session& s, int step) { outcome_ = perform_send_all_step(s, step); };
    plan_.paced_by_replies = true;  // one step after the other's reply, whatever the period
    expect_ = send_all ? Expect::acknowledgement : Expect::setting;
    if (start_bulk_run(*session_, true, true) != BulkStart::started) {
        report_boxes(current());
        say("the run did not start");
        ++failures_;
        phase_done(false);
        return;
    }
    in_run_ = true;
    run_going_ = true;
    next_step_ = Clock::now();
}

// The phase has ended; `completed`: its run finished and nothing failed in it.
void PushJob::phase_done(bool completed)
{
    run_going_ = false;
    link_.bulk_busy = 0;
    const Phase phase = phase_;
    in_run_ = false;
    run_label_.clear();
    switch (phase) {
    case Phase::identify:
    case Phase::ended:
        return;
    case Phase::backup:
        if (!completed || failures_ != 0) {
            say("the backup read failed: nothing was sent");
            finish(kExitFailed);
        } else if (write_backup()) {
            begin_phase(Phase::main);
        }
        return;
    case Phase::main:
        if (options_.command == CommandKind::diff_device) {
            if (!completed || failures_ != 0 || prompter_.problem_seen() || link_failure_seen_) {
                finish(kExitUsage);
                return;
            }
            compare(false);
            if (!output_failed_)
                finish(found_->empty() ? kExitOk : kExitFailed);
            return;
        }
        if (options_.command == CommandKind::send_all && completed && !stop_ && options_.verify) {
            begin_phase(Phase::verify);
            return;
        }
        if (options_.command == CommandKind::read_all && completed && failures_ == 0)
            write_folder_file();
        break;
    case Phase::verify:
        if (completed && !stop_ && failures_ == 0)
            compare(true);
        else
            completed = false;
        break;
    }
    if (output_failed_)
        return;
    const bool differs = found_ && !found_->empty();
    finish(failures_ == 0 && !differs && completed && !prompter_.problem_seen() && !link_failure_seen_
               ? kExitOk
               : kExitFailed);
}

void PushJob::finish(int status)
{
    status_ = status;
    phase_ = Phase::ended;
    session_.reset();
    scratch_.reset();
    identity_.reset();
    io_.reset();  // the connection closes now; its buffers go with it
}

bool PushJob::write_backup()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Two backups of one device within a second get a number.
    const std::string file = new_backup_path(options_.backup_dir,
                                             backup_device_name(mac_.value_or(""), address_for_file(false)),
                                             local)
                                 .string();
    const SettingsWriteResult written = write_settings_file(*scratch_, file);
    scratch_.reset();
    if (!written.ok) {
        say("backup: " + written.error + ": nothing was sent");
        ++failures_;
        finish(kExitFailed);
        return false;
    }
    if (written.replaced.characters > 0)
        say(file + ": " + std::to_string(written.replaced.characters) +
            " character(s) of the device's titles cannot stand in a settings file and were "
            "written as spaces");
    written_file_ = file;
    before_ += file + "\n";
    return true;
}

void PushJob::write_folder_file()
{
    std::string name = mac_ ? *mac_ : address_for_file(true);
    if (shared_.taken_names.contains(name)) {
        say("another device of this run reported the MAC address " + name +
            " as well: this one's file is named by its address");
        name = address_for_file(true);
    }
    shared_.taken_names.insert(name);
    const std::string file = options_.file + name + ".dat";
    const SettingsWriteResult written = write_settings_file(*scratch_, file);
    if (!written.ok) {
        say(written.error);
        output_failed_ = true;
        finish(kExitUsage);
        return;
    }
    written_file_ = file;
    if (written.replaced.characters > 0) {
        std::string lines;
        for (const int line : written.replaced.title_lines)
            lines += (lines.empty() ? "" : ", ") + std::to_string(line + 1);
        say(file + ": " + std::to_string(written.replaced.characters) + " character(s) of title line(s) " +
            lines + " cannot stand in a settings file and were written as spaces");
        ++failures_;
    }
}

// The device's settings against the file's; the lines of the differences wait for the result.
void PushJob::compare(bool verifying)
{
    found_ = compare_settings(shared_.image, *scratch_, ComparedSettings::read_back);
    scratch_.reset();
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    const bool printed = memory != nullptr && print_differences(*found_, memory, name_ + ": ");
    if (memory != nullptr)
        std::fclose(memory);
    if (buffer != nullptr) {
        before_.append(buffer, size);
        std::free(buffer);
    }
    if (!printed) {
        say("cannot write standard output");
        output_failed_ = true;
        finish(kExitUsage);
        return;
    }
    if (verifying && !found_->empty())
        say("verify: " + std::to_string(found_->size()) +
            " setting(s) differ on the device from what was sent");
}

std::string PushJob::address_for_file(bool with_port) const
{
    const std::size_t colon = peer_.rfind(':');
    const std::string address = colon == std::string::npos ? peer_ : peer_.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : peer_.substr(colon + 1);
    return file_name_part(address) + (with_port && !port.empty() ? "-" + file_name_part(port) : "");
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
    take_tcp_reply(*session_, received);
    if (received == 0) {
        discard_problems();
        results_.clear();
        link_failed("the device closed the connection");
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
        const std::optional<CliLink::Failure> failure = io_->take_failure();
        link_failed(failure && failure->kind == CliLink::FailureKind::write_failed
                        ? "cannot send: " + failure->detail
                        : "the device closed the connection");
    }
}

std::optional<PushJob::Clock::time_point> PushJob::wake_at() const
{
    if (ended())
        return std::nullopt;
    if (!link_.owed.empty())
        return link_.tcp_reply_deadline;
    if (run_going_)
        return next_step_;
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
    if (tcp_reply_overdue(*session_, now)) {
        discard_problems();  // "Answer が､きません", said below with the command
        results_.clear();
        const std::string wait = std::to_string(timeout_ms_) + " ms";
        link_failed(link_.reply_cut_short == 1 ? "the reply did not end within " + wait
                                               : "no answer within " + wait);
        return;
    }
    // With period 0 a step goes as soon as the reply before it has been handled.
    while (run_going_ && !ended() && link_.owed.empty() && now >= next_step_)
        tick(now);
}

void PushJob::tick(Clock::time_point now)
{
    const std::uint64_t writes = io_->commands_written();
    outcome_ = StepOutcome::sent;
    const int step = link_.bulk_busy;
    const BulkTickResult result = bulk_run_tick(*session_, plan_);
    step_ = step;
    next_step_ = now + std::chrono::milliseconds(period_ms_);
    const bool stopped = result.status == BulkTickStatus::stopped;
    if (stopped && result.step == 0) {
        report_boxes(current());
        if (failures_ == 0)
            report(current(), "the run stopped");
        phase_done(false);
        return;
    }
    const bool wrote = io_->commands_written() > writes;
    std::optional<std::string> refused;
    bool refusal_goes_on = false;
    if (outcome_ == StepOutcome::title_refused) {
        refused = "CA" + three_digits(step);
    } else if (outcome_ == StepOutcome::hold_time_refused) {
        refused = "ADT";
        refusal_goes_on = true;
    }
    const Owed here{step, wrote || !refused ? io_->last_command() : *refused};
    if (const auto failure = io_->take_failure()) {
        discard_problems();
        raise_reply_error(link_);
        link_.owed.clear();
        report(here, failure->kind == CliLink::FailureKind::write_failed
                         ? "cannot send: " + failure->detail
                         : "the device closed the connection");
        phase_done(false);
        return;
    }
    if (wrote && !link_.owed.empty())
        owed_ = here;
    if (problems_pending()) {
        report_boxes(here);
        if (!refusal_goes_on)
            stop_ = true;
    }
    if (stop_ && !stopped) {
        link_.owed.clear();
        phase_done(false);
        return;
    }
    if (stopped) {
        if (failures_ == 0)
            report(here, "the run stopped");
        phase_done(false);
        return;
    }
    if (result.status == BulkTickStatus::finished)
        phase_done(!stop_);
}

// A failure of the link while a reply was owed: the run ends there.
void PushJob::link_failed(const std::string& text)
{
    link_.owed.clear();
    raise_reply_error(link_);
    report(owed_ ? *owed_ : current(), text);
    owed_.reset();
    stop_ = true;
    phase_done(false);
}

// ---------------------------------------------------------------------------------------
// Replies

void PushJob::dispatched(const DispatchResult& result)
{
    results_.push_back(result);
}

void PushJob::failed(const LinkFailure& failure)
{
    link_failures_.push_back(failure);
}

void PushJob::take_results()
{
    std::vector<DispatchResult> results = std::exchange(results_, {});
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
    ++replies_taken_;
    const Owed owner = owed_ ? *owed_ : current();
    if (link_.owed.empty())
        owed_.reset();
    const std::string line = strip_line_end(result.kind == ReplyKind::too_long ? std::string() : result.line);
    if (result.kind == ReplyKind::too_long)
        reply_.reset();
    else
        reply_ = line;
    handling_reply_ = true;
    const struct EndOfReply {
        bool& flag;
        ~EndOfReply() { flag = false; }
    } end_of_reply{handling_reply_};
    if (problems_pending()) {
        report_boxes(owner);
        stop_ = true;
        return;
    }
    const auto unexpected = [&] {
        report(owner, "unexpected reply " + shown_reply(line));
        stop_ = true;
    };
    switch (expect_) {
    case Expect::anything:
        return;
    case Expect::acknowledgement:
        if (result.kind == ReplyKind::negative)
            report(owner, "the device refused the setting (GN)");
        else if (result.kind != ReplyKind::acknowledged)
            unexpected();
        return;
    case Expect::setting:
        if (result.kind == ReplyKind::negative) {
            report(owner, "the device refused the read (GN)");
            stop_ = true;
        } else if (result.kind != ReplyKind::setting) {
            unexpected();
        }
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Reports

std::string PushJob::where(const Owed& owed) const
{
    if (!in_run_)
        return owed.command;
    return run_label_ + "step " + std::to_string(owed.step) + " (" + owed.command + ")";
}

void PushJob::report(const Owed& owed, const std::string& text)
{
    if (first_failure_.empty()) {
        Owed shortened = owed;
        if (shortened.command.size() > 16)
            shortened.command = shortened.command.substr(0, 5) + "...";
        first_failure_ = where(shortened) + ": " + text;
        first_failure_detail_ = FirstFailure{in_run_ ? std::optional<int>(owed.step) : std::nullopt,
                                             owed.command, handling_reply_ ? reply_ : std::nullopt};
    }
    say(where(owed) + ": " + text);
    ++failures_;
}

void PushJob::report_boxes(const Owed& owed)
{
    for (const std::string& text : prompter_.take_problems())
        report(owed, text);
    if (!link_failures_.empty())
        link_failure_seen_ = true;
    for (const LinkFailure& failure : std::exchange(link_failures_, {}))
        report(owed, one_line(failure.text));
}

void PushJob::discard_problems()
{
    prompter_.discard_problems();
    link_failures_.clear();
}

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
    result.passed_over = status_ != kExitOk && replies_taken_ == 0 && !output_failed_;
    if (result.passed_over)
        return result;
    result.before = std::move(before_);
    DevicePushResult pushed;
    pushed.slot = slot_;
    pushed.address = peer_;
    pushed.done = status_ == kExitOk;
    pushed.stopped_at = first_failure_;
    pushed.differences = found_ ? found_->size() : 0;
    result.text = push_result_text(pushed);
    if (options_.command == CommandKind::diff_device && first_failure_.empty() && status_ != kExitUsage)
        result.text = pushed.differences == 0 ? "no difference"
                                              : std::to_string(pushed.differences) + " setting(s) differ";
    if (status_ == kExitOk && reads_into_folder(options_))
        result.text += ": " + written_file_;

    DeviceReport report;
    set_endpoint(report, peer_);
    report.mac = mac_;
    report.version = version_;
    if (!written_file_.empty())
        report.file = written_file_;
    report.differences = found_;
    const bool differs = found_ && !found_->empty();
    if (first_failure_detail_) {
        report.result = first_failure_detail_->step ? "stopped" : "failed";
        report.step = first_failure_detail_->step;
        report.command = first_failure_detail_->command;
        report.reply = first_failure_detail_->reply;
        report.error = first_failure_;
    } else if (status_ == kExitOk || (status_ == kExitFailed && differs)) {
        report.result = "done";
    } else {
        report.result = "failed";
    }
    result.report = std::move(report);
    return result;
}

}  // namespace tqz::cli
