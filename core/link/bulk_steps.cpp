/*
 * Turns step numbers into commands and packs them as plans for bulk_run_tick. Steps count from 1
 * while titles, days and table entries count from 0, so the ranges are tested first and the offset
 * taken off afterwards. The functions that perform a step report trouble to the run through the
 * link's error fields, not through a return value, since a plan's perform_step returns nothing.
 * read_mac_address_first wraps a finished plan and shifts its steps by one.
 */
#include "core/link/bulk_steps.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"

namespace tqz {

namespace {

using StepSender = void (*)(Session&);

constexpr int kFirstSingleStep = 288;
constexpr int kHoldTimeStep = 289;

// Steps 288..310; nullptr sends nothing. Step 289, the hold time, has a check whose outcome
// the run reports, so perform_send_all_step takes it before the table.
constexpr std::array<StepSender, kSendAllSteps - kFirstSingleStep + 1> kSendAllSingles{{
    send_alarm_mode,             // 288 "AM"
    nullptr,                     // 289 "ADT", see above
    send_alarm_polarity,         // 290 "AP"
    send_alarm_display,          // 291 "ADO"
    send_alarm_return,           // 292 "ARO"
    send_alarm_connectors,       // 293 "ACA"
    send_all_auto_switch_times,  // 294 "PAST"
    send_date_display,           // 295 "TSDO"
    send_date_range,             // 296 "TSDR"
    send_date_size,              // 297 "TSDS"
    nullptr,                     // 298
    nullptr,                     // 299
    nullptr,                     // 300
    send_connector_input,        // 301 "CI"
    send_power_on_page,          // 302 "POSP"
    send_page_mode,              // 303 "IDPM"
    send_font_size_top,          // 304 "CFST"
    send_font_size_bottom,       // 305 "CFSB"
    send_offset_top,             // 306 "IDOT"
    send_offset_bottom,          // 307 "IDOB"
    nullptr,                     // 308
    send_remote_mode,            // 309 "RM"
    send_all_title_positions,    // 310 "IDP"
}};

// Steps 288..306 of the read-all run.
constexpr std::array<std::string_view, kReadAllSteps - kFirstSingleStep + 1> kReadAllSingles{{
    "RACA",  "RAD",  "RADT",  "RAM",   "RAP",   "RAR", "RCFST", "RCFSB", "RCI",   "RIDOB",
    "RIDOT", "RIDP", "RIDPM", "RPAST", "RPOSP", "RRM", "RTSD",  "RTSDR", "RTSDS",
}};

constexpr int kTitleSteps = kTitleLines;
constexpr int kLastScheduleStep = kTitleLines + kScheduleDays;

// title_line counts from 0. The raised reply error is what bulk_run_tick sees right after the
// step; without it the run would go on to the next title, because both plans that use this
// function ignore the outcome.
StepOutcome send_title_step(Session& s, int title_line)
{
    if (send_title(s, title_line))
        return StepOutcome::sent;
    raise_reply_error(s.link);
    show_warning(s.prompter, kJisWarning);
    return StepOutcome::title_refused;
}

}  // namespace

StepOutcome perform_send_all_step(Session& s, int step)
{
    if (step >= 1 && step <= kTitleSteps)
        return send_title_step(s, step - 1);
    if (step > kTitleSteps && step <= kLastScheduleStep) {
        send_schedule_day(s, step - kTitleSteps - 1);
        return StepOutcome::sent;
    }
    if (step < kFirstSingleStep || step > kSendAllSteps)
        return StepOutcome::nothing;
    // Must stay ahead of the table lookup: the entry for this step is nullptr, so the lookup would
    // report nothing and the hold time would not be sent.
    if (step == kHoldTimeStep)
        return send_alarm_hold_time(s) ? StepOutcome::sent : StepOutcome::hold_time_refused;
    // The range test above keeps the index inside the table: step 288 gives 0 and step 310 gives
    // 22, the last of 23 entries.
    const StepSender sender = kSendAllSingles[static_cast<std::size_t>(step - kFirstSingleStep)];
    if (sender == nullptr)
        return StepOutcome::nothing;
    sender(s);
    return StepOutcome::sent;
}

// Titles and days keep their count from 1 here, unlike in the send run: step 38 gives "RCA038",
// step 258 gives "RSD02" and step 288 gives "RACA". A step outside 1..306 gives an empty string.
std::string read_all_command(int step)
{
    if (step >= 1 && step <= kTitleSteps)
        return "RCA" + three_digits(step) + "\r\n";
    if (step > kTitleSteps && step <= kLastScheduleStep)
        return "RSD" + two_digits(step - kTitleSteps) + "\r\n";
    if (step < kFirstSingleStep || step > kReadAllSteps)
        return {};
    return std::string(kReadAllSingles[static_cast<std::size_t>(step - kFirstSingleStep)]) + "\r\n";
}

BulkRunPlan send_all_plan()
{
    BulkRunPlan plan;
    plan.step_count = kSendAllSteps;
    // The outcome is dropped, so a refused hold time does not stop the run by its return value.
    plan.perform_step = [](Session& s, int step) { perform_send_all_step(s, step); };
    return plan;
}

BulkRunPlan read_all_plan()
{
    BulkRunPlan plan;
    plan.step_count = kReadAllSteps;
    plan.reads_from_device = true;
    plan.perform_step = [](Session& s, int step) { send_command(s, read_all_command(step)); };
    return plan;
}

// Call it after the plan has its own steps and count. Setting perform_step afterwards would
// discard the added read, and a changed step_count would leave the divisor behind. For
// read_all_plan the count goes from 306 to 307, and step 2 then performs the old step 1.
void read_mac_address_first(BulkRunPlan& plan)
{
    plan.perform_step = [read = std::move(plan.perform_step)](Session& s, int step) {
        if (step == 1)
            send_command(s, mac_address_read_command());
        else
            read(s, step - 1);
    };
    plan.step_count += 1;
    plan.percent_divisor = plan.step_count;
    plan.reads_from_device = true;
}

BulkRunPlan backup_read_plan(bool mac_only)
{
    BulkRunPlan plan = read_all_plan();
    // The wrapper below raises the count to 1, so the read-all function is kept inside the plan
    // but no step reaches it.
    if (mac_only)
        plan.step_count = 0;
    read_mac_address_first(plan);
    return plan;
}

// Has to follow the numbering of read_mac_address_first: step 39 gives read_all_command(38), that
// is "RCA038". A step past the end gives an empty string, which the loop tests for before it looks
// at the last character.
std::string backup_read_command(int step)
{
    std::string command = step <= 1 ? mac_address_read_command() : read_all_command(step - 1);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    return command;
}

BulkRunPlan all_titles_plan()
{
    BulkRunPlan plan;
    plan.step_count = kTitleLines;
    plan.perform_step = [](Session& s, int step) { send_title_step(s, step - 1); };
    plan.finish_text = "  ";
    plan.clear_progress_when_step_fails = true;
    return plan;
}

BulkRunPlan all_schedule_days_plan()
{
    BulkRunPlan plan;
    plan.step_count = kScheduleDays;
    // Day 16 shows 1600 / 32 = 50; divided by the 31 steps it would show 51.
    plan.percent_divisor = kScheduleDays + 1;
    plan.perform_step = [](Session& s, int step) { send_schedule_day(s, step - 1); };
    return plan;
}

BulkRunPlan pc_clock_plan(const ClockTime& time)
{
    BulkRunPlan plan;
    const std::vector<std::string> commands = clock_commands(time);
    plan.step_count = static_cast<int>(commands.size());
    // The commands are captured by copy, because the plan outlives this function. They are built
    // once, so the run sends the time it was given, however long its steps take.
    plan.perform_step = [commands](Session& s, int step) {
        send_command(s, commands[static_cast<std::size_t>(step - 1)]);
    };
    return plan;
}

BulkRunPlan ethernet_read_plan()
{
    BulkRunPlan plan;
    plan.step_count = kEthernetReadSteps;
    plan.reads_from_device = true;
    plan.perform_step = [](Session& s, int step) {
        const std::string command = ethernet_read_command(step);
        // An empty command must not reach send_command: over a serial link serial_send would still
        // enter an owed reply for it, and the run would wait for an answer to nothing.
        if (!command.empty())
            send_command(s, command);
    };
    return plan;
}

}  // namespace tqz
