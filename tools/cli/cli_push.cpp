// push: send-all, read-all DIR/ or diff to every device that connects, one after the other,
// one line of result each (and one JSON document of them all with --json).
#include "cli_push.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "cli_driver.h"
#include "cli_json.h"
#include "cli_runs.h"
#include "link/device_push.h"

namespace tqz::cli {

int run_push(const Options& options, Console& console, LinkTrace* trace)
{
    ServerDevices devices = open_tcp_server_devices(options.host, options.port, options.devices,
                                                    kAcceptWaitMs, effective_timeout_ms(options), console);
    if (!devices.error.empty())
        console.line(devices.error);
    const bool diff = options.command == CommandKind::diff_device;
    if (devices.links.empty()) {
        if (options.json)
            print_json(nlohmann::ordered_json::array(), stdout);
        return devices.exit_status == 0 ? (diff ? kExitUsage : kExitFailed) : devices.exit_status;
    }
    // diff: 1 when a device differs, 2 when one could not be compared (or did not come).
    int worst = devices.exit_status == 0 ? kExitOk : (diff ? kExitUsage : kExitFailed);
    std::FILE* human = options.json ? stderr : stdout;
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    std::set<std::string> taken_names;  // read-all DIR/: one file per MAC address
    for (std::size_t i = 0; i < devices.links.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const std::string name = "device " + std::to_string(slot) + " " + devices.peers[i];
        console.set_prefix(name + ": ");
        Driver driver(options, console, trace, {std::move(devices.links[i]), slot, devices.peers[i]});
        driver.set_difference_prefix(name + ": ");
        driver.set_taken_names(&taken_names);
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
        std::string text = push_result_text(result);
        if (diff && result.stopped_at.empty() && status != kExitUsage)
            text = result.differences == 0 ? "no difference"
                                           : std::to_string(result.differences) + " setting(s) differ";
        if (status == kExitOk && reads_into_folder(options))
            text += ": " + driver.written_file();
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
