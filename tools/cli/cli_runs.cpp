/*
 * Sets up the optional trace file, hands the command to run_push or to a single Driver, and turns
 * what came of it into an exit status. The trace must outlive the run, as both paths get a bare
 * pointer to it. The file is closed last, and a failure there replaces the status of the run.
 */
#include "cli_runs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli_driver.h"
#include "cli_json.h"
#include "cli_push.h"
#include "core/link/link_trace.h"
#include "core/model/atomic_file.h"
#include "core/model/cp932_text.h"

namespace tqz::cli {

int run_tool(const Options& options, Console& console)
{
    std::unique_ptr<LinkTrace> trace;
    std::FILE* trace_file = nullptr;
    if (!options.trace_file.empty()) {
        // Opened before anything is sent, with the checks of every file the tool writes: a
        // named pipe nobody reads, a folder or a device is refused by name.
        std::string reason;
        const int fd = open_regular_file_for_writing(options.trace_file, &reason);
        // fdopen takes over the descriptor only when it succeeds; after a failure it must be
        // closed here, and errno is read first because close may change it.
        if (fd >= 0 && (trace_file = ::fdopen(fd, "wb")) == nullptr) {
            reason = std::strerror(errno);
            ::close(fd);
        }
        if (trace_file == nullptr) {
            console.line("cannot write the trace " + options.trace_file + ": " + reason);
            return kExitUsage;
        }
        trace = std::make_unique<LinkTrace>(1);  // every line goes to the file at once
        trace->set_title_text([](std::string_view sjis) { return cp932_to_utf8(sjis); });
        trace->set_on_line([trace_file](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), trace_file);
            std::fputc('\n', trace_file);
        });
    }
    int status = kExitOk;
    if (options.devices > 0) {
        status = run_push(options, console, trace.get());
    } else {
        Driver driver(options, console, trace.get());
        status = driver.run();
        if (options.json) {
            nlohmann::ordered_json document = nlohmann::ordered_json::array();
            // Without a report the document is still printed, as an empty array.
            if (const std::optional<DeviceReport> report = driver.device_report(status))
                document.push_back(device_json(*report));
            if (!print_json(document, stdout)) {
                console.line("cannot write standard output");
                status = kExitUsage;
            }
        }
    }
    if (trace_file != nullptr) {
        // The writes of single lines are not checked; the stream remembers an error until here. It
        // must be asked before fclose, which ends the stream and can itself fail while flushing.
        const bool failed = std::ferror(trace_file) != 0;
        if (std::fclose(trace_file) != 0 || failed) {
            console.line("cannot write " + options.trace_file);
            return kExitUsage;
        }
    }
    return status;
}

}  // namespace tqz::cli
