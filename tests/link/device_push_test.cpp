/*
 * Checks which client slots count as connected devices, and which of a push's possible outcomes
 * its one-line result text reports.
 */
#include "core/link/device_push.h"

#include <gtest/gtest.h>

namespace tqz {
namespace {

TEST(DevicePush, ConnectedSlotsInOrderAndOneLineOfResultEach)
{
    LinkState link;
    link.clients[0].in_use = true;  // reserved, never a device
    link.clients[7].in_use = true;
    link.clients[2].in_use = true;
    link.clients[96].in_use = true;
    // Slot 7 is marked before slot 2, yet the numbers must come back ascending.
    EXPECT_EQ(connected_slots(link), (std::vector<int>{2, 7, 96}));

    struct Case {
        DevicePushResult result;
        std::string text;
    };
    // The three failures differ only in what came with them: an error text, a count of 2, or
    // neither.
    const std::vector<Case> cases{
        {{1, "10.0.0.1", true, "", 0}, "done"},
        {{2, "10.0.0.2", false, "step 5 (CA005...): Socket Command", 0},
         "stopped at step 5 (CA005...): Socket Command"},
        {{3, "10.0.0.3", false, "", 2}, "verified: 2 setting(s) differ"},
        {{4, "10.0.0.4", false, "", 0}, "failed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(push_result_text(c.result), c.text);
}

}  // namespace
}  // namespace tqz
