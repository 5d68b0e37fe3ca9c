// The step tables of the send-all and the read-all runs, shared by the dialogs and the
// command-line tool.
#pragma once

#include <string>

#include "core/link/bulk_run.h"
#include "core/link/commands.h"
#include "core/link/session.h"

namespace tqz {

inline constexpr int kSendAllSteps = 310;
inline constexpr int kReadAllSteps = 306;
inline constexpr int kSendAllPeriodMs = 300;
inline constexpr int kReadAllPeriodMs = 300;
inline constexpr int kTitleRunPeriodMs = 600;
inline constexpr int kScheduleRunPeriodMs = 300;
inline constexpr int kEthernetReadPeriodMs = 200;

enum class StepOutcome { sent, nothing, title_refused, hold_time_refused };

// Steps 1..256 titles, 257..287 schedules, 288..310 the single settings (298..300 and 308
// send nothing). A refused title raises reply_error after its warning, so the run stops in
// the tick of that title; a refused hold time shows its box and the run goes on.
StepOutcome perform_send_all_step(Session& session, int step);

// "RCA001".."RCA256", "RSD01".."RSD31", then the nineteen single reads; CR LF included.
std::string read_all_command(int step);

// Plans for bulk_run_tick.
BulkRunPlan send_all_plan();
BulkRunPlan read_all_plan();
// Puts the MAC address read ("REMA") before the steps of `plan`, which follow it as steps 2
// onwards; the percentage counts the added step.
void read_mac_address_first(BulkRunPlan& plan);
// The backup's read of a device before it is overwritten: "REMA" (its MAC address names the
// file), then the read_all_plan steps; `mac_only`: "REMA" alone.
BulkRunPlan backup_read_plan(bool mac_only = false);
// What step `step` of backup_read_plan sent, without CR LF: "REMA", "RCA038".
std::string backup_read_command(int step);
// The title editor's "全設定": 256 titles; a refused title stops it in its tick with the
// progress cleared.
BulkRunPlan all_titles_plan();
// The schedule's "全設定": 31 days, percentage of 32.
BulkRunPlan all_schedule_days_plan();
// "PCの時刻を送信": the six clock commands of `time`, one a step; no steps when clock_commands
// refuses the time.
BulkRunPlan pc_clock_plan(const ClockTime& time);
inline constexpr int kClockRunPeriodMs = 300;

// The Ethernet read: ten reads, then a step that sends nothing and leaves time for the last
// reply. The dialog shows no percentage.
BulkRunPlan ethernet_read_plan();

}  // namespace tqz
