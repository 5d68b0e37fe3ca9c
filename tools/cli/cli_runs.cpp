#include "cli_runs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "cli_compare.h"
#include "cli_glyph_files.h"
#include "cli_links.h"
#include "cli_prompter.h"
#include "glyphs/glyph_list_file.h"
#include "glyphs/glyph_transfer.h"
#include "link/bulk_run.h"
#include "link/bulk_steps.h"
#include "cp932_text.h"
#include "link/command_link.h"
#include "link/device_push.h"
#include "link/link_trace.h"
#include "link/reply_dispatch.h"
#include "link/serial_line.h"
#include "model/field_encoding.h"
#include "model/settings_file.h"

namespace tqz::cli {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// "No Connect" comes on the 27th tick of the reply time-out.
constexpr int kTimeoutTicks = kReplyTimeoutTicks + 2;
constexpr std::size_t kShownReplyChars = 60;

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

std::string strip_line_end(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A reply for a message line: printable ASCII as it is, other bytes as \xNN, cut short.
std::string shown_reply(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == kShownReplyChars) {
            shown += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
        }
    }
    shown += '"';
    return shown;
}

// Which of the replies run together in `line` took it past the assembly limit: the number of
// line ends before its 600th character.
std::size_t reply_over_the_limit(std::string_view line)
{
    const std::string_view kept = line.substr(0, std::min(line.size(), kMaxReplyLine));
    return static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n'));
}

// Whether `file` can be replaced, so that a long run does not end in a file error.
std::optional<std::string> output_problem(const std::string& file)
{
    std::error_code ec;
    const fs::path path(file);
    if (fs::is_directory(path, ec))
        return file + " is a folder";
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, ec))
        return "cannot write " + file + ": the folder " + folder.string() + " does not exist";
    if (access(folder.c_str(), W_OK) != 0)
        return "cannot write " + file + ": " + std::strerror(errno);
    return std::nullopt;
}

// A device a push has connected already: its link, the server slot it is shown in and its
// address.
struct PushedDevice {
    std::unique_ptr<CliLink> link;
    int slot = 1;
    std::string peer;
};

class Driver {
public:
    Driver(const Options& options, Console& console, LinkTrace* trace, PushedDevice device = {})
        : options_(options), console_(console), period_ms_(effective_period_ms(options)),
          timeout_ms_(effective_timeout_ms(options)),
          tick_(std::max(1, (timeout_ms_ + kTimeoutTicks / 2) / kTimeoutTicks)), trace_(trace),
          io_(std::move(device.link)), slot_(device.slot), peer_(std::move(device.peer))
    {
    }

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
    void dispatch_tcp();
    void feed_serial(const std::string& bytes);
    void handle_reply(const DispatchResult& result, const std::string& text, std::size_t answered = 0);
    void timeout_tick();
    void pump_serial(Clock::time_point deadline, const std::function<bool()>& done);
    bool take_in_tcp_reply();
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
    std::string tcp_text_;     // the TCP reply taken in so far, for messages
    std::string serial_text_;  // the start of the serial line taken in so far, up to the limit
    std::deque<Owed> owed_;

    bool in_run_ = false;
    int step_ = 0;
    Expect expect_ = Expect::anything;
    bool stop_ = false;
    int failures_ = 0;
    bool output_failed_ = false;
    std::optional<std::string> reply_;  // the last reply line, for `send`
};

int Driver::run()
{
    reset_link_state(link_);
    reset_config_image(*image_, link_);
    if (const int status = load_input(); status != kExitOk)
        return status;
    if (const int status = open_link(); status != kExitOk)
        return options_.command == CommandKind::diff_device ? kExitUsage : status;  // diff: 1 is "differ"

    bool completed = false;
    switch (options_.command) {
    case CommandKind::send_line:
        return run_send_line();
    case CommandKind::diff_device:
        return run_diff();
    case CommandKind::send_all:
        completed = run_settings(true);
        if (completed && !stop_ && options_.verify && !dry_run())
            completed = verify();
        break;
    case CommandKind::read_all:
        completed = run_settings(false);
        break;
    case CommandKind::glyphs_read:
        completed = run_glyphs(GlyphBulkMode::read_all);
        break;
    case CommandKind::glyphs_register:
        completed = run_glyphs(GlyphBulkMode::register_all);
        break;
    case CommandKind::glyphs_convert:
    case CommandKind::glyphs_bmp:
    case CommandKind::diff_files:
    case CommandKind::scan:
    case CommandKind::none:
        return kExitUsage;
    }
    console_.end_progress();
    if (output_failed_)
        return kExitUsage;
    if (completed && failures_ == 0) {
        if (const int status = write_output(); status != kExitOk)
            return status;
    }
    return failures_ == 0 && differences_ == 0 && completed && !prompter_.problem_seen() ? kExitOk
                                                                                         : kExitFailed;
}

