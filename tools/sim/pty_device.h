// The serial link of the simulator: a pseudo-terminal whose device the program opens as
// its COM port, reached through a symbolic link at a path of the operator's choice.
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>

#include "device_model.h"
#include "device_stream.h"
#include "frame_log.h"

class QSocketNotifier;

namespace tqz::sim {

class PtyDevice : public QObject {
public:
    PtyDevice(DeviceModel& model, FrameLog& log, ReplyTiming timing);
    // Removes the link (when it still points to this pseudo-terminal) and closes it.
    ~PtyDevice() override;
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Creates the pseudo-terminal, makes its device raw and links `link_path` to it. An
    // existing symbolic link at `link_path` is replaced; any other file there is an error.
    bool open(const std::string& link_path, std::string* error);
    const std::string& device_name() const { return device_name_; }

    // Replies not yet taken by the terminal are dropped beyond this many bytes.
    static constexpr qsizetype kMaxPendingOutput = 64 * 1024;

private:
    void read_available();
    void write_pending();
    void write_bytes(const QByteArray& bytes);

    DeviceModel& model_;
    FrameLog& log_;
    ReplyTiming timing_;
    int master_ = -1;
    // Kept open so that the master never sees the terminal hung up while the program closes
    // and reopens its side.
    int slave_ = -1;
    std::string device_name_;
    std::string link_path_;
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    DeviceStream* stream_ = nullptr;
    QByteArray pending_;
};

}  // namespace tqz::sim
