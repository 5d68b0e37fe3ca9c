// The driver's sending and receiving: what each send owes, serial and TCP/IP replies taken in
// and paired with the command they answer, the reply time-out and the replies still owed.
#include "cli_driver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/link/bulk_run.h"
#include "core/link/command_link.h"

namespace tqz::cli {

namespace {

// Which of the replies run together in `line` took it past the assembly limit: the number of
// line ends before its 600th character.
std::size_t reply_over_the_limit(std::string_view line)
{
    const std::string_view kept = line.substr(0, std::min(line.size(), kMaxReplyLine));
    return static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n'));
}

}  // namespace

void Driver::take_results(std::size_t answered)
{
    const std::vector<DispatchResult> results = record_.take_dispatched();
    for (const DispatchResult& result : results) {
        if (stop_)
            return;
        handle_reply(result, answered);
    }
}

// After the core had its turn (a tick or one send): what it sent, refused or failed. Over
// TCP/IP the reply came (or failed) within the send.
void Driver::after_send(int step, std::uint64_t writes_before, bool expected_before,
                        const std::optional<std::string>& refused, bool refusal_goes_on)
{
    const bool wrote = io_->commands_written() > writes_before;
    const Owed here{step, wrote || !refused ? io_->last_command() : *refused};

    if (const auto failure = io_->take_failure()) {
        record_.drop_dispatched();
        record_.discard_problems();  // the core's box says less than the link's reason
        raise_reply_error(link_);
        report_link_failure(here, *failure);
        stop_ = true;
        return;
    }
    if (tcp() && wrote) {
        owed_.push_back(here);
        take_results();
        owed_.clear();
    }
    if (record_.problems_pending()) {
        record_.report_boxes(here);
        if (!refusal_goes_on)
            stop_ = true;
    }
    if (!wrote || stop_)
        return;
    if (serial() && link_.expect_reply == 1) {
        if (!expected_before)  // the reply time-out counts from here
            next_timeout_tick_ = Clock::now() + tick_;
        owed_.push_back(here);
    }
}

void Driver::feed_serial(const std::string& bytes)
{
    serial_text_.append(bytes, 0, kMaxReplyLine - std::min(kMaxReplyLine, serial_text_.size()));
    SerialLineAssembler::Result line = assembler_.feed(bytes);
    if (line.status == SerialLineAssembler::Status::none)
        return;
    const std::string taken_in = std::exchange(serial_text_, {});
    if (line.status == SerialLineAssembler::Status::too_long) {
        discard_overlong_serial_reply(*session_);
        take_results(reply_over_the_limit(taken_in));
        return;
    }
    dispatch_serial_reply(*session_, line.line);
    take_results();
}

// One dispatched reply line: it answers the oldest command still owed an answer. A line
// dropped as too long can hold the replies of several commands run together; `answered`
// counts the commands before the one whose reply went over the limit, and that one is
// charged with it (often the command just sent).
void Driver::handle_reply(const DispatchResult& result, std::size_t answered)
{
    Owed owner = current();
    if (!owed_.empty()) {
        const auto index = static_cast<std::ptrdiff_t>(std::min(answered, owed_.size() - 1));
        owner = std::move(owed_[static_cast<std::size_t>(index)]);
        owed_.erase(owed_.begin(), owed_.begin() + index + 1);
    }
    if (record_.judge_reply(owner, result, expect_, options_.glyph_size))
        stop_ = true;
}

// The main window's 100 ms tick of the program (here 1/27 of the reply wait).
void Driver::timeout_tick()
{
    const bool waiting = link_.expect_reply == 1;
    check_reply_timeout(*session_);
    if (waiting && link_.expect_reply == 0) {
        record_.discard_problems();  // "No Connect", said below with the command
        const Owed owner = owed_.empty() ? current() : owed_.front();
        owed_.clear();
        report_link_failure(owner, {CliLink::FailureKind::no_answer, {}});
        stop_ = true;
    }
    record_.discard_problems();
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

// After the last command: the serial replies still owed, bounded by the reply time-out (a
// TCP/IP reply comes within its send).
void Driver::drain()
{
    if (serial()) {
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

}  // namespace tqz::cli
