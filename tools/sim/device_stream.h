// One byte stream (a TCP connection or the pseudo-terminal) to a simulated device: cuts it
// into lines, logs each line, lets the device answer it, and writes the answers, late, in
// two pieces or at the pace of a serial line when asked to.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "device_model.h"
#include "frame_log.h"
#include "line_assembler.h"
#include "serial_wire.h"

class QSocketNotifier;

namespace tqz::sim {

// When replies go out: after `delay_ms`, and with `split` in two writes `split_pause_ms`
// apart. With `baud` (0: none) the stream is a serial line at that rate in both directions:
// a command is taken when its last byte would have arrived, and each byte of a reply goes out
// when the one before it has passed. Replies always leave in the order of their commands.
struct ReplyTiming {
    int delay_ms = 0;
    bool split = false;
    int split_pause_ms = 50;
    int baud = 0;
};

class DeviceStream : public QObject {
public:
    // Writes bytes to the stream; the stream's owner keeps it valid while this object lives.
    using Sink = std::function<void(const QByteArray&)>;

    DeviceStream(DeviceModel& model, FrameLog& log, ReplyTiming timing, Sink sink, QObject* parent = nullptr);
    ~DeviceStream() override;
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    // Bytes as they were read from the stream.
    void receive(const QByteArray& bytes);

    // Replies waiting for their time (--delay, --split); further ones are dropped.
    static constexpr std::size_t kMaxQueuedChunks = 4096;
    // Received bytes still on their way over a slow line; further ones are lost, as a device
    // whose receive buffer overruns loses them.
    static constexpr std::size_t kMaxWireInput = 64 * 1024;

private:
    using Clock = std::chrono::steady_clock;

    struct Chunk {
        QByteArray bytes;
        Clock::time_point due;
    };

    void take_lines(std::string_view bytes);
    void send(const std::string& reply);
    void drain();
    void wake_at(Clock::time_point when);

    DeviceModel& model_;
    FrameLog& log_;
    ReplyTiming timing_;
    Sink sink_;
    LineAssembler lines_;
    std::deque<Chunk> queue_;
    Clock::time_point last_due_{};
    std::optional<SerialWire> wire_in_;   // with a baud rate: what the device is receiving
    std::optional<SerialWire> wire_out_;  // and what it is sending
    // The wake-up for the next due byte or chunk: a timer descriptor, to the nanosecond, for
    // the pace of a line; a millisecond timer when there is none.
    int timer_fd_ = -1;
    QSocketNotifier* timer_notifier_ = nullptr;
    QTimer timer_;
};

}  // namespace tqz::sim
