// One byte stream (a TCP connection or the pseudo-terminal) to a simulated device: cuts it
// into lines, logs each line, lets the device answer it, and writes the answers, late or in
// two pieces when asked to.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

#include "device_model.h"
#include "frame_log.h"
#include "line_assembler.h"

namespace tqz::sim {

// When replies go out: after `delay_ms`, and with `split` in two writes `split_pause_ms`
// apart. Replies always leave in the order of their commands.
struct ReplyTiming {
    int delay_ms = 0;
    bool split = false;
    int split_pause_ms = 50;
};

class DeviceStream : public QObject {
public:
    // Writes bytes to the stream; the stream's owner keeps it valid while this object lives.
    using Sink = std::function<void(const QByteArray&)>;

    DeviceStream(DeviceModel& model, FrameLog& log, ReplyTiming timing, Sink sink, QObject* parent = nullptr);

    // Bytes as they were read from the stream.
    void receive(const QByteArray& bytes);

    // Replies waiting for their time (--delay, --split); further ones are dropped.
    static constexpr std::size_t kMaxQueuedChunks = 4096;

private:
    struct Chunk {
        QByteArray bytes;
        qint64 due_ms;  // on clock_
    };

    void send(const std::string& reply);
    void drain();

    DeviceModel& model_;
    FrameLog& log_;
    ReplyTiming timing_;
    Sink sink_;
    LineAssembler lines_;
    std::deque<Chunk> queue_;
    qint64 last_due_ms_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

}  // namespace tqz::sim
