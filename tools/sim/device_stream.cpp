/*
 * Cuts incoming bytes into lines, logs each before the model answers it, and queues the answers
 * with due times. Queuing an answer drains the queue at once: what is due goes to the sink, and
 * one timer is armed for the front chunk. When it fires, draining resumes.
 */
#include "device_stream.h"

#include <algorithm>

namespace tqz::sim {

DeviceStream::DeviceStream(DeviceModel& model, FrameLog& log, ReplyTiming timing, Sink sink, QObject* parent)
    : QObject(parent), model_(model), log_(log), timing_(timing), sink_(std::move(sink))
{
    clock_.start();
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
}

void DeviceStream::receive(const QByteArray& bytes)
{
    for (const LinePiece& piece :
         lines_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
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
    const qint64 now = clock_.elapsed();
    // No earlier than the last queued chunk, so replies cannot interleave: with delay 0 and a 50
    // ms pause, a reply split at 0 ends at 50, and one made at 10 starts at 50.
    const qint64 due = std::max(now + timing_.delay_ms, last_due_ms_);
    if (timing_.split && bytes.size() >= 2) {
        const qsizetype half = bytes.size() / 2;
        queue_.push_back({bytes.left(half), due});
        queue_.push_back({bytes.mid(half), due + timing_.split_pause_ms});
    } else {
        queue_.push_back({bytes, due});
    }
    last_due_ms_ = queue_.back().due_ms;
    drain();
}

void DeviceStream::drain()
{
    while (!queue_.empty()) {
        const qint64 now = clock_.elapsed();
        if (queue_.front().due_ms > now) {
            timer_.start(static_cast<int>(queue_.front().due_ms - now));
            return;
        }
        const QByteArray bytes = std::move(queue_.front().bytes);
        queue_.pop_front();
        sink_(bytes);
    }
}

}  // namespace tqz::sim
