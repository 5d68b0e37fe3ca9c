// push: send-all to every device that connects, one after the other, one line of result each.
#include "cli_push.h"

#include <cstdio>
#include <string>
#include <utility>

#include "cli_driver.h"
#include "cli_runs.h"
#include "link/device_push.h"

namespace tqz::cli {

int run_push(const Options& options, Console& console, LinkTrace* trace)
{
    ServerDevices devices = open_tcp_server_devices(options.host, options.port, options.devices,
                                                    kAcceptWaitMs, effective_timeout_ms(options), console);
    if (!devices.error.empty())
        console.line(devices.error);
    if (devices.links.empty())
        return devices.exit_status == 0 ? kExitFailed : devices.exit_status;
    bool all_done = devices.exit_status == 0;
    for (std::size_t i = 0; i < devices.links.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const std::string name = "device " + std::to_string(slot) + " " + devices.peers[i];
        console.set_prefix(name + ": ");
        Driver driver(options, console, trace, {std::move(devices.links[i]), slot, devices.peers[i]});
        driver.set_difference_prefix(name + ": ");
        const int status = driver.run();
        console.set_prefix({});
        if (status == kExitUsage && driver.first_failure().empty())
            return status;  // the file or the output: the same for every device
        DevicePushResult result;
        result.slot = slot;
        result.address = devices.peers[i];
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
