/*
 * Drives bulk runs one tick at a time over a fake link and checks the frames sent, the progress
 * texts, the boxes shown and how a run ends. A run is opened with start_bulk_run and advanced with
 * bulk_run_tick, directly or through the run() helper. Frames collect in `io`, boxes in
 * `prompter`, and the flags for errors, owed replies and a busy run live in `link`. Serial replies
 * are fed in by hand between ticks, while TCP replies are queued beforehand and handled inside the
 * send.
 */
#include "core/link/bulk_steps.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/link/reply_dispatch.h"
#include "core/model/field_encoding.h"
#include "support/fake_link_io.h"

namespace tqz {
namespace {

// `session`, `link`, `io`, `image` and `prompter` come from SessionFixture. GoogleTest builds a
// new fixture for each test, so flags left in `link` by one test do not reach the next; rounds of
// a loop inside one test do share them.
class BulkRuns : public ::testing::Test, protected test::SessionFixture {
protected:
    // Runs a plan tick by tick until it stops or finishes; returns the percentages shown.
    // `between_ticks` stands for the replies that come before the next tick; without it the
    // device stays silent and the reply time-out gives up on each command at once.
    std::vector<std::string> run(const BulkRunPlan& plan, BulkTickStatus& end,
                                 const std::function<void()>& between_ticks = {})
    {
        std::vector<std::string> shown;
        // The limit keeps a run that never ends from hanging the test. It lies well above the
        // longest run here, 311 ticks; when it is hit, `end` and last_step keep their old values.
        for (int tick = 0; tick < 1000; ++tick) {
            const BulkTickResult result = bulk_run_tick(session, plan);
            // A tick that only waits for a reply has step 0 and clears nothing, so it adds no
            // text. The closing tick also has step 0 but clears the progress, and is recorded.
            if (result.step != 0 || result.progress_cleared)
                shown.push_back(result.percent_text);
            // The tick that ends the run returns here, so `between_ticks` is not called after it.
            if (result.status != BulkTickStatus::running) {
                end = result.status;
                last_step = result.step;
                return shown;
            }
            if (between_ticks) {
                between_ticks();
            } else {
                // Without this the last reply would stay owed, the run could not finish, and the
                // loop would go on to its limit.
                link.owed.clear();
                link.expect_reply = 0;
            }
        }
        ADD_FAILURE() << "run did not end";
        return shown;
    }
    int last_step = -1;  // the step of the tick that ended the run
};

TEST_F(BulkRuns, ReadAllSendsItsTableInOrder)
{
    ASSERT_EQ(start_bulk_run(session, true, true), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(read_all_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::finished);
    // 256 titles (0 to 255), 31 schedule days (256 to 286) and 19 single reads (287 to 305) make
    // 306 frames.
    ASSERT_EQ(io.serial_frames.size(), 306u);
    EXPECT_EQ(io.serial_frames[0], "RCA001\r\n");
    EXPECT_EQ(io.serial_frames[255], "RCA256\r\n");
    EXPECT_EQ(io.serial_frames[256], "RSD01\r\n");
    EXPECT_EQ(io.serial_frames[286], "RSD31\r\n");
    EXPECT_EQ(io.serial_frames[287], "RACA\r\n");
    EXPECT_EQ(io.serial_frames[299], "RIDPM\r\n");
    EXPECT_EQ(io.serial_frames[305], "RTSDS\r\n");
    EXPECT_EQ(shown.front(), "0");
    // Index 304 is step 305, and 305 of 306 is 99.67 percent: the fraction is cut off, not rounded
    // up to 100.
    EXPECT_EQ(shown[304], "99");
    EXPECT_EQ(shown.back(), "   ");
    EXPECT_EQ(link.bulk_busy, 0);
}

TEST_F(BulkRuns, MacAddressReadGoesFirstAndCountsInThePercentage)
{
    // The read-all behind it, then a plan of no steps: the MAC address read alone.
    for (const int own_steps : {306, 0}) {
        // A new plan for each round, since read_mac_address_first changes it in place. The step
        // count has to be set before that call, which adds its own step on top: 306 becomes 307,
        // and 0 becomes 1.
        BulkRunPlan plan = read_all_plan();
        plan.step_count = own_steps;
        read_mac_address_first(plan);
        // Both rounds share one fake link, so the frames of the first must go before the second is
        // counted. The second start succeeds because a finished run is no longer busy.
        io.serial_frames.clear();
        ASSERT_EQ(start_bulk_run(session, true, true), BulkStart::started);
        BulkTickStatus end{};
        const auto shown = run(plan, end);
        EXPECT_EQ(end, BulkTickStatus::finished);
        ASSERT_EQ(io.serial_frames.size(), static_cast<std::size_t>(own_steps + 1));
        EXPECT_EQ(io.serial_frames.front(), "REMA\r\n");
        EXPECT_TRUE(plan.reads_from_device);
        // The divisor has to grow with the added step, or the percentage would be reckoned on one
        // step too few.
        EXPECT_EQ(plan.percent_divisor, own_steps + 1);
        if (own_steps > 0) {
            EXPECT_EQ(io.serial_frames[1], "RCA001\r\n");
            EXPECT_EQ(io.serial_frames.back(), "RTSDS\r\n");
            EXPECT_EQ(shown.front(), "0");
        }
    }
}

TEST_F(BulkRuns, SendAllSendsEveryStepItHas)
{
    ASSERT_EQ(start_bulk_run(session, true, true), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(send_all_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::finished);
    // Steps 298..300 and 308 advance without sending; the run ends in a tick of its own, once
    // the reply of step 310 is no longer owed.
    EXPECT_EQ(shown.size(), 311u);
    // 310 steps less the 4 that send nothing leave 306 frames.
    ASSERT_EQ(io.serial_frames.size(), 306u);
    EXPECT_EQ(io.serial_frames[0], *encode_title_command(image, 0));
    EXPECT_EQ(io.serial_frames[256], schedule_day_command(image, 0));
    // The first 287 frames are 256 titles and 31 days. Steps 288 to 310 are 23 steps, 4 of them
    // silent, which leaves the 19 single commands compared here in order.
    const std::vector<std::string> singles(io.serial_frames.begin() + 287, io.serial_frames.end());
    const std::vector<std::string> expected = {"AMI\r\n",
                                               "ADT010\r\n",
                                               "APM\r\n",
                                               "ADON\r\n",
                                               "ARON\r\n",
                                               "ACA001002003004005006007008\r\n",
                                               all_auto_switch_times_command(image),
                                               "TSDOF\r\n",
                                               "TSDR1\r\n",
                                               "TSDSS\r\n",
                                               "CIA\r\n",
                                               "POSP001\r\n",
                                               "IDPM1\r\n",
                                               "CFSTM\r\n",
                                               "CFSBM\r\n",
                                               "IDOT004\r\n",
                                               "IDOB100\r\n",
                                               "RMBIN\r\n",
                                               all_title_positions_command(image)};
    EXPECT_EQ(singles, expected);
    // The confirmation asked by start_bulk_run is the only box: the run itself shows none when
    // nothing is refused.
    EXPECT_TRUE(prompter.texts() == std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
}

// Titles the device would refuse: the run shows the warning and stops in that step's tick,
// before its frame.
struct RefusedTitle {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string title;
};

// GoogleTest finds this through the namespace of RefusedTitle. It prints the short name in place
// of the title, whose bytes are not readable text.
void PrintTo(const RefusedTitle& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedTitleRun : public BulkRuns, public ::testing::WithParamInterface<RefusedTitle> {};

TEST_P(RefusedTitleRun, StopsSendAllInItsTickBeforeItsFrame)
{
    // Titles are indexed from 0 and steps from 1, so index 2 is refused in step 3, after two
    // frames have gone out.
    image.page_title[2] = GetParam().title;
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    BulkTickStatus end{};
    // The acknowledgement of an earlier title, coming after the refusal, clears reply_error.
    const auto shown = run(send_all_plan(), end, [&] { dispatch_serial_reply(session, "GO\r\n"); });
    EXPECT_EQ(end, BulkTickStatus::stopped);
    EXPECT_EQ(last_step, 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "0"}));  // the bar keeps step 3
    EXPECT_EQ(io.serial_frames.size(), 2u);                       // the titles before it were sent
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string(kJisWarning)});
    // A stopped run must leave neither the busy mark nor an error behind, since either could
    // affect the work that follows.
    EXPECT_EQ(link.bulk_busy, 0);
    EXPECT_EQ(link.reply_error, 0);
    EXPECT_EQ(link.bulk_error, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, RefusedTitleRun,
    ::testing::Values(RefusedTitle{"too_long", std::string(58, '\x82')},  // 29 double-byte characters
                      RefusedTitle{"user_defined_area", "\x82\x60\xF0\x40"},
                      RefusedTitle{"lead_byte_ef", "\x82\x60\xEF\x40"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkRuns, InvalidHoldTimeIsReportedAndTheRunGoesOn)
{
    // Step 289 sends the hold time. A refused value costs that one frame, so 305 go out in place
    // of 306, and unlike a refused title it does not stop the run.
    image.alarm_hold_time = "02";
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    BulkTickStatus end{};
    run(send_all_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::finished);
    EXPECT_EQ(io.serial_frames.size(), 305u);
    // Compared before step 289 is performed again by hand, so the list holds the boxes of the run
    // alone.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string(kHoldTimeError)});
    EXPECT_EQ(perform_send_all_step(session, 289), StepOutcome::hold_time_refused);
    // Step 298 is one of the steps without a frame, and tells so by its own outcome, apart from a
    // refusal.
    EXPECT_EQ(perform_send_all_step(session, 298), StepOutcome::nothing);
}

TEST_F(BulkRuns, ErrorReplyStopsTheRunAtTheNextTick)
{
    ASSERT_EQ(start_bulk_run(session, false, false), BulkStart::started);
    const BulkRunPlan plan = read_all_plan();
    EXPECT_EQ(bulk_run_tick(session, plan).status, BulkTickStatus::running);
    // Set between two ticks, as a serial reply would do. The next tick must look at it before
    // sending, so the frame count stays at 1.
    link.reply_error = 1;  // an error reply arrived
    const BulkTickResult stopped = bulk_run_tick(session, plan);
    EXPECT_EQ(stopped.status, BulkTickStatus::stopped);
    EXPECT_EQ(link.reply_error, 0);
    EXPECT_EQ(link.bulk_busy, 0);
    EXPECT_EQ(io.serial_frames.size(), 1u);
}

TEST_F(BulkRuns, ErrorReplyStopsTheRunEvenWhenAnAcknowledgementFollows)
{
    ASSERT_EQ(start_bulk_run(session, false, false), BulkStart::started);
    const BulkRunPlan plan = all_schedule_days_plan();
    EXPECT_EQ(bulk_run_tick(session, plan).status, BulkTickStatus::running);
    // This plan is not paced by replies, so step 2 is sent although the reply to step 1 is still
    // owed.
    EXPECT_EQ(bulk_run_tick(session, plan).status, BulkTickStatus::running);
    dispatch_serial_reply(session, "E3\r\n");
    dispatch_serial_reply(session, "GO\r\n");  // the next step's answer clears reply_error
    // The acknowledgement has already wiped reply_error, so the stop below must rest on a separate
    // record of the error that a later "GO" leaves alone.
    EXPECT_EQ(link.reply_error, 0);
    const BulkTickResult stopped = bulk_run_tick(session, plan);
    EXPECT_EQ(stopped.status, BulkTickStatus::stopped);
    // Step 0 shows that the run stopped before sending anything in this tick; the two frames are
    // those of steps 1 and 2.
    EXPECT_EQ(stopped.step, 0);
    EXPECT_EQ(io.serial_frames.size(), 2u);
    EXPECT_EQ(link.bulk_error, 0);
    EXPECT_EQ(link.bulk_busy, 0);
}

TEST_F(BulkRuns, ErrorReplyToAStepStopsTheRunInThatTick)
{
    // Over TCP/IP the reply is dispatched while the step sends: "E3" answers step 2.
    link.interface_kind = 1;
    link.tcp_connected = 1;
    // One reply is taken per command. The last two are there for steps 3 and 4, which would be
    // sent if the error did not stop the run.
    io.tcp_replies = {"GO\r\n", "E3\r\n", "GO\r\n", "GO\r\n"};
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(all_schedule_days_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::stopped);
    // The error is known before the tick that sent step 2 returns, so that tick itself reports the
    // stop. Over serial the stop comes a tick later, with step 0.
    EXPECT_EQ(last_step, 2);
    ASSERT_EQ(io.tcp_commands.size(), 2u);
    EXPECT_TRUE(io.tcp_commands[1].starts_with("SD02"));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Socket Command"});
    EXPECT_EQ(link.reply_error, 0);
    EXPECT_EQ(link.bulk_error, 0);
}

TEST_F(BulkRuns, ErrorLeftFromEarlierWorkDoesNotStopANewRun)
{
    dispatch_serial_reply(session, "E3\r\n");  // a single Set answered with an error
    prompter.boxes.clear();
    ASSERT_EQ(start_bulk_run(session, true, true), BulkStart::started);
    // start_bulk_run has to drop the old error, because the first tick would otherwise take it for
    // an error of this run and stop without sending.
    EXPECT_EQ(link.reply_error, 0);
    const BulkTickResult first = bulk_run_tick(session, read_all_plan());
    EXPECT_EQ(first.status, BulkTickStatus::running);
    EXPECT_EQ(first.step, 1);
    EXPECT_EQ(io.serial_frames, std::vector<std::string>{"RCA001\r\n"});
}

TEST_F(BulkRuns, StartChecksConfirmationThenLinkThenBusy)
{
    // Only the first question is refused; the later ones go through, as the outcomes after them
    // show.
    prompter.answers = {false};
    EXPECT_EQ(start_bulk_run(session, true, true), BulkStart::declined);
    link.interface_kind = 1;
    EXPECT_EQ(start_bulk_run(session, true, true), BulkStart::link_not_ready);
    link.tcp_connected = 1;
    EXPECT_EQ(start_bulk_run(session, true, true), BulkStart::started);
    // The run started just before was never ticked to its end, so it still holds the busy mark.
    EXPECT_EQ(start_bulk_run(session, true, true), BulkStart::busy);  // asked again first
    // Four starts ask four questions, and the one missing connection adds its message after the
    // second. A declined start and a busy one show no box of their own.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"本機が自動切換えでない事を確認してください",
                                                          "本機が自動切換えでない事を確認してください",
                                                          "Socket が接続されていません",
                                                          "本機が自動切換えでない事を確認してください",
                                                          "本機が自動切換えでない事を確認してください"}));
}

TEST_F(BulkRuns, TitleRunEndsInTheTickOfARefusedTitleWithItsProgressCleared)
{
    // Index 1 is the title of step 2, so one frame is sent before the refusal.
    image.page_title[1] = "A";
    ASSERT_EQ(start_bulk_run(session, false, false), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(all_titles_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::stopped);
    EXPECT_EQ(last_step, 2);
    // Send-all keeps its last percentage when a title is refused, while this run blanks it. Its
    // blank text is two spaces, where read-all ends with three.
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "  "}));
    EXPECT_EQ(link.reply_error, 0);
    EXPECT_EQ(io.serial_frames.size(), 1u);
}