// ---------------------------------------------------------------------------------------
// Comparing with the device

// The read-all run into a scratch image, leaving the image read from the file untouched.
bool Driver::read_into_scratch()
{
    scratch_ = std::make_unique<ConfigImage>();
    LinkState unused;
    reset_config_image(*scratch_, unused);
    session_ = std::unique_ptr<Session>(new Session{*scratch_, link_, *io_, prompter_, trace_});
    const bool completed = run_settings(false);
    session_ = std::unique_ptr<Session>(new Session{*image_, link_, *io_, prompter_, trace_});
    return completed && !stop_ && failures_ == 0;
}

int Driver::run_diff()
{
    const bool read = read_into_scratch();
    console_.end_progress();
    if (output_failed_ || !read || prompter_.problem_seen())
        return kExitUsage;
    if (dry_run())
        return kExitOk;  // nothing was read
    const std::vector<SettingDifference> found = compare_settings(*image_, *scratch_,
                                                                  ComparedSettings::read_back);
    differences_ = found.size();
    if (!print_differences(found, stdout, difference_prefix_)) {
        console_.line("cannot write standard output");
        return kExitUsage;
    }
    return found.empty() ? kExitOk : kExitFailed;
}

// After a send-all run: what the device holds now, compared with what was sent.
bool Driver::verify()
{
    run_label_ = "verify ";
    const bool read = read_into_scratch();
    run_label_.clear();
    if (!read)
        return false;
    const std::vector<SettingDifference> found = compare_settings(*image_, *scratch_,
                                                                  ComparedSettings::read_back);
    differences_ = found.size();
    if (!print_differences(found, stdout, difference_prefix_)) {
        console_.line("cannot write standard output");
        output_failed_ = true;
        return false;
    }
    if (!found.empty())
        console_.line("verify: " + std::to_string(found.size()) +
                      " setting(s) differ on the device from what was sent");
    return true;
}

// ---------------------------------------------------------------------------------------
// Files

int Driver::load_input()
{
    ConfigImage& image = *image_;
    switch (options_.command) {
    case CommandKind::send_all:
    case CommandKind::diff_device: {
        const SettingsReadResult read = read_settings_file(image, options_.file);
        if (!read.ok) {
            console_.line(read.error_line != 0 ? options_.file + ": " + read.error : read.error);
            return kExitUsage;
        }
        if (read.short_file()) {
            console_.line(
                options_.file + " holds " + std::to_string(read.line_count) + " of the " +
                std::to_string(kSettingsFileLines) +
                " lines; the settings past its end keep their defaults, the titles there are empty");
        }
        return kExitOk;
    }
    case CommandKind::glyphs_register:
        return load_glyph_list(image, options_.glyph_size, options_.file, console_);
    case CommandKind::read_all:
    case CommandKind::glyphs_read:
        if (options_.link != LinkKind::dry_run) {
            if (const auto problem = output_problem(options_.file)) {
                console_.line(*problem);
                return kExitUsage;
            }
        }
        return kExitOk;
    case CommandKind::send_line:
    case CommandKind::glyphs_convert:
    case CommandKind::glyphs_bmp:
    case CommandKind::diff_files:
    case CommandKind::scan:
    case CommandKind::none:
        break;
    }
    return kExitOk;
}

