#include "core/link/push_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tqz {
namespace {

// Five devices, two jobs: the results come in device order however the devices end; a
// device that fails is a result like any other and the rest go on; a place given back goes
// to the next device.
TEST(PushSchedule, ResultsInDeviceOrderAndAFailingDeviceStopsNoOther)
{
    PushSchedule<std::string> schedule(5, 2);
    EXPECT_EQ(schedule.start(), 0);
    EXPECT_EQ(schedule.start(), 1);
    EXPECT_FALSE(schedule.can_start());  // both jobs busy
    EXPECT_EQ(schedule.start(), std::nullopt);

    schedule.finish(1, "2 failed");              // the second ends first, and fails
    EXPECT_TRUE(schedule.take_ready().empty());  // device 1 has not ended
    EXPECT_EQ(schedule.start(), 2);
    schedule.give_back(2);  // no device after all: its place waits for the next one
    EXPECT_EQ(schedule.start(), 2);
    schedule.finish(0, "1 done");
    EXPECT_EQ(schedule.take_ready(), (std::vector<std::string>{"1 done", "2 failed"}));
    EXPECT_EQ(schedule.start(), 3);
    schedule.finish(3, "4 done");
    EXPECT_EQ(schedule.start(), 4);
    EXPECT_EQ(schedule.running(), 2);
    schedule.finish(2, "3 done");
    EXPECT_EQ(schedule.take_ready(), (std::vector<std::string>{"3 done", "4 done"}));
    EXPECT_FALSE(schedule.all_told());
    schedule.finish(4, "5 failed");
    EXPECT_EQ(schedule.take_ready(), (std::vector<std::string>{"5 failed"}));
    EXPECT_TRUE(schedule.all_told());
    EXPECT_FALSE(schedule.can_start());
}

// One job: one device after the other. When no more devices come, the results there are
// are told in order, the places without a device left out.
TEST(PushSchedule, OneJobServesInTurnAndTheRestIsToldWhenNoMoreCome)
{
    PushSchedule<int> schedule(4, 1);
    EXPECT_EQ(schedule.start(), 0);
    EXPECT_EQ(schedule.start(), std::nullopt);
    schedule.finish(0, 1);
    EXPECT_EQ(schedule.start(), 1);
    schedule.give_back(1);
    EXPECT_EQ(schedule.take_ready(), std::vector<int>{1});

    PushSchedule<int> gap(4, 3);
    EXPECT_EQ(gap.start(), 0);
    EXPECT_EQ(gap.start(), 1);
    EXPECT_EQ(gap.start(), 2);
    gap.finish(0, 1);
    gap.give_back(1);  // passed over, and no device comes for it
    gap.finish(2, 3);
    EXPECT_EQ(gap.take_ready(), std::vector<int>{1});
    EXPECT_EQ(gap.taken(), 2u);
    EXPECT_EQ(gap.take_rest(), std::vector<int>{3});
    EXPECT_TRUE(gap.all_told());
}

}  // namespace
}  // namespace tqz
