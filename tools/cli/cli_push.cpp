// push: send-all, read-all DIR/ or diff to every device that connects, one after the other
// (--jobs 1; more jobs: cli_push_parallel.cpp), one line of result each (and one JSON
// document of them all with --json).
#include "cli_push.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "cli_driver.h"
#include "cli_json.h"
#include "cli_links.h"
#include "cli_push_parallel.h"
#include "cli_runs.h"

namespace tqz::cli {

PushResults::PushResults(const Options& options, Console& console) : options_(options), console_(console) {}

bool PushResults::tell(int slot, const std::string& peer, const std::string& before, const std::string& text,
                       int status, const std::optional<DeviceReport>& report)
{
    worst_ = std::max(worst_, status);
    if (report)
        document_.push_back(device_json(*report));
    std::FILE* human = options_.json ? stderr : stdout;
    const std::string lines = before + "device " + std::to_string(slot) + " " + peer + ": " + text + "\n";
    return std::fwrite(lines.data(), 1, lines.size(), human) == lines.size() && std::fflush(human) == 0;
}

void PushResults::passed_over(const std::string& peer)
{
    console_.line("passed over " + peer +
                  ": no reply before it closed or fell silent; waiting for another device");
}

void PushResults::too_few(std::size_t served)
{
    console_.line(std::to_string(served) + " of " + std::to_string(options_.devices) +
                  " devices connected within " + std::to_string(kAcceptWaitMs / 1000) + " s");
    worst_ = std::max(worst_, options_.command == CommandKind::diff_device ? kExitUsage : kExitFailed);
}

int PushResults::finish()
{
    if (options_.json && !print_json(document_, stdout)) {
        console_.line("cannot write standard output");
        return kExitUsage;
    }
    // diff: 1 when a device differs, 2 when one could not be compared (or did not come).
    if (options_.command != CommandKind::diff_device)
        return worst_ == kExitOk ? kExitOk : kExitFailed;
    return worst_;
}

int run_push(const Options& options, Console& console, LinkTrace* trace)
{
    std::string error;
    const std::unique_ptr<DeviceListener> listener = DeviceListener::open(options.host, options.port,
                                                                          options.allowed, console, error);
    if (!listener) {
        console.line(error);
        return kExitUsage;
    }
    if (options.jobs > 1)
        return run_parallel_push(options, console, trace, *listener);
    PushResults results(options, console);
    std::set<std::string> taken_names;  // read-all DIR/: one file per MAC address
    // Only live devices count: a connection that closes, or never answers, before its first
    // reply gives its place back, and the time spent on it does not count against the wait.
    int served = 0;
    qint64 waited_ms = 0;
    while (served < options.devices) {
        QElapsedTimer clock;
        clock.start();
        std::optional<DeviceListener::Device> device = listener->next(
            static_cast<int>(std::max<qint64>(0, kAcceptWaitMs - waited_ms)), effective_timeout_ms(options));
        waited_ms += clock.elapsed();
        if (!device) {
            results.too_few(static_cast<std::size_t>(served));
            break;
        }
        const int slot = served + 1;
        const std::string peer = device->peer;
        const std::string name = "device " + std::to_string(slot) + " " + peer;
        console.set_prefix(name + ": ");
        Driver driver(options, console, trace, {std::move(device->link), slot, peer});
        driver.set_difference_prefix(name + ": ");
        driver.set_taken_names(&taken_names);
        const int status = driver.run();
        console.set_prefix({});
        const RunRecord& record = driver.record();
        if (status == kExitUsage && record.first_failure().empty())
            return status;  // the file or the output: the same for every device
        if (status != kExitOk && record.replies_taken() == 0) {
            results.passed_over(peer);
            continue;
        }
        ++served;
        if (!results.tell(slot, peer, {}, record.push_text(options, slot, peer, status), status,
                          driver.device_report(status))) {
            console.line("cannot write standard output");
            return kExitUsage;
        }
    }
    return results.finish();
}

}  // namespace tqz::cli