int Driver::write_output()
{
    if (dry_run())
        return kExitOk;  // nothing was read
    if (options_.command == CommandKind::read_all) {
        const SettingsWriteResult written = write_settings_file(*image_, options_.file);
        if (!written.ok) {
            console_.line(written.error);
            return kExitUsage;
        }
        if (written.replaced.characters > 0) {
            std::string lines;
            for (const int line : written.replaced.title_lines)
                lines += (lines.empty() ? "" : ", ") + std::to_string(line + 1);
            console_.line(options_.file + ": " + std::to_string(written.replaced.characters) +
                          " character(s) of title line(s) " + lines +
                          " cannot stand in a settings file and were written as spaces");
            ++failures_;
        }
    } else if (options_.command == CommandKind::glyphs_read) {
        std::string error;
        if (!write_glyph_list_file(*image_, options_.glyph_size, options_.file, &error)) {
            console_.line("cannot write " + options_.file + ": " + error);
            return kExitUsage;
        }
    }
    return kExitOk;
}

// ---------------------------------------------------------------------------------------
// The link

int Driver::open_link()
{
    if (io_) {  // a device of a push
        session_ = std::unique_ptr<Session>(new Session{*image_, link_, *io_, prompter_, trace_});
        set_up_link_state();
        return kExitOk;
    }
    OpenResult opened;
    switch (options_.link) {
    case LinkKind::tcp_client:
        opened = open_tcp_client(options_.host, options_.port, timeout_ms_);
        break;
    case LinkKind::tcp_server:
        opened = open_tcp_server(options_.host, options_.port, kAcceptWaitMs, timeout_ms_, console_);
        break;
    case LinkKind::serial:
        opened = open_serial(options_.serial_device, timeout_ms_);
        break;
    case LinkKind::dry_run:
        opened = open_dry_run(stdout);
        break;
    case LinkKind::none:
        return kExitUsage;
    }
    if (!opened.link) {
        console_.line(opened.error);
        return opened.exit_status;
    }
    io_ = std::move(opened.link);
    if (trace_) {
        trace_->set_serial_name("serial " + (dry_run() ? std::string("(dry run)") : options_.serial_device));
        trace_->set_tcp_peer(options_.host + ":" + std::to_string(options_.port));
    }
    session_ = std::unique_ptr<Session>(new Session{*image_, link_, *io_, prompter_, trace_});
    set_up_link_state();
    return kExitOk;
}

