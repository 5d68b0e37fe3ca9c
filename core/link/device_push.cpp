/*
 * Lists the server slots in use and words one push result, where a stop outranks differences and
 * differences outrank done.
 */
#include "core/link/device_push.h"

namespace tqz {

std::vector<int> connected_slots(const LinkState& link)
{
    std::vector<int> slots;
    // Starts at 1 because reset_link_state marks slot 0 in use, though no device is there.
    for (int slot = 1; slot < kClientSlots; ++slot) {
        if (link.clients[static_cast<std::size_t>(slot)].in_use)
            slots.push_back(slot);
    }
    return slots;
}

std::string push_result_text(const DevicePushResult& result)
{
    if (!result.stopped_at.empty())
        return "stopped at " + result.stopped_at;
    if (result.differences != 0)
        return "verified: " + std::to_string(result.differences) + " setting(s) differ";
    return result.done ? "done" : "failed";
}

}  // namespace tqz
