// The loop of a parallel push: take the devices that connect while a job is free, wait with
// poll for the sockets (and the listening socket) until the nearest reply deadline or step,
// let each job go as far as it can, and print the results in device order as they become
// due. Devices that are not yet served wait in the system's queue; a job's link state,
// session and images go when its device ends, so memory grows with J, not with N.
#include "cli_push_parallel.h"

#include <poll.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_driver.h"
#include "cli_push.h"
#include "cli_push_job.h"
#include "cli_runs.h"
#include "core/link/push_schedule.h"
#include "core/model/config_image.h"

namespace tqz::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct Running {
    int place = 0;
    std::unique_ptr<PushJob> job;
};

}  // namespace

int run_parallel_push(const Options& options, Console& console, LinkTrace* trace, DeviceListener& listener)
{
    const std::unique_ptr<ConfigImage> image = default_image();
    if (const int status = load_command_input(options, *image, console); status != kExitOk)
        return status;
    std::set<std::string> taken_names;
    const PushShared shared{options, console, trace, *image, taken_names};

    PushSchedule<PushJobResult> schedule(options.devices, options.jobs);
    std::vector<Running> running;
    PushResults results(options, console);
    bool output_failed = false;
    // The wait for devices counts only while no device is worked on.
    qint64 waited_ms = 0;
    QElapsedTimer idle;
    bool idle_counting = false;

    const auto tell = [&](std::vector<PushJobResult> done) {
        for (const PushJobResult& result : done) {
            if (!results.tell(result.slot, result.peer, result.before, result.text, result.status,
                              result.report))
                output_failed = true;
        }
    };

    for (;;) {
        // New devices while a job is free.
        while (schedule.can_start()) {
            std::optional<DeviceListener::Connection> connection = listener.next_connection(0);
            if (!connection)
                break;
            const int place = *schedule.start();
            running.push_back({place, std::make_unique<PushJob>(shared, std::move(connection->socket),
                                                                place + 1, std::move(connection->peer))});
        }
        const Clock::time_point now = Clock::now();
        for (Running& r : running)
            r.job->advance(now);
        // The devices that ended: their place is told or given to the next device.
        for (auto it = running.begin(); it != running.end();) {
            if (!it->job->ended()) {
                ++it;
                continue;
            }
            PushJobResult result = it->job->take_result();
            const int place = it->place;
            it = running.erase(it);
            if (result.output_failed)
                output_failed = true;
            if (result.passed_over) {
                results.passed_over(result.peer);
                schedule.give_back(place);
            } else {
                schedule.finish(place, std::move(result));
            }
        }
        tell(schedule.take_ready());
        if (output_failed) {
            console.line("cannot write standard output");
            return kExitUsage;
        }
        if (schedule.all_told())
            break;
        if (!running.empty() && idle_counting) {
            waited_ms += idle.elapsed();
            idle_counting = false;
        } else if (running.empty() && !idle_counting) {
            idle.start();
            idle_counting = true;
        }
        const qint64 wait_left = kAcceptWaitMs - waited_ms - (idle_counting ? idle.elapsed() : 0);
        if (running.empty() && wait_left <= 0) {
            results.too_few(schedule.taken());
            tell(schedule.take_rest());
            break;
        }

        std::vector<pollfd> fds;
        fds.reserve(running.size() + 1);
        for (const Running& r : running) {
            const short events = static_cast<short>((r.job->wants_read() ? POLLIN : 0) |
                                                    (r.job->wants_write() ? POLLOUT : 0));
            fds.push_back({r.job->descriptor(), events, 0});
        }
        if (schedule.can_start())
            fds.push_back({listener.descriptor(), POLLIN, 0});
        Clock::time_point until = running.empty() ? Clock::now() + std::chrono::milliseconds(wait_left)
                                                  : Clock::time_point::max();
        for (const Running& r : running) {
            if (const auto wake = r.job->wake_at())
                until = std::min(until, *wake);
        }
        int timeout_ms = -1;
        if (until != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, kAcceptWaitMs));
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready <= 0)
            continue;
        for (std::size_t i = 0; i < running.size(); ++i) {
            const short revents = fds[i].revents;
            if ((revents & POLLOUT) != 0)
                running[i].job->writable();
            if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                running[i].job->readable();
        }
    }
    return results.finish();
}

}  // namespace tqz::cli