void Driver::set_up_link_state()
{
    link_.rs_control = options_.rs485_address ? 1 : 0;
    link_.tcp_reply_wait_ms = timeout_ms_;  // counted from each send
    link_.target_address = options_.rs485_address.value_or(0);
    io_->set_rs485(is_rs485(link_));
    if (tcp()) {
        link_.interface_kind = 1;
        const bool server = options_.link == LinkKind::tcp_server;
        link_.client_server = server ? 1 : 0;
        // The server role's device sits in its slot (1 unless a push has many); the client
        // role uses host 0.
        link_.select_number = server ? slot_ : 0;
        if (server) {
            link_.clients[static_cast<std::size_t>(slot_)].in_use = true;
            link_.clients[static_cast<std::size_t>(slot_)].address = peer_;
        }
        link_.tcp_connected = 1;
    } else {
        link_.interface_kind = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Reports

std::string Driver::where(const Owed& owed) const
{
    if (!in_run_)
        return owed.command;
    return run_label_ + "step " + std::to_string(owed.step) + " (" + owed.command + ")";
}

void Driver::report(const Owed& owed, const std::string& text)
{
    if (first_failure_.empty()) {
        // For the one line of a push: a long command (a title) by its start.
        Owed shortened = owed;
        if (shortened.command.size() > 16)
            shortened.command = shortened.command.substr(0, 5) + "...";
        first_failure_ = where(shortened) + ": " + text;
    }
    console_.line(where(owed) + ": " + text);
    ++failures_;
}

void Driver::report_boxes(const Owed& owed)
{
    for (const std::string& text : prompter_.take_problems())
        report(owed, text);
}

void Driver::report_link_failure(const Owed& owed, const CliLink::Failure& failure)
{
    const std::string wait = std::to_string(timeout_ms_) + " ms";
    switch (failure.kind) {
    case CliLink::FailureKind::no_answer:
        if (in_run_)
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

// ---------------------------------------------------------------------------------------
// Sending and receiving

// After the core had its turn (a tick or one send): what it sent, refused or failed.
void Driver::after_send(int step, std::uint64_t writes_before, bool expected_before,
                        const std::optional<std::string>& refused, bool refusal_goes_on)
{
    const bool wrote = io_->commands_written() > writes_before;
    const Owed here{step, wrote || !refused ? io_->last_command() : *refused};
    const bool notified = io_->take_reply_notification();

    if (const auto failure = io_->take_failure()) {
        prompter_.discard_problems();  // the core's box says less than the link's reason
        raise_reply_error(link_);
        report_link_failure(here, *failure);
        stop_ = true;
        return;
    }
    if (prompter_.has_pending()) {
        report_boxes(here);
        if (!refusal_goes_on)
            stop_ = true;
    }
    if (!wrote || stop_)
        return;
    if (tcp()) {
        owed_.push_back(here);
        if (notified)
            dispatch_tcp();
    } else if (serial() && link_.expect_reply == 1) {
        if (!expected_before)  // the reply time-out counts from here
            next_timeout_tick_ = Clock::now() + tick_;
        owed_.push_back(here);
    }
}

void Driver::dispatch_tcp()
{
    // The text of this receive as the assembly takes it, kept for messages and `send`.
    const long received = std::clamp<long>(link_.socket_rx_len, 0, static_cast<long>(link_.socket_rx.size()));
    const void* zero = std::memchr(link_.socket_rx.data(), 0, static_cast<std::size_t>(received));
    std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                         link_.socket_rx.data())
                              : static_cast<std::size_t>(received);
    length = std::min(length, kMaxReplyLine);
    const std::string_view chunk(link_.socket_rx.data(), length);
    if (link_.socket_line_pending == 1)
        tcp_text_.append(chunk);
    else
        tcp_text_.assign(chunk);

    const DispatchResult result = dispatch_socket_reply(*session_);
    if (result.kind == ReplyKind::incomplete)
        return;
    std::string text = std::exchange(tcp_text_, {});
    if (result.kind == ReplyKind::too_long) {
        handle_reply(result, {}, reply_over_the_limit(text));
        return;
    }
    handle_reply(result, text);
}

void Driver::feed_serial(const std::string& bytes)
{
    serial_text_.append(bytes, 0, kMaxReplyLine - std::min(kMaxReplyLine, serial_text_.size()));
    SerialLineAssembler::Result line = assembler_.feed(bytes);
    if (line.status == SerialLineAssembler::Status::none)
        return;
    const std::string taken_in = std::exchange(serial_text_, {});
    if (line.status == SerialLineAssembler::Status::too_long) {
        handle_reply(discard_overlong_serial_reply(*session_), {}, reply_over_the_limit(taken_in));
        return;
    }
    std::string text = line.line;
    if (is_rs485(link_))
        text.erase(0, std::min<std::size_t>(2, text.size()));  // the unit's address
    const DispatchResult result = dispatch_serial_reply(*session_, line.line);
    handle_reply(result, text);
}

// One dispatched reply line: it answers the oldest command still owed an answer. A line
// dropped as too long can hold the replies of several commands run together; `answered`
// counts the commands before the one whose reply went over the limit, and that one is
// charged with it (often the command just sent).
void Driver::handle_reply(const DispatchResult& result, const std::string& text, std::size_t answered)
{
    Owed owner = current();
    if (!owed_.empty()) {
        const auto index = static_cast<std::ptrdiff_t>(std::min(answered, owed_.size() - 1));
        owner = std::move(owed_[static_cast<std::size_t>(index)]);
        owed_.erase(owed_.begin(), owed_.begin() + index + 1);
    }
    const std::string line = strip_line_end(text);
    // A line dropped as too long was never taken in: `send` has no reply to print.
    if (result.kind == ReplyKind::too_long)
        reply_.reset();
    else
        reply_ = line;
    if (prompter_.has_pending()) {  // error codes, MENU, malformed replies; GN outside a run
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
            report(owner, "the device refused the setting (GN)");  // the run goes on
        else if (result.kind != ReplyKind::acknowledged)
            unexpected();
        return;
    case Expect::setting:
    case Expect::glyph: {
        const ReplyKind wanted = expect_ == Expect::setting ? ReplyKind::setting : ReplyKind::glyph;
        if (result.kind == ReplyKind::negative) {
            report(owner, "the device refused the read (GN)");
            stop_ = true;
        } else if (result.kind != wanted ||
                   (wanted == ReplyKind::glyph && result.glyph_size != options_.glyph_size)) {
            unexpected();  // also a glyph of another size (it went into that size's store)
        }
        return;
    }
    }
}

// The main window's 100 ms tick of the program (here 1/27 of the reply wait).
void Driver::timeout_tick()
{
    const bool waiting = link_.expect_reply == 1;
    check_reply_timeout(*session_);
    if (waiting && link_.expect_reply == 0) {
        prompter_.discard_problems();  // "No Connect", said below with the command
        const Owed owner = owed_.empty() ? current() : owed_.front();
        owed_.clear();
        report_link_failure(owner, {CliLink::FailureKind::no_answer, {}});
        stop_ = true;
    }
    prompter_.discard_problems();
}

// Serial: takes in what the device sends and runs the time-out ticks, until `done` says so
// or `deadline` has passed. When `done` holds at once, the bytes already there are taken in.
void Driver::pump_serial(Clock::time_point deadline, const std::function<bool()>& done)
{
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        if (done() || now >= deadline) {
            std::string bytes;
            if (!io_->read_serial(0, bytes)) {
                report_link_failure(current(), *io_->take_failure());
                stop_ = true;
            } else if (!bytes.empty()) {
                feed_serial(bytes);
            }
            return;
        }
        if (now >= next_timeout_tick_) {
            timeout_tick();
            next_timeout_tick_ = std::max(next_timeout_tick_ + tick_, now);
            continue;
        }
        const auto until = std::min(deadline, next_timeout_tick_);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        std::string bytes;
        if (!io_->read_serial(static_cast<int>(std::max<long long>(1, wait)), bytes)) {
            report_link_failure(current(), *io_->take_failure());
            stop_ = true;
            return;
        }
        if (!bytes.empty())
            feed_serial(bytes);
    }
}

// TCP: one more receive for a reply still owed. False when nothing came: a reply whose start
// was taken in is then reported; otherwise the replies came merged and nothing is owed.
bool Driver::take_in_tcp_reply()
{
    const bool half = link_.socket_line_pending == 1;
    const Owed owner = owed_.empty() ? current() : owed_.front();
    await_tcp_reply(*session_);
    const bool notified = io_->take_reply_notification();
    if (const auto failure = io_->take_failure()) {
        prompter_.discard_problems();
        if (failure->kind == CliLink::FailureKind::no_answer && !half) {
            // Not a failure: the replies came merged. Take back the error await_tcp_reply
            // raised, from the run as well.
            link_.reply_error = 0;
            link_.bulk_error = 0;
            owed_.clear();
            return false;
        }
        raise_reply_error(link_);
        if (failure->kind == CliLink::FailureKind::no_answer)
            report(owner, "the reply did not end within " + std::to_string(timeout_ms_) + " ms");
        else
            report_link_failure(owner, *failure);
        stop_ = true;
        return false;
    }
    if (notified)
        dispatch_tcp();
    return true;
}

// After the last command: the replies still owed, bounded on TCP/IP by the reply deadline of
// the last send and on serial by the reply time-out.
void Driver::drain()
{
    if (tcp()) {
        while (!stop_ && (link_.socket_line_pending == 1 || !owed_.empty())) {
            if (!take_in_tcp_reply())
                return;
        }
    } else if (serial()) {
        while (!stop_ && !owed_.empty()) {
            const std::size_t before = owed_.size();
            // While the core waits for a reply its own time-out bounds the wait; otherwise
            // one reply wait without a line ends it (replies that came together are one line).
            const Clock::time_point deadline = link_.expect_reply == 1
                                                   ? Clock::time_point::max()
                                                   : Clock::now() + std::chrono::milliseconds(timeout_ms_);
            pump_serial(deadline, [&] { return owed_.size() < before; });
            if (owed_.size() >= before && link_.expect_reply == 0) {
                owed_.clear();
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The commands

int Driver::run_send_line()
{
    const std::string command = options_.line + "\r\n";
    const std::uint64_t writes = io_->commands_written();
    const bool expected = link_.expect_reply == 1;
    send_command(*session_, command);
    after_send(0, writes, expected, std::nullopt, false);
    if (!stop_ && serial())
        pump_serial(Clock::time_point::max(), [&] { return link_.expect_reply == 0; });
    if (!stop_)
        drain();
    if (output_failed_)
        return kExitUsage;
    if (reply_) {
        std::string out = *reply_ + "\n";
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            console_.line("cannot write standard output");
            return kExitUsage;
        }
    }
    return failures_ == 0 && !prompter_.problem_seen() ? kExitOk : kExitFailed;
}

bool Driver::run_settings(bool send_all)
{
    BulkRunPlan plan = send_all ? send_all_plan() : read_all_plan();
    StepOutcome outcome = StepOutcome::sent;
    if (send_all) {
        // The core's step table, with the outcome of each step kept for the report.
        plan.perform_step = [&outcome](Session& s, int step) { outcome = perform_send_all_step(s, step); };
    }
    if (start_bulk_run(*session_, true, true) != BulkStart::started) {
        report_boxes(current());
        console_.line("the run did not start");
        return false;
    }
    PacedRun paced;
    paced.name = send_all ? "send-all" : "read-all";
    paced.total = plan.step_count;
    paced.expect = send_all ? Expect::acknowledgement : Expect::setting;
    paced.tick = [&] {
        TickInfo info;
        info.step = link_.bulk_busy;
        outcome = StepOutcome::sent;
        const BulkTickResult result = bulk_run_tick(*session_, plan);
        info.stopped = result.status == BulkTickStatus::stopped;
        info.performed = result.step != 0;
        info.finished = result.status == BulkTickStatus::finished;
        info.done = info.step;
        info.percent_text = result.percent_text;
        if (outcome == StepOutcome::title_refused) {
            info.refused = "CA" + three_digits(info.step);
        } else if (outcome == StepOutcome::hold_time_refused) {
            info.refused = "ADT";
            info.refusal_goes_on = true;
        }
        return info;
    };
    const bool completed = run_paced(paced);
    link_.bulk_busy = 0;
    return completed;
}

bool Driver::run_glyphs(GlyphBulkMode mode)
{
    const GlyphSize size = options_.glyph_size;
    if (start_glyph_bulk(*session_, size, mode) != GlyphBulkStart::started) {
        report_boxes(current());
        console_.line("the run did not start");
        return false;
    }
    const bool reading = mode == GlyphBulkMode::read_all;
    PacedRun paced;
    paced.name = std::string(reading ? "glyphs read " : "glyphs register ") + size_name(size);
    paced.total = glyph_geometry(size).registrations;
    paced.expect = reading ? Expect::glyph : Expect::acknowledgement;
    paced.waits_for_each_reply = reading;
    paced.tick = [&, size] {
        TickInfo info;
        info.step = image_->glyph_index + 1;
        const GlyphBulkTick tick = glyph_bulk_tick(*session_, size);
        info.finished = tick.finished;
        info.done = tick.finished ? paced.total : image_->glyph_index;
        info.percent_text = tick.percent_text;
        return info;
    };
    const bool completed = run_paced(paced);
    link_.glyph_bulk = 0;
    link_.glyph_transfer_busy = 0;
    return completed;
}

// One step per period (with period 0: as soon as the previous reply has been handled or has
// timed out), until the run finishes or something fails; then the replies still owed.
bool Driver::run_paced(const PacedRun& paced)
{
    in_run_ = true;
    expect_ = dry_run() ? Expect::anything : paced.expect;
    const auto period = std::chrono::milliseconds(period_ms_);
    Clock::time_point next_step = Clock::now();
    next_timeout_tick_ = next_step + tick_;
    bool finished = false;

    while (!stop_) {
        // Wait for the step's time, taking in serial replies meanwhile.
        if (serial()) {
            if (period_ms_ == 0)
                pump_serial(Clock::time_point::max(), [&] { return link_.expect_reply == 0; });
            else
                pump_serial(next_step, [] { return false; });
            if (stop_)
                break;
        } else if (period_ms_ > 0) {
            std::this_thread::sleep_until(next_step);
        }
        const Clock::time_point started = Clock::now();
        next_step = started + period;

        const std::uint64_t writes = io_->commands_written();
        const bool expected = link_.expect_reply == 1;
        const bool busy_before = link_.glyph_transfer_busy == 1;
        const TickInfo info = paced.tick();
        step_ = info.step;
        if (info.stopped && !info.performed) {
            report_boxes(current());
            if (failures_ == 0)
                report(current(), "the run stopped");
            break;
        }
        after_send(info.step, writes, expected, info.refused, info.refusal_goes_on);
        console_.progress(paced.name, info.done, paced.total, info.percent_text);
        if (info.stopped) {
            if (failures_ == 0)
                report(current(), "the run stopped");
            break;
        }
        if (info.finished) {
            finished = true;
            break;
        }
        const bool wrote = io_->commands_written() > writes;
        if (dry_run() && paced.waits_for_each_reply && wrote) {
            // Nobody answers a dry run: each request counts as answered, so every request
            // of the run is shown.
            link_.glyph_transfer_busy = 0;
            ++image_->glyph_index;
        } else if (tcp() && paced.waits_for_each_reply && !wrote && busy_before && !stop_) {
            // The glyph asked for is owed but no further command will fetch the rest of it.
            if (link_.socket_line_pending == 1)
                take_in_tcp_reply();
            else {
                report(current(), "no glyph came");
                stop_ = true;
            }
        }
        if (tcp() && period_ms_ == 0) {
            // The reply came in pieces: with no period to wait, the next step goes once the
            // rest is in (every receive ends at the deadline of the step's send), so replies
            // never run together.
            while (!stop_ && link_.socket_line_pending == 1 && take_in_tcp_reply()) {}
        }
    }
    if (finished && !stop_)
        drain();
    console_.end_progress();
    return finished && !stop_;
}

// send-all to every device that connects, one after the other; one line of result each.
int run_push(const Options& options, Console& console, LinkTrace* trace)
{
    ServerDevices devices = open_tcp_server_devices(options.host, options.port, options.devices,
                                                    kAcceptWaitMs, effective_timeout_ms(options), console);
    if (!devices.error.empty())
        console.line(devices.error);
    if (devices.links.empty())
        return devices.exit_status == 0 ? kExitFailed : devices.exit_status;
    bool all_done = devices.exit_status == 0;
    for (std::size_t i = 0; i < devices.links.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const std::string name = "device " + std::to_string(slot) + " " + devices.peers[i];
        console.set_prefix(name + ": ");
        Driver driver(options, console, trace, {std::move(devices.links[i]), slot, devices.peers[i]});
        driver.set_difference_prefix(name + ": ");
        const int status = driver.run();
        console.set_prefix({});
        if (status == kExitUsage && driver.first_failure().empty())
            return status;  // the file or the output: the same for every device
        DevicePushResult result;
        result.slot = slot;
        result.address = devices.peers[i];
        result.done = status == kExitOk;
        result.stopped_at = driver.first_failure();
        result.differences = driver.differences();
        all_done = all_done && status == kExitOk;
        const std::string line = name + ": " + push_result_text(result) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
            console.line("cannot write standard output");
            return kExitUsage;
        }
    }
    return all_done ? kExitOk : kExitFailed;
}

}  // namespace

int run_tool(const Options& options, Console& console)
{
    std::unique_ptr<LinkTrace> trace;
    std::FILE* trace_file = nullptr;
    if (!options.trace_file.empty()) {
        trace_file = std::fopen(options.trace_file.c_str(), "wb");
        if (trace_file == nullptr) {
            console.line("cannot write " + options.trace_file + ": " + std::strerror(errno));
            return kExitUsage;
        }
        trace = std::make_unique<LinkTrace>(1);  // every line goes to the file at once
        trace->set_title_text(tools::cp932_to_utf8);
        trace->set_on_line([trace_file](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), trace_file);
            std::fputc('\n', trace_file);
        });
    }
    int status = kExitOk;
    if (options.devices > 0) {
        status = run_push(options, console, trace.get());
    } else {
        Driver driver(options, console, trace.get());
        status = driver.run();
    }
    if (trace_file != nullptr) {
        const bool failed = std::ferror(trace_file) != 0;
        if (std::fclose(trace_file) != 0 || failed) {
            console.line("cannot write " + options.trace_file);
            return kExitUsage;
        }
    }
    return status;
}

}  // namespace tqz::cli
