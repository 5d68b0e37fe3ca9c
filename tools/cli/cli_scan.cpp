/*
 * Scans one network and reports what answered. The text of the network is parsed first, then the
 * scanner works inside a local event loop, and its results are read only after that loop has
 * ended. Output failures take precedence over the found or not found status.
 */
#include "cli_scan.h"

#include <QEventLoop>
#include <cstdio>
#include <string>

#include "cli_json.h"
#include "cli_runs.h"
#include "device_scanner.h"
#include "core/link/device_scan.h"

namespace tqz::cli {

int run_scan(const Options& options, Console& console)
{
    std::string error;
    const std::optional<ScanNetwork> network = parse_scan_network(options.file, &error);
    if (!network) {
        console.line("scan: " + error);
        return kExitUsage;
    }
    const int deadline_ms = options.timeout_ms.value_or(kScanDeadlineMs);
    DeviceScanner scanner;
    QEventLoop loop;
    // Set before start(), since this callback is what ends exec() below.
    scanner.on_finished([&loop] { loop.quit(); });
    scanner.start(network->hosts(), static_cast<quint16>(options.scan_port), deadline_ms);
    loop.exec();

    const std::vector<FoundDevice> devices = scanner.devices();
    bool written = true;
    if (options.json) {
        written = print_json(scan_json(devices), stdout);
        // With --json the readable lines go through the console, so the document is all this
        // function writes to stdout.
        for (const FoundDevice& device : devices)
            console.line(found_device_line(device));
    } else {
        for (const FoundDevice& device : devices) {
            const std::string line = found_device_line(device) + "\n";
            written = written && std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
        }
        // Buffered output can still fail here, so success is known only after the flush.
        written = written && std::fflush(stdout) == 0;
    }
    if (!written) {
        console.line("cannot write standard output");
        return kExitUsage;
    }
    if (devices.empty())
        console.line("no device answered on " + network_text(network->network, network->prefix) + " port " +
                     std::to_string(options.scan_port));
    return devices.empty() ? kExitFailed : kExitOk;
}

}  // namespace tqz::cli
