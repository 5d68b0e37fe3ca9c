// Sending one configuration to several devices in turn (the server role with many devices
// connected): which devices there are, and the one line of result each gets, the same in the
// program's result table and in the tool's output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/link/link_state.h"

namespace tqz {

struct DevicePushResult {
    int slot = 0;                 // the server slot 1..96
    std::string address;          // the device's address as the client table holds it
    bool done = false;            // every step sent and answered
    std::string stopped_at;       // otherwise where and why: "step 5 (CA005...): Socket Command"
    std::size_t differences = 0;  // settings a check after sending found different
};

// The slots 1..96 that hold a device, in order.
std::vector<int> connected_slots(const LinkState& link);

// "done", "stopped at step 5 (CA005...): Socket Command", "verified: 2 setting(s) differ".
std::string push_result_text(const DevicePushResult& result);

}  // namespace tqz
