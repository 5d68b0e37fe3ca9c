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
#include "cli_json.h"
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
    const bool diff = options.command == CommandKind::diff_device;
    auto image = std::make_unique<ConfigImage>();
    {
        LinkState unused;
        reset_link_state(unused);
        reset_config_image(*image, unused);
    }
    if (const int status = load_command_input(options, *image, console); status != kExitOk)
        return status;
    std::set<std::string> taken_names;
    const PushShared shared{options, console, trace, *image, taken_names};

    PushSchedule<PushJobResult> schedule(options.devices, options.jobs);
    std::vector<Running> running;
    std::FILE* human = options.json ? stderr : stdout;
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    int worst = kExitOk;
    bool output_failed = false;
    // The wait for devices counts only while no device is worked on.
    qint64 waited_ms = 0;
    QElapsedTimer idle;
    bool idle_counting = false;

    const auto tell = [&](std::vector<PushJobResult> results) {
        for (PushJobResult& result : results) {
            worst = std::max(worst, result.status);
            if (result.report)
                document.push_back(device_json(*result.report));
            const std::string text = result.before + "device " + std::to_string(result.slot) + " " +
                                     result.peer + ": " + result.text + "\n";
            if (std::fwrite(text.data(), 1, text.size(), human) != text.size() || std::fflush(human) != 0)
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
                console.line("passed over " + result.peer +
                             ": no reply before it closed or fell silent; waiting for another device");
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
            const std::size_t served = schedule.taken();
            console.line(std::to_string(served) + " of " + std::to_string(options.devices) +
                         " devices connected within " + std::to_string(kAcceptWaitMs / 1000) + " s");
            worst = std::max(worst, diff ? kExitUsage : kExitFailed);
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
    if (options.json && !print_json(document, stdout)) {
        console.line("cannot write standard output");
        return kExitUsage;
    }
    if (!diff)
        return worst == kExitOk ? kExitOk : kExitFailed;
    return worst;
}

}  // namespace tqz::cli
