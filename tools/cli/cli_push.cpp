// push: send-all to every device that connects, one after the other, one line of result each.
#include "cli_push.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "cli_driver.h"
#include "cli_links.h"
#include "cli_runs.h"
#include "link/device_push.h"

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
    // Only live devices count: a connection that closes, or never answers, before its first
    // reply gives its place back, and the time spent on it does not count against the wait.
    bool all_done = true;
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
            return kExitFailed;
        }
        const int slot = served + 1;
        const std::string peer = device->peer;
        const std::string name = "device " + std::to_string(slot) + " " + peer;
        console.set_prefix(name + ": ");
        Driver driver(options, console, trace, {std::move(device->link), slot, peer});
        driver.set_difference_prefix(name + ": ");
        const int status = driver.run();
        console.set_prefix({});
        if (status == kExitUsage && driver.first_failure().empty())
            return status;  // the file or the output: the same for every device
        if (status != kExitOk && driver.replies_taken() == 0) {
            console.line("passed over " + peer +
                         ": no reply before it closed or fell silent; waiting for another device");
            continue;
        }
        ++served;
        DevicePushResult result;
        result.slot = slot;
        result.address = peer;
        result.done = status == kExitOk;
        result.stopped_at = driver.first_failure();
        result.differences = driver.differences();
        all_done = all_done && status == kExitOk;
        const std::string line = name + ": " + push_result_text(result) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
            console.line("cannot write standard output");
            return kExitUsage;
        }
    }
    return all_done ? kExitOk : kExitFailed;
}

}  // namespace tqz::cli
