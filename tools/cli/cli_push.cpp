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
    const bool diff = options.command == CommandKind::diff_device;
    // diff: 1 when a device differs, 2 when one could not be compared (or did not come).
    int worst = kExitOk;
    std::FILE* human = options.json ? stderr : stdout;
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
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
            console.line(std::to_string(served) + " of " + std::to_string(options.devices) +
                         " devices connected within " + std::to_string(kAcceptWaitMs / 1000) + " s");
            worst = std::max(worst, diff ? kExitUsage : kExitFailed);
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
        if (status == kExitUsage && driver.record().first_failure().empty())
            return status;  // the file or the output: the same for every device
        if (status != kExitOk && driver.record().replies_taken() == 0) {
            console.line("passed over " + peer +
                         ": no reply before it closed or fell silent; waiting for another device");
            continue;
        }
        ++served;
        const std::string text = driver.record().push_text(options, slot, peer, status);
        worst = std::max(worst, status);
        if (const std::optional<DeviceReport> report = driver.device_report(status))
            document.push_back(device_json(*report));
        const std::string line = name + ": " + text + "\n";
        if (std::fwrite(line.data(), 1, line.size(), human) != line.size() || std::fflush(human) != 0) {
            console.line("cannot write standard output");
            return kExitUsage;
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
