/*
 * Received bytes are cut into lines, each line is logged and answered by the model, and the
 * answers leave through the sink when their time comes. Without a baud rate, receive() handles the
 * bytes at once; with one, they first pass through wire_in_, and answers pass through wire_out_.
 * Both ways end in drain(), which moves whatever is due and arms one wake-up for the earliest
 * thing still waiting, so the work goes on without blocking the event loop.
 */
#include "device_stream.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tqz::sim {

DeviceStream::DeviceStream(DeviceModel& model, FrameLog& log, ReplyTiming timing, Sink sink, QObject* parent)
    : QObject(parent), model_(model), log_(log), timing_(timing), sink_(std::move(sink))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
    if (timing_.baud > 0) {
        wire_in_.emplace(timing_.baud);
        wire_out_.emplace(timing_.baud);
        // steady_clock is CLOCK_MONOTONIC, so the wire's times arm the descriptor as they are.
        timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timer_fd_ >= 0) {
            timer_notifier_ = new QSocketNotifier(timer_fd_, QSocketNotifier::Read, this);
            QObject::connect(timer_notifier_, &QSocketNotifier::activated, this, [this] {
                std::uint64_t expirations = 0;
                // Reading resets the expiration count; left unread, the descriptor would stay
                // readable and the notifier would keep firing. The count itself is not needed,
                // since drain() goes by the clock.
                [[maybe_unused]] const ssize_t ignored = ::read(timer_fd_, &expirations, sizeof expirations);
                drain();
            });
        }
    }
}

DeviceStream::~DeviceStream()
{
    // The notifier goes before its descriptor is closed; left to the QObject parent, it would be
    // deleted only after this body and outlive the descriptor.
    delete timer_notifier_;
    if (timer_fd_ >= 0)
        ::close(timer_fd_);
}

void DeviceStream::receive(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (wire_in_) {
        // The inner min keeps the unsigned subtraction from wrapping: 65000 pending leaves room
        // for 536, and a full wire for 0.
        const std::size_t room = kMaxWireInput - std::min(kMaxWireInput, wire_in_->pending());
        wire_in_->push(view.substr(0, room), Clock::now());
    } else {
        take_lines(view);
    }
    drain();
}

void DeviceStream::take_lines(std::string_view bytes)
{
    for (const LinePiece& piece : lines_.feed(bytes)) {
        if (piece.kind == LinePiece::Kind::line) {
            log_.frame(piece.bytes);
            send(model_.handle_frame(piece.bytes));
        } else {
            log_.overlong();
            send(model_.handle_overlong(piece.bytes));
        }
    }
}

void DeviceStream::send(const std::string& reply)
{
    // Room for two chunks is required even for an unsplit reply, so a split one is never queued by
    // half.
    if (reply.empty() || queue_.size() + 2 > kMaxQueuedChunks)
        return;
    const QByteArray bytes(reply.data(), static_cast<qsizetype>(reply.size()));
    // Due times never decrease, which lets drain() look only at the front. With no delay and a 50
    // ms split, a second reply made 10 ms after the first starts at 50, not 10.
    const Clock::time_point due = std::max(Clock::now() + std::chrono::milliseconds(timing_.delay_ms),
                                           last_due_);
    if (timing_.split && bytes.size() >= 2) {
        // An odd byte goes to the second piece: 5 bytes leave as 2 and 3.
        const qsizetype half = bytes.size() / 2;
        queue_.push_back({bytes.left(half), due});
        queue_.push_back({bytes.mid(half), due + std::chrono::milliseconds(timing_.split_pause_ms)});
    } else {
        queue_.push_back({bytes, due});
    }
    last_due_ = queue_.back().due;
}

void DeviceStream::drain()
{
    const Clock::time_point now = Clock::now();
    if (wire_in_) {
        const std::string arrived = wire_in_->take_due(now);
        if (!arrived.empty())
            take_lines(arrived);  // may queue replies that are due at once
    }
    while (!queue_.empty() && queue_.front().due <= now) {
        const QByteArray bytes = std::move(queue_.front().bytes);
        queue_.pop_front();
        if (wire_out_)
            wire_out_->push(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), now);
        else
            sink_(bytes);
    }
    if (wire_out_) {
        const std::string passed = wire_out_->take_due(now);
        if (!passed.empty())
            sink_(QByteArray(passed.data(), static_cast<qsizetype>(passed.size())));
    }
    std::optional<Clock::time_point> next;
    const auto earliest = [&next](std::optional<Clock::time_point> when) {
        if (when && (!next || *when < *next))
            next = when;
    };
    if (!queue_.empty())
        earliest(queue_.front().due);
    if (wire_in_)
        earliest(wire_in_->next_due());
    if (wire_out_)
        earliest(wire_out_->next_due());
    if (next)
        wake_at(*next);
}

void DeviceStream::wake_at(Clock::time_point when)
{
    if (timer_fd_ >= 0) {
        const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
            when.time_since_epoch());
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(since_epoch.count() / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(since_epoch.count() % 1'000'000'000);
        if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
            at.it_value.tv_nsec = 1;  // zero would disarm it
        if (::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
            return;
    }
    // Never early: a millisecond timer waits for the whole millisecond the time falls in.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    // A time already past gives 0, which fires on the next pass of the event loop. A wake-up cut
    // short by the upper bound does no harm, as drain() finds nothing due and arms again.
    timer_.start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30)));
}

}  // namespace tqz::sim
