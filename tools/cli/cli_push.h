// push (send-all --listen with --devices): the server role's devices, one after the other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_console.h"
#include "cli_json.h"
#include "cli_options.h"
#include "core/link/link_trace.h"

namespace tqz::cli {

// The results of a push as they are told, in device order: one line each (after the lines
// that go before it), the one JSON document of them all with --json, and the push's exit
// status.
class PushResults {
public:
    PushResults(const Options& options, Console& console);

    // The device's line, "device N ADDRESS:PORT: TEXT"; false when it could not be written.
    bool tell(int slot, const std::string& peer, const std::string& before, const std::string& text,
              int status, const std::optional<DeviceReport>& report);
    // A connection that gave no reply: its place goes to the next device.
    void passed_over(const std::string& peer);
    // Fewer devices than --devices came within the wait.
    void too_few(std::size_t served);
    // The JSON document, and the exit status of the push.
    int finish();

private:
    const Options& options_;
    Console& console_;
    int worst_ = 0;
    nlohmann::ordered_json document_ = nlohmann::ordered_json::array();
};

// Runs the send-all of `options` on each device that connects; one line of result each.
int run_push(const Options& options, Console& console, LinkTrace* trace);

}  // namespace tqz::cli