TEST_F(BulkRuns, ScheduleRunShowsPercentOf32)
{
    ASSERT_EQ(start_bulk_run(session, false, false), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(all_schedule_days_plan(), end);
    EXPECT_EQ(io.serial_frames.size(), 31u);
    // Index 29 is step 30: 30 * 100 / 32 is 93.75, cut to 93. Dividing by the 31 days instead
    // would show 96.
    EXPECT_EQ(shown[29], "93");
    EXPECT_EQ(shown.back(), "   ");
}

TEST_F(BulkRuns, EthernetReadSendsTenReadsInElevenTicks)
{
    ASSERT_EQ(start_bulk_run(session, false, false), BulkStart::started);
    BulkTickStatus end{};
    const auto shown = run(ethernet_read_plan(), end);
    EXPECT_EQ(end, BulkTickStatus::finished);
    // Ten ticks send a read each, and the closing tick adds the eleventh text when it clears the
    // progress.
    EXPECT_EQ(shown.size(), 11u);
    EXPECT_EQ(io.serial_frames,
              (std::vector<std::string>{"REAA\r\n", "REGA\r\n", "REIA\r\n", "RECT\r\n", "REKA\r\n",
                                        "REPN\r\n", "RESM\r\n", "RETR\r\n", "REMA\r\n", "RVN\r\n"}));
    EXPECT_EQ(link.bulk_busy, 0);
}

TEST_F(BulkRuns, BroadcastSendAllExpectsNoReplies)
{
    // The broadcast tests set the address together with rs_control; the frames then begin with
    // "FF" before the command itself.
    link.rs_control = 1;
    link.target_address = kBroadcastAddress;
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    BulkTickStatus end{};
    run(send_all_plan(), end);
    for (const std::string& frame : io.serial_frames)
        ASSERT_EQ(frame.substr(0, 2), "FF");
    EXPECT_EQ(link.expect_reply, 0);
}

// A fast run sends its next step only once the reply of the last one came or timed out.
TEST_F(BulkRuns, FastRunWaitsForEachReplyOverTheSerialLink)
{
    BulkRunPlan plan = all_schedule_days_plan();
    plan.paced_by_replies = paces_by_replies(link, true);
    ASSERT_TRUE(plan.paced_by_replies);
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    EXPECT_EQ(bulk_run_tick(session, plan).step, 1);
    // The reply to step 1 is still owed, so this tick sends nothing and reports step 0 while the
    // run stays alive.
    const BulkTickResult waiting = bulk_run_tick(session, plan);
    EXPECT_EQ(waiting.status, BulkTickStatus::running);
    EXPECT_EQ(waiting.step, 0);
    EXPECT_EQ(io.serial_frames.size(), 1u);
    dispatch_serial_reply(session, "GO\r\n");
    EXPECT_EQ(bulk_run_tick(session, plan).step, 2);
    // Two rounds more than the time-out, so that it has surely run out whichever way the limit
    // itself is counted.
    for (int tick = 0; tick < kReplyTimeoutTicks + 2; ++tick)  // no answer: the time-out gives up
        check_reply_timeout(session);
    // A missing answer does not stop the run: once the time-out has given up on step 2, step 3
    // goes out.
    EXPECT_EQ(bulk_run_tick(session, plan).step, 3);
    EXPECT_EQ(io.serial_frames.size(), 3u);
}

TEST_F(BulkRuns, FastRunOverTcpHasItsReplyWhenTheSendReturns)
{
    link.interface_kind = 1;
    link.tcp_connected = 1;
    io.tcp_replies = {"GO\r\n", "GO\r\n"};
    BulkRunPlan plan = all_schedule_days_plan();
    plan.paced_by_replies = paces_by_replies(link, true);
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    EXPECT_EQ(bulk_run_tick(session, plan).step, 1);
    // The reply was handled inside the send, so nothing is owed and the next tick sends step 2
    // without a waiting tick between, even though the plan is paced by replies.
    EXPECT_TRUE(link.owed.empty());
    EXPECT_EQ(bulk_run_tick(session, plan).step, 2);
    EXPECT_EQ(io.tcp_commands.size(), 2u);
}

// Every run ends only after the reply of its last step: over serial in a tick of its own,
// and an error reply to the last step stops it instead.
TEST_F(BulkRuns, ARunFinishesOnlyAfterTheReplyOfItsLastStep)
{
    BulkRunPlan plan = all_schedule_days_plan();
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    // Every day but the last is acknowledged at once, which leaves exactly one reply owed when the
    // loop ends.
    for (int day = 1; day <= kScheduleDays; ++day) {
        const BulkTickResult sent = bulk_run_tick(session, plan);
        ASSERT_EQ(sent.status, BulkTickStatus::running);
        ASSERT_EQ(sent.step, day);
        if (day < kScheduleDays)
            dispatch_serial_reply(session, "GO\r\n");
    }
    EXPECT_EQ(bulk_run_tick(session, plan).status, BulkTickStatus::running);  // the reply is owed
    dispatch_serial_reply(session, "GO\r\n");
    const BulkTickResult end = bulk_run_tick(session, plan);
    EXPECT_EQ(end.status, BulkTickStatus::finished);
    // The closing tick performs no step; progress_cleared is what tells it from a tick that only
    // waits.
    EXPECT_EQ(end.step, 0);
    EXPECT_TRUE(end.progress_cleared);
    EXPECT_EQ(link.bulk_busy, 0);
}

TEST_F(BulkRuns, AnErrorReplyToTheLastStepStopsTheRun)
{
    BulkRunPlan plan = all_schedule_days_plan();
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    for (int day = 1; day <= kScheduleDays; ++day) {
        ASSERT_EQ(bulk_run_tick(session, plan).step, day);
        // Only the last day is answered with an error. With no step left to hold back, the next
        // tick must still report stopped and not finished.
        dispatch_serial_reply(session, day < kScheduleDays ? "GO\r\n" : "E3\r\n");
    }
    EXPECT_EQ(bulk_run_tick(session, plan).status, BulkTickStatus::stopped);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Command Error"});
}

TEST_F(BulkRuns, BroadcastKeepsThePeriodOfAFastRun)
{
    // On a serial link a fast run ticks at its own short period and lets the replies hold it back;
    // a run that is not fast keeps the period passed in. Over TCP/IP the period is 0, because the
    // send returns with its reply.
    EXPECT_EQ(bulk_period_ms(link, kReadAllPeriodMs, true), kFastRunTickMs);
    EXPECT_EQ(bulk_period_ms(link, kReadAllPeriodMs, false), kReadAllPeriodMs);
    link.interface_kind = 1;
    EXPECT_EQ(bulk_period_ms(link, kReadAllPeriodMs, true), 0);
    link.interface_kind = 0;
    link.rs_control = 1;
    link.target_address = kBroadcastAddress;
    // A broadcast gets no replies that could pace it, so even a fast run must keep the normal
    // period between its frames.
    EXPECT_FALSE(paces_by_replies(link, true));
    EXPECT_EQ(bulk_period_ms(link, kSendAllPeriodMs, true), kSendAllPeriodMs);
}

TEST_F(BulkRuns, PcClockRunSendsTheSixFieldsOfTheMoment)
{
    ASSERT_EQ(start_bulk_run(session, false, true), BulkStart::started);
    BulkTickStatus end{};
    // The fields go out from year to second, one frame each and two digits wide: 2026 is sent as
    // 26 and second 7 as 07.
    run(pc_clock_plan({2026, 12, 31, 23, 59, 7}), end);
    EXPECT_EQ(end, BulkTickStatus::finished);
    EXPECT_EQ(io.serial_frames, (std::vector<std::string>{"DSY26\r\n", "DSM12\r\n", "DSD31\r\n", "TSH23\r\n",
                                                          "TSM59\r\n", "TSS07\r\n"}));
    // The year 2100 gives a plan without steps, so no part of such a time is sent.
    EXPECT_EQ(pc_clock_plan({2100, 1, 1, 0, 0, 0}).step_count, 0);
}

}  // namespace
}  // namespace tqz
