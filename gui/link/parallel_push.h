// The server role's push to several devices at once, on the event loop: up to `jobs` devices
// are worked on at a time, each a tqz::DevicePushRun on its own socket (held from the TCP/IP
// link while it runs). This class only moves bytes and times: a device's readyRead hands its
// bytes to its run, one timer wakes the runs at the nearest reply deadline or paced step,
// and a device that ends gives its place to the next. Results are told in slot order as
// they become due. A run's link state, session and images go when its device ends, so what
// is kept grows with the jobs, not with the devices.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/link/device_push_run.h"
#include "core/link/push_schedule.h"

class TcpLink;

class ParallelPush : public QObject {
    Q_OBJECT
public:
    struct Told {
        int slot = 0;
        std::string address;  // the device's, as the client table held it when it began
        tqz::DevicePushEnd end;
    };
    using TellFn = std::function<void(const Told&)>;

    // `session`: the program's; its image is sent, its link state gives each run its settings
    // and is left as it was. `devices`: their slots, in the order their results are told.
    ParallelPush(tqz::Session& session, TcpLink& tcp, std::vector<int> devices, int jobs,
                 tqz::DevicePushRun::Options options, tqz::DevicePushRun::Backup backup = {},
                 QObject* parent = nullptr);
    ~ParallelPush() override;

    // `tell`: each device's result, in slot order; `ended`: after the last one.
    void start(TellFn tell, std::function<void()> ended);
    // 中止: every running device ends after the reply it waits for; those not begun are not
    // sent to.
    void abort();
    bool running() const { return running_flag_; }

private:
    struct Job;

    Job* job_of(int slot) const;
    void fill();
    void begin(int place);
    void reap();
    void rearm();
    void wake();

    tqz::Session& session_;
    TcpLink& tcp_;
    std::vector<int> slots_;
    tqz::DevicePushRun::Options options_;
    tqz::DevicePushRun::Backup backup_;
    tqz::PushSchedule<Told> schedule_;
    std::vector<std::unique_ptr<Job>> jobs_;
    QTimer timer_;
    TellFn tell_;
    std::function<void()> ended_;
    bool aborting_ = false;
    bool running_flag_ = false;
    bool reaping_ = false;
};
